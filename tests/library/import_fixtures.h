#pragma once

// Audio files, images and ZIP archives for the import tests, made in code.
#include <QByteArray>
#include <QList>
#include <QString>

namespace velmo::test {

// An image of `width` × `height` pixels ("JPEG" or "PNG"); `seed` varies its
// pixels, so that different seeds give different bytes.
QByteArray makeImage(int width, int height, const char *format = "JPEG", int seed = 0);

// ID3v2 text frames of an MP3: title, artist, album, album artist, track,
// disc, year; an empty text leaves the frame out.
struct Mp3Tags {
    QString title = {};
    QString artist = {};
    QString album = {};
    QString albumArtist = {};
    QString track = {};
    QString disc = {};
    QString year = {};
    bool compilation = false;
    QByteArray cover = {}; // embedded as the front cover when not empty
};

// One second of a sine as MP3 (made once), untagged or with `tags`, written
// to `path`.
void writeMp3(const QString &path, const Mp3Tags &tags = {});
// The untagged MP3's bytes.
QByteArray plainMp3();
// One second of the sine as FLAC with the text tags of `tags` (the cover
// and compilation flag are ignored), written to `path`.
void writeFlac(const QString &path, const Mp3Tags &tags);

struct ZipEntry {
    enum class Kind { file, folder, symbolicLink };
    QByteArray name;
    QByteArray data; // a link's target for a symbolic link
    Kind kind = Kind::file;
    bool stored = false; // not compressed
};

// Writes a ZIP archive with libzip; entry names are taken as they are.
void writeZip(const QString &path, const QList<ZipEntry> &entries);
// Rewrites the uncompressed size that the archive declares for the entry
// `name`, in its local header and in the central directory.
void setDeclaredSize(const QString &zipPath, const QByteArray &name, quint32 size);
// Changes one byte of a stored entry's data, so that its CRC-32 fails.
void damageStoredData(const QString &zipPath, const QByteArray &name);

} // namespace velmo::test
