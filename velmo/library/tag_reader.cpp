#include "velmo/library/tag_reader.h"

#include "platform/async.h"
#include "tagbridge/file_tags.h"
#include "tagbridge/tag_bridge.h"
#include "velmo/library/track_descriptor.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>
#include <memory>

namespace velmo {

namespace {

// The picture buffer each reading thread keeps.
constexpr qsizetype kArtworkScratchBytes = 1024 * 1024;

// Bytes up to the first NUL as UTF-8; ill-formed sequences become U+FFFD.
QString decodeText(const char *bytes, qsizetype capacity)
{
    return QString::fromUtf8(bytes, qsizetype(strnlen(bytes, size_t(capacity))));
}

std::optional<QString> textField(const char (&field)[512])
{
    return trimmedNonEmpty(decodeText(field, sizeof field));
}

TagReader::Tags tagsOf(const TagRecord &record)
{
    TagReader::Tags tags;
    tags.title = textField(record.title);
    tags.artist = textField(record.artist);
    tags.album = textField(record.album);
    tags.albumArtist = textField(record.album_artist);
    tags.trackNumber = record.track;
    tags.discNumber = record.disc;
    tags.year = record.year;
    tags.isCompilation = record.compilation != 0;
    return tags;
}

} // namespace

std::optional<TagReader::Tags> TagReader::read(const QByteArray &path)
{
    if (path.isNull())
        return std::nullopt;
    TagRecord record;
    std::memset(&record, 0, sizeof record);
    if (tl_read_tag_record(path.constData(), &record) != 1)
        return std::nullopt;
    return tagsOf(record);
}

namespace {

TagReader::TagsAndArtwork tagsAndArtworkOf(FileTags read)
{
    TagReader::TagsAndArtwork result;
    if (read.hasRecord)
        result.tags = tagsOf(read.record);
    result.artwork = std::move(read.picture);
    return result;
}

} // namespace

std::optional<TagReader::TagsAndArtwork> TagReader::readOpenFile(
    const PictureSkippingFile &view, const QByteArray &path)
{
    std::optional<FileTags> read = FileTags::read(view, path.constData(), maxArtworkBytes);
    if (!read)
        return std::nullopt;
    return tagsAndArtworkOf(std::move(*read));
}

TagReader::TagsAndArtwork TagReader::fromMedia(const MediaMetadata &media)
{
    return tagsAndArtworkOf(FileTags::fromMedia(media, maxArtworkBytes));
}

std::optional<QByteArray> TagReader::embeddedArtwork(const QByteArray &path)
{
    if (path.isNull())
        return std::nullopt;
    // Most pictures fit a buffer that the thread keeps (left uninitialised,
    // so that only what a picture fills is ever touched): the file is then
    // read once. A larger one is measured by the first call.
    thread_local const std::unique_ptr<uint8_t[]> scratch(new uint8_t[kArtworkScratchBytes]);
    const qint32 first = tl_read_best_picture(path.constData(), scratch.get(), qint32(kArtworkScratchBytes));
    if (first > 0 && first <= maxArtworkBytes)
        return QByteArray(reinterpret_cast<const char *>(scratch.get()), first);
    const qint32 size = -first;
    if (size < 1 || size > maxArtworkBytes)
        return std::nullopt;
    QByteArray bytes(size, '\0');
    // The file may have changed between the two calls.
    if (tl_read_best_picture(path.constData(), reinterpret_cast<uint8_t *>(bytes.data()), size) != size)
        return std::nullopt;
    return bytes;
}

std::optional<QString> TagReader::embeddedLyrics(const QByteArray &path)
{
    if (path.isNull())
        return std::nullopt;
    QByteArray buffer(lyricsBufferBytes, '\0');
    if (tl_read_lyrics(path.constData(), buffer.data(), lyricsBufferBytes) != 1)
        return std::nullopt;
    return trimmedNonEmpty(decodeText(buffer.constData(), buffer.size()));
}

QCoro::Task<bool> TagReader::writeTitleAndArtist(QString title, QString artist, QUrl file)
{
    // One write at a time, in order: two saves of one file at once would each
    // replace it with a copy of their own, and the last save must win.
    // Kept to the process's end, so no write is cut short by static teardown;
    // the application's end waits for a save under way, as it does for the
    // shared pool's work, so quitting never leaves a half-written file.
    static SerialExecutor *const writer = [] {
        auto *made = new SerialExecutor();
        qAddPostRoutine([] { writer->waitForDone(); });
        return made;
    }();
    return writer->run([title = std::move(title), artist = std::move(artist), file = std::move(file)] {
        if (!file.isLocalFile())
            return false;
        const QByteArray path = QFile::encodeName(file.toLocalFile());
        return tl_write_basic_tags(path.constData(), title.toUtf8().constData(), artist.toUtf8().constData()) == 1;
    });
}

} // namespace velmo
