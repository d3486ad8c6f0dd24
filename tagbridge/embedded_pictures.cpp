/*
 * Turns an opened TagLib file into a list of pictures, then ranks such a list. The file's dynamic
 * class selects one branch, which hands its tag or picture list to a helper or reads the format's
 * own items, and the results go into one shared vector. Roles are stored as text, because the
 * ranking compares them with fixed names; a role spelt differently ranks as if there were none.
 * The ranking returns a pointer into the caller's vector, so that vector must stay alive and
 * unchanged while the result is used.
 */
#include "tagbridge/embedded_pictures.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <array>
#include <limits>

namespace velmo {

namespace {

// TagLib's names of the picture types shared by ID3v2, FLAC and ASF.
std::optional<std::string> typeName(int type)
{
    // The position in the array is the type number: 3 gives "Front Cover" and 20 "Publisher Logo".
    // Reordering the names would mislabel pictures, and score() relies on the exact spelling of
    // two of them.
    static constexpr std::array<const char *, 21> names {"Other", "File Icon", "Other File Icon", "Front Cover",
        "Back Cover", "Leaflet Page", "Media", "Lead Artist", "Artist", "Conductor", "Band", "Composer", "Lyricist",
        "Recording Location", "During Recording", "During Performance", "Movie Screen Capture", "Coloured Fish",
        "Illustration", "Band Logo", "Publisher Logo"};
    // The number comes from the file and may lie outside the table: 21 gives no role, and the
    // picture is still kept.
    if (type < 0 || type >= int(names.size()))
        return std::nullopt;
    return std::string(names[size_t(type)]);
}

void addId3v2(TagLib::ID3v2::Tag *tag, std::vector<EmbeddedPicture> &pictures)
{
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        // The cast gives null for a frame that TagLib holds as another class; such a frame is
        // passed over.
        if (const auto *picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame))
            pictures.push_back({picture->picture(), typeName(int(picture->type()))});
    }
}

void addFlacPictures(const TagLib::List<TagLib::FLAC::Picture *> &list, std::vector<EmbeddedPicture> &pictures)
{
    for (const TagLib::FLAC::Picture *picture : list)
        pictures.push_back({picture->data(), typeName(int(picture->type()))});
}

// APE keeps covers as binary items: an optional NUL-terminated description,
// then the image (no description when the data starts like a JPEG or PNG).
void addApe(TagLib::APE::Tag *tag, std::vector<EmbeddedPicture> &pictures)
{
    if (!tag)
        return;
    // The front cover is looked up first, so it precedes the back cover in the result.
    for (const auto &[key, role] :
        {std::pair {"COVER ART (FRONT)", "Front Cover"}, std::pair {"COVER ART (BACK)", "Back Cover"}}) {
        const TagLib::APE::ItemListMap &items = tag->itemListMap();
        const auto found = items.find(key);
        if (found == items.end() || found->second.type() != TagLib::APE::Item::Binary)
            continue;
        TagLib::ByteVector data = found->second.binaryData();
        // Without this test the first zero byte inside a JPEG or PNG would pass for the end of a
        // description, and the start of the image would be cut off.
        const bool imageFirst = !data.isEmpty() && (data[0] == '\xff' || data[0] == '\x89');
        const int nul = imageFirst ? -1 : data.find('\0');
        // With "a.jpg", a NUL and then the image, the NUL is at 5 and the data is kept from byte
        // 6. Data without a NUL is kept whole.
        if (nul >= 0)
            data = data.mid(unsigned(nul) + 1);
        pictures.push_back({data, std::string(role)});
    }
}

int score(const EmbeddedPicture &picture)
{
    // A picture without a role equals neither name and scores 0, so an MP4 cover ranks by its size
    // alone.
    if (picture.pictureType == "Front Cover")
        return 100;
    if (picture.pictureType == "Other")
        return 10;
    return 0;
}

} // namespace

std::vector<EmbeddedPicture> embeddedPictures(TagLib::File *file)
{
    std::vector<EmbeddedPicture> pictures;
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (mpeg->hasID3v2Tag())
            addId3v2(mpeg->ID3v2Tag(), pictures);
        // The APE tag is consulted only when ID3v2 gave no picture, so an ID3v2 tag holding just
        // text does not hide an APE cover.
        if (pictures.empty() && mpeg->hasAPETag())
            addApe(mpeg->APETag(), pictures);
    } else if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        addFlacPictures(flac->pictureList(), pictures);
    } else if (auto *ogg = dynamic_cast<TagLib::Ogg::File *>(file)) {
        // Vorbis, Opus, Speex and FLAC in Ogg all keep a Xiph comment.
        if (auto *comment = dynamic_cast<TagLib::Ogg::XiphComment *>(ogg->tag()))
            addFlacPictures(comment->pictureList(), pictures);
    } else if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        if (TagLib::MP4::Tag *tag = mp4->tag(); tag && tag->contains("covr")) {
            for (const TagLib::MP4::CoverArt &cover : tag->item("covr").toCoverArtList())
                pictures.push_back({cover.data(), std::nullopt});
        }
    } else if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        if (TagLib::ASF::Tag *tag = asf->tag()) {
            for (const TagLib::ASF::Attribute &attribute : tag->attribute("WM/Picture")) {
                const TagLib::ASF::Picture picture = attribute.toPicture();
                pictures.push_back({picture.picture(), typeName(int(picture.type()))});
            }
        }
    } else if (auto *wav = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        if (wav->hasID3v2Tag())
            addId3v2(wav->ID3v2Tag(), pictures);
    } else if (auto *aiff = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        if (aiff->hasID3v2Tag())
            addId3v2(aiff->tag(), pictures);
    } else if (auto *trueAudio = dynamic_cast<TagLib::TrueAudio::File *>(file)) {
        if (trueAudio->hasID3v2Tag())
            addId3v2(trueAudio->ID3v2Tag(), pictures);
    } else if (auto *ape = dynamic_cast<TagLib::APE::File *>(file)) {
        if (ape->hasAPETag())
            addApe(ape->APETag(), pictures);
    } else if (auto *wavPack = dynamic_cast<TagLib::WavPack::File *>(file)) {
        if (wavPack->hasAPETag())
            addApe(wavPack->APETag(), pictures);
    } else if (auto *musepack = dynamic_cast<TagLib::MPC::File *>(file)) {
        if (musepack->hasAPETag())
            addApe(musepack->APETag(), pictures);
    }
    // A null file, or one of a class not tested above, fails each cast and gives an empty list.
    return pictures;
}

const EmbeddedPicture *bestPicture(const std::vector<EmbeddedPicture> &pictures)
{
    const EmbeddedPicture *best = nullptr;
    // Below the lowest score, so the first usable picture is taken even at 0, and `best` is set
    // before its size is compared.
    int bestScore = -1;
    for (const EmbeddedPicture &picture : pictures) {
        // The size is reported as a signed 32-bit count.
        if (picture.data.isEmpty() || picture.data.size() > unsigned(std::numeric_limits<int32_t>::max()))
            continue;
        const int pictureScore = score(picture);
        // Both comparisons are strict, which keeps the earlier picture on a full tie. Of two front
        // covers with 50,000 and 80,000 bytes the second wins; at equal sizes the first stays.
        if (pictureScore > bestScore || (pictureScore == bestScore && picture.data.size() > best->data.size())) {
            best = &picture;
            bestScore = pictureScore;
        }
    }
    return best;
}

} // namespace velmo
