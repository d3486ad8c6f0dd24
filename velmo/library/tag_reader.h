#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class PictureSkippingFile;
struct MediaMetadata;

// The application's side of the TagLib bridge: turns the bridge's raw records
// and buffers into values. Every failure is a missing value (or false for the
// write); nothing throws. `path` is a file's path in the file system's own
// encoding (QFile::encodeName); a null path reads as nothing.
class TagReader {
public:
    struct Tags {
        std::optional<QString> title;
        std::optional<QString> artist;
        std::optional<QString> album;
        std::optional<QString> albumArtist;
        qint64 trackNumber = 0;
        qint64 discNumber = 0;
        qint64 year = 0;
        bool isCompilation = false;

        friend bool operator==(const Tags &, const Tags &) = default;
    };

    // Largest embedded picture that is ever read.
    static constexpr qint32 maxArtworkBytes = 32 * 1024 * 1024;
    // Room for lyrics: 64 KiB including the terminating NUL.
    static constexpr qint32 lyricsBufferBytes = 64 * 1024;

    TagReader() = delete;

    static std::optional<Tags> read(const QByteArray &path);
    static std::optional<QByteArray> embeddedArtwork(const QByteArray &path);
    static std::optional<QString> embeddedLyrics(const QByteArray &path);

    // read and embeddedArtwork in one reading of a file already open: `view`
    // reads it, `path` names it. Nothing when TagLib cannot read the file:
    // then `fromMedia` of FFmpeg's reading of it gives them.
    struct TagsAndArtwork {
        std::optional<Tags> tags;
        std::optional<QByteArray> artwork;
    };
    static std::optional<TagsAndArtwork> readOpenFile(const PictureSkippingFile &view, const QByteArray &path);
    static TagsAndArtwork fromMedia(const MediaMetadata &media);

    // Writes title and artist into the file on a background thread; true when
    // the file was saved with both. A URL that is not a local file gives false.
    static QCoro::Task<bool> writeTitleAndArtist(QString title, QString artist, QUrl file);
};

} // namespace velmo
