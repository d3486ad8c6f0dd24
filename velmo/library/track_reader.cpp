#include "velmo/library/track_reader.h"

#include "platform/bookmark.h"
#include "platform/media/media_metadata.h"
#include "platform/media/picture_skipping_file.h"
#include "platform/regular_file.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/artwork_acceptance.h"
#include "velmo/library/cloud_files.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/folder_artwork.h"
#include "velmo/library/tag_reader.h"
#include "velmo/library/track_file_name.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace velmo {

namespace {

using VelmoTransferContract::TrackDescriptor;

// What a read holds besides its pictures: decoders, tags, buffers.
constexpr qint64 kReadBaseBytes = 4 * 1024 * 1024;

// Holds the file's access for the length of one read.
class ScopedAccess {
public:
    explicit ScopedAccess(const QString &path) : m_path(path), m_started(Bookmark::startAccessing(path)) { }
    ~ScopedAccess()
    {
        if (m_started)
            Bookmark::stopAccessing(m_path);
    }
    ScopedAccess(const ScopedAccess &) = delete;
    ScopedAccess &operator=(const ScopedAccess &) = delete;

private:
    QString m_path;
    bool m_started;
};

// Seconds rounded half away from zero; 0 for an unknown, negative or
// infinite duration.
qint64 wholeSeconds(const std::optional<double> &seconds)
{
    if (!seconds || !std::isfinite(*seconds))
        return 0;
    return std::max<qint64>(0, qint64(std::llround(*seconds)));
}

// The file name without its extension, as the title fallback reads it.
QString baseName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

QString titleFromFileName(const TrackFileName &fromName)
{
    return trimmedNonEmpty(fromName.title).value_or(fromName.title);
}

} // namespace

bool TrackReader::hasFallbackIdentity(const TrackDescriptor &descriptor)
{
    return descriptor.artist == kUnknownArtist
        && descriptor.title == titleFromFileName(TrackFileName::titleAndTrackNumber(baseName(descriptor.fileName)));
}

bool TrackReader::isLosslessExtension(QStringView extension)
{
    static const QSet<QString> lossless {QStringLiteral("flac"), QStringLiteral("alac"), QStringLiteral("wav"),
        QStringLiteral("aiff"), QStringLiteral("aif")};
    return lossless.contains(extension.toString().toLower());
}

std::optional<MacTrack> TrackReader::read(const QString &path, bool computeContentHash)
{
    Batch batch;
    return read(path, computeContentHash, batch);
}

std::optional<MacTrack> TrackReader::read(
    const QString &path, bool computeContentHash, Batch &batch, const CancellationToken &cancel)
{
    const ScopedAccess access(path);
    if (!CloudFiles::waitForCloudDownload(path, CloudFiles::kDownloadTimeoutSeconds))
        return std::nullopt;
    auto bookmark = batch.mounts.create(path);
    if (!bookmark)
        return std::nullopt;

    const QFileInfo info(path);
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    const TrackFileName fromName = TrackFileName::titleAndTrackNumber(baseName(fileName));
    const QByteArray encodedPath = QFile::encodeName(path);

    // The file is opened once: the tags and the media probe read it through
    // views of it, which leave out pictures too large to keep.
    const OpenRegularFile file(encodedPath);
    if (!file.isOpen())
        return std::nullopt;
    const PictureSkippingFile view = PictureSkippingFile::inspect(file.descriptor());
    // The tags, the media probe and the record may each hold the pictures
    // the file keeps.
    const ByteBudget::Share memory(
        batch.memory, std::min(kReadBaseBytes + 3 * view.keptPictureBytes(), batch.readBytes()));

    std::optional<TagReader::TagsAndArtwork> tagged = TagReader::readOpenFile(view, encodedPath);
    // The container's pictures only stand in for a cover the tags lack: once
    // the tags gave one, FFmpeg reads a view without any, which spares it
    // reading and unpacking them.
    std::optional<PictureSkippingFile> withoutPictures;
    if (tagged && tagged->artwork)
        withoutPictures = PictureSkippingFile::inspectWithoutPictures(file.descriptor());
    // A file without audio to play is no track, however it is named.
    const std::optional<MediaMetadata> media = MediaMetadata::read(withoutPictures ? *withoutPictures : view);
    if (!media)
        return std::nullopt;

    TagReader::TagsAndArtwork read = tagged ? std::move(*tagged) : TagReader::fromMedia(*media);
    const std::optional<TagReader::Tags> &tags = read.tags;
    std::optional<QString> title, artist, album;
    if (tags) {
        title = tags->title;
        artist = tags->artist;
        album = tags->album;
    }
    std::optional<QByteArray> artwork = std::move(read.artwork);
    if (!artwork)
        artwork = FolderArtwork::folderArtwork(path, batch.verdicts);

    // The container's own metadata fills only what the tags left open.
    if (!title)
        title = media->title;
    if (!artist)
        artist = media->artist;
    if (!album)
        album = media->album;
    if (!artwork)
        artwork = media->artwork();

    TrackDescriptor d;
    d.schemaVersion = VelmoTransferContract::kDescriptorSchemaVersion;
    d.durationSeconds = wholeSeconds(media->durationSeconds);
    d.byteCount = info.size();
    if (media->sampleRateHz)
        d.sampleRateHz = *media->sampleRateHz;
    if (d.durationSeconds > 0)
        d.bitrateKbps = (d.byteCount * 8 / d.durationSeconds) / 1000;
    d.isLossless = isLosslessExtension(extension);

    d.title = title ? trimmedNonEmpty(*title).value_or(fromName.title) : titleFromFileName(fromName);
    d.artist = trimmedNonEmpty(artist.value_or(QString())).value_or(kUnknownArtist);
    if (const auto albumArtist = tags ? trimmedNonEmpty(tags->albumArtist.value_or(QString())) : std::nullopt)
        d.albumArtist = *albumArtist;
    else
        d.albumArtist = tags && tags->isCompilation ? AlbumDerivation::kVariousArtists : d.artist;
    d.album = trimmedNonEmpty(album.value_or(QString())).value_or(kUnknownAlbum);
    d.trackNumber = tags && tags->trackNumber >= 1 ? tags->trackNumber : fromName.trackNumber.value_or(0);
    d.discNumber = tags && tags->discNumber >= 2 ? tags->discNumber : 1;
    d.year = tags ? tags->year : 0;
    d.fileName = fileName;
    if (computeContentHash)
        d.contentSHA256 = sha256HexOfOpenFile(file.descriptor(), cancel);
    d.replacementPolicy = VelmoTransferContract::ReplacementPolicy::preferHigherQuality;
    d.id = d.computedIdentifier();

    MacTrack track;
    track.libraryID = d.id;
    track.descriptor = std::move(d);
    track.bookmark = std::move(*bookmark);
    track.artworkData = batch.verdicts.keptArtwork(artwork);
    track.dateAdded = Date::now();
    return track;
}

} // namespace velmo
