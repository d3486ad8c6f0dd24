#include "tagbridge/tag_bridge.h"

#include "tagbridge/beside_copy.h"
#include "tagbridge/embedded_pictures.h"
#include "tagbridge/file_tags.h"
#include "tagbridge/large_frames.h"
#include "tagbridge/media_fallback.h"
#include "tagbridge/picture_skipping_stream.h"

#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tpropertymap.h>
#include <taglib/wavfile.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

static_assert(sizeof(TagRecord) == 2064, "TagRecord is a fixed 2,064-byte record");

namespace {

// Room a tag may need to grow by when it is rewritten, padding included.
constexpr std::uint64_t kTagGrowthRoom = 4 * 1024 * 1024;

using namespace velmo;

constexpr size_t kTextField = sizeof(TagRecord::title);

// Copies up to the first NUL or `capacity` - 1 bytes, pads with NULs and
// always ends with one. A cut falls before the character it would split, so
// a long text never ends in a broken one.
void copyText(char *field, size_t capacity, const std::string &text)
{
    const size_t whole = std::strlen(text.c_str());
    size_t length = std::min(whole, capacity - 1);
    const auto isContinuation = [&](size_t at) { return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    // A UTF-8 character is at most four bytes: ill-formed text loses no more.
    for (int back = 0; length < whole && back < 3 && length > 0 && isContinuation(length); ++back)
        --length;
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, capacity - length);
}

std::string utf8(const TagLib::String &text)
{
    return text.to8Bit(true);
}

// strtol's reading of a leading integer: optional white space, an optional
// sign, then digits; 0 without digits. The value saturates at 64 bits and is
// then cut to 32.
int32_t leadingInteger(const std::string &text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    unsigned long long magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = unsigned(text[i] - '0');
        if (magnitude > (ULLONG_MAX - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    long long value;
    if (negative)
        value = overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) + 1
            ? LLONG_MIN
            : static_cast<long long>(0 - magnitude);
    else
        value = overflow || magnitude > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX
                                                                                   : static_cast<long long>(magnitude);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long long>(value)));
}

bool isCompilation(std::string value)
{
    for (char &c : value) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return leadingInteger(value) > 0 || value == "TRUE" || value == "YES";
}

// The first value under `key`, when there is one.
std::optional<std::string> firstValue(const TagLib::PropertyMap &properties, const char *key)
{
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.isEmpty())
        return std::nullopt;
    return utf8(found->second.front());
}

// The first value of the first key whose first value is not empty.
std::optional<std::string> firstNonEmpty(const TagLib::PropertyMap &properties, const char *key, const char *other)
{
    for (const char *name : {key, other}) {
        if (auto value = firstValue(properties, name); value && !value->empty())
            return value;
    }
    return std::nullopt;
}

// A field that holds several values (ID3v2.4 and Xiph comments, MP4 lists)
// reads as one text joined by " / ", as TagLib 2 joins them; TagLib 1.13's
// generic tag joins them with a bare space, making one name of several. A
// single value is the generic tag's.
std::string fieldText(const TagLib::PropertyMap &properties, const char *key, const TagLib::String &generic)
{
    const auto found = properties.find(key);
    if (found == properties.end() || found->second.size() < 2)
        return utf8(generic);
    return utf8(found->second.toString(" / "));
}

// TagLib judges a file by its name and opens a text file called "x.mp3" as
// an MP3 without audio. A file in which it finds no audio counts as one it
// cannot open: nothing is read from it and nothing is written into it.
bool hasAudio(const TagLib::FileRef &file)
{
    const TagLib::AudioProperties *audio = file.isNull() ? nullptr : file.audioProperties();
    return audio && audio->sampleRate() > 0;
}

TagLib::FileRef openFile(const char *path)
{
    TagLib::FileRef file(path, true, TagLib::AudioProperties::Average);
    return hasAudio(file) ? file : TagLib::FileRef();
}

// For reading: pictures too large to keep are never loaded, and only a
// regular file is read.
SkippingFileRef openForReading(std::unique_ptr<PictureSkippingStream> stream)
{
    SkippingFileRef file {std::move(stream), {}};
    if (file.stream) {
        file.ref = TagLib::FileRef(file.stream.get(), true, TagLib::AudioProperties::Average);
        if (!hasAudio(file.ref))
            file.ref = TagLib::FileRef();
    }
    return file;
}

SkippingFileRef openForReading(const char *path)
{
    return openForReading(PictureSkippingStream::open(path));
}

// The file's generic tag. TagLib 2 reads and writes a WAV file's ID3v2 and
// RIFF INFO tags as one; TagLib 1.13 offers only the ID3v2 one, so the two are
// joined here: a field comes from the first tag that has it, and a change goes
// to both.
std::vector<TagLib::Tag *> genericTags(const TagLib::FileRef &file)
{
    if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file.file()))
        return {wav->ID3v2Tag(), wav->InfoTag()};
    if (TagLib::Tag *tag = file.tag())
        return {tag};
    return {};
}

template<typename Field> auto firstSet(const std::vector<TagLib::Tag *> &tags, Field field)
{
    decltype(field(tags.front())) value {};
    for (TagLib::Tag *tag : tags) {
        value = field(tag);
        if (value != decltype(value) {})
            break;
    }
    return value;
}

// TagLib 2 names the iTunes compilation frame of ID3v2 "COMPILATION"; 1.13
// leaves it under its frame name.
std::optional<std::string> compilationValue(const TagLib::PropertyMap &properties)
{
    if (auto value = firstValue(properties, "COMPILATION"))
        return value;
    return firstValue(properties, "TCMP");
}

int32_t fillRecordWithMedia(const MediaFallbackTags &tags, TagRecord *record)
{
    copyText(record->title, kTextField, tags.title.value_or(""));
    copyText(record->artist, kTextField, tags.artist.value_or(""));
    copyText(record->album, kTextField, tags.album.value_or(""));
    copyText(record->album_artist, kTextField, tags.albumArtist.value_or(""));
    record->track = leadingInteger(tags.track.value_or(""));
    record->disc = leadingInteger(tags.disc.value_or(""));
    record->year = leadingInteger(tags.year.value_or(""));
    record->compilation = tags.compilation && isCompilation(*tags.compilation) ? 1 : 0;
    return 1;
}

int32_t readTagRecordWithMedia(const char *path, TagRecord *record)
{
    const auto tags = readMediaFallbackTags(path);
    return tags ? fillRecordWithMedia(*tags, record) : 0;
}

// The record of a file TagLib opened; 0 when it has no tag.
int32_t fillRecord(const TagLib::FileRef &file, TagRecord *record)
{
    const std::vector<TagLib::Tag *> tags = genericTags(file);
    if (tags.empty())
        return 0;
    const TagLib::PropertyMap properties = file.file()->properties();
    copyText(record->title, kTextField,
        fieldText(properties, "TITLE", firstSet(tags, [](TagLib::Tag *tag) { return tag->title(); })));
    copyText(record->artist, kTextField,
        fieldText(properties, "ARTIST", firstSet(tags, [](TagLib::Tag *tag) { return tag->artist(); })));
    copyText(record->album, kTextField,
        fieldText(properties, "ALBUM", firstSet(tags, [](TagLib::Tag *tag) { return tag->album(); })));
    record->track = static_cast<int32_t>(firstSet(tags, [](TagLib::Tag *tag) { return tag->track(); }));
    record->year = static_cast<int32_t>(firstSet(tags, [](TagLib::Tag *tag) { return tag->year(); }));

    if (const auto disc = firstValue(properties, "DISCNUMBER"))
        record->disc = leadingInteger(*disc);
    if (const auto albumArtist = firstNonEmpty(properties, "ALBUMARTIST", "ALBUM ARTIST"))
        copyText(record->album_artist, kTextField, *albumArtist);
    if (const auto compilation = compilationValue(properties))
        record->compilation = isCompilation(*compilation) ? 1 : 0;
    return 1;
}

int32_t copyPicture(const TagLib::ByteVector &data, uint8_t *buffer, int32_t capacity)
{
    const auto size = int32_t(data.size());
    if (!buffer || capacity == 0)
        return size;
    if (capacity < size)
        return -size;
    std::memcpy(buffer, data.data(), size_t(size));
    return size;
}

} // namespace

namespace {

void keepBestPicture(const std::vector<EmbeddedPicture> &pictures, qint64 maxPictureBytes, FileTags &read)
{
    const EmbeddedPicture *best = bestPicture(pictures);
    if (best && qint64(best->data.size()) <= maxPictureBytes)
        read.picture = QByteArray(best->data.data(), qsizetype(best->data.size()));
}

} // namespace

std::optional<FileTags> FileTags::read(const PictureSkippingFile &view, const char *name, qint64 maxPictureBytes)
{
    FileTags read;
    try {
        const SkippingFileRef opened = openForReading(PictureSkippingStream::over(view, name));
        if (opened.ref.isNull())
            return std::nullopt;
        read.hasRecord = fillRecord(opened.ref, &read.record) == 1;
        keepBestPicture(embeddedPictures(opened.ref.file()), maxPictureBytes, read);
    } catch (...) {
        return FileTags {};
    }
    return read;
}

FileTags FileTags::fromMedia(const MediaMetadata &media, qint64 maxPictureBytes)
{
    FileTags read;
    try {
        const MediaFallbackTags fallback = mediaFallbackTags(media);
        read.hasRecord = fillRecordWithMedia(fallback, &read.record) == 1;
        keepBestPicture(fallback.pictures, maxPictureBytes, read);
    } catch (...) {
        return {};
    }
    return read;
}

extern "C" int32_t tl_read_tag_record(const char *path, TagRecord *record)
{
    if (!path || !record)
        return 0;
    std::memset(record, 0, sizeof(TagRecord));
    try {
        const SkippingFileRef opened = openForReading(path);
        if (!opened.stream)
            return 0;
        const TagLib::FileRef &file = opened.ref;
        if (file.isNull())
            return readTagRecordWithMedia(path, record);
        return fillRecord(file, record);
    } catch (...) {
        std::memset(record, 0, sizeof(TagRecord));
        return 0;
    }
}

extern "C" int32_t tl_read_best_picture(const char *path, uint8_t *buffer, int32_t capacity)
{
    if (!path)
        return 0;
    try {
        const SkippingFileRef opened = openForReading(path);
        if (!opened.stream)
            return 0;
        const TagLib::FileRef &file = opened.ref;
        std::vector<EmbeddedPicture> pictures;
        if (!file.isNull()) {
            pictures = embeddedPictures(file.file());
        } else if (auto tags = readMediaFallbackTags(path)) {
            pictures = std::move(tags->pictures);
        } else {
            return 0;
        }
        const EmbeddedPicture *best = bestPicture(pictures);
        return best ? copyPicture(best->data, buffer, capacity) : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" int32_t tl_read_lyrics(const char *path, char *buffer, int32_t capacity)
{
    if (capacity < 1 || !buffer || !path)
        return 0;
    buffer[0] = '\0';
    try {
        std::optional<std::string> lyrics;
        const SkippingFileRef opened = openForReading(path);
        if (!opened.stream)
            return 0;
        const TagLib::FileRef &file = opened.ref;
        if (!file.isNull()) {
            lyrics = firstNonEmpty(file.file()->properties(), "LYRICS", "UNSYNCEDLYRICS");
        } else if (auto tags = readMediaFallbackTags(path)) {
            lyrics = tags->lyrics;
        }
        if (!lyrics)
            return 0;
        copyText(buffer, size_t(capacity), *lyrics);
        return 1;
    } catch (...) {
        buffer[0] = '\0';
        return 0;
    }
}

namespace {

void setTitleAndArtist(const TagLib::FileRef &file, const char *title, const char *artist)
{
    for (TagLib::Tag *tag : genericTags(file)) {
        if (title)
            tag->setTitle(TagLib::String(title, TagLib::String::UTF8));
        if (artist)
            tag->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    }
}

int32_t madeStatus(BesideCopy::Status status)
{
    switch (status) {
    case BesideCopy::Status::ready:
        return 1;
    case BesideCopy::Status::noRoom:
        return -5;
    case BesideCopy::Status::failed:
        break;
    }
    return -4;
}

// An MP3 whose tag holds frames too large to load: TagLib changes a copy
// without them, and a second copy takes them back from the original, a piece
// at a time. The second copy replaces the original.
int32_t writeAroundLargeFrames(
    BesideCopy &first, BesideCopy &second, const char *title, const char *artist, std::uint64_t grown)
{
    std::optional<LargeFrames> large;
    const int32_t made = madeStatus(first.make(grown, [&large](int original, int copy) {
        const PictureSkippingFile view = PictureSkippingFile::inspect(original);
        large = LargeFrames::of(view, original);
        errno = EINVAL;
        return large && LargeFrames::writeView(view, copy);
    }));
    if (made != 1)
        return made;
    {
        TagLib::FileRef file = openFile(first.path().c_str());
        if (file.isNull())
            return -4;
        setTitleAndArtist(file, title, artist);
        if (!file.save())
            return -4;
    }
    if (!first.hasRoomLeft())
        return -5;
    const int changed = ::open(first.path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (changed < 0)
        return -4;
    const int32_t remade = madeStatus(
        second.make(grown, [&](int original, int copy) { return large->writeInto(original, changed, copy); }));
    ::close(changed);
    if (remade != 1)
        return remade;
    if (!second.hasRoomLeft())
        return -5;
    return second.commit() ? 1 : -4;
}

} // namespace

extern "C" int32_t tl_write_basic_tags(const char *path, const char *title, const char *artist)
{
    if (!path)
        return -1;
    try {
        // Room a tag may need to grow by when it is rewritten.
        const std::uint64_t grown
            = kTagGrowthRoom + (title ? std::strlen(title) : 0) + (artist ? std::strlen(artist) : 0);
        // Both learn the file's times before anything reads it.
        BesideCopy copy(path);
        BesideCopy second(path);
        {
            const SkippingFileRef original = openForReading(path);
            if (original.ref.isNull())
                return -2;
            if (genericTags(original.ref).empty())
                return -3;
            if (dynamic_cast<TagLib::MPEG::File *>(original.ref.file())
                && LargeFrames::of(original.stream->view(), original.stream->descriptor()))
                return writeAroundLargeFrames(copy, second, title, artist, grown);
        }
        // The user's file is never written in place: the change goes to a
        // copy beside it, which then replaces it.
        if (const int32_t made = madeStatus(copy.make(grown)); made != 1)
            return made;
        {
            TagLib::FileRef file = openFile(copy.path().c_str());
            if (file.isNull())
                return -4;
            setTitleAndArtist(file, title, artist);
            if (!file.save())
                return -4;
        }
        // TagLib does not report every failed write: a disk left with no
        // room at all may have cut the copy short.
        if (!copy.hasRoomLeft())
            return -5;
        return copy.commit() ? 1 : -4;
    } catch (...) {
        return -4;
    }
}
