#pragma once

// Small, real library folders for the store, service and start-up tests.
#include "platform/sha256.h"
#include "velmo/library/mac_track.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

namespace velmo::test {

// A track of `album` by `artist`; `cover` is its artwork, when any.
inline MacTrack makeTrack(int number, const QString &album = QStringLiteral("Blue Hour"),
    const QString &artist = QStringLiteral("Night Owls"), std::optional<QByteArray> cover = std::nullopt)
{
    VelmoTransferContract::TrackDescriptor d;
    d.title = QStringLiteral("Song %1").arg(number);
    d.artist = artist;
    d.album = album;
    d.albumArtist = artist;
    d.trackNumber = number;
    d.durationSeconds = 200 + number;
    d.fileName = QStringLiteral("%1.flac").arg(number);
    d.byteCount = 1000 + number;
    d.id = d.computedIdentifier();
    MacTrack track;
    track.descriptor = d;
    track.libraryID = d.id;
    track.bookmark = QByteArrayLiteral("bookmark of ") + d.fileName.toUtf8();
    track.dateAdded = Date::fromReference(700000000.25 + number);
    track.artworkData = std::move(cover);
    return track;
}

// Distinct image-like bytes for cover `n`.
inline QByteArray makeCover(int n, qsizetype size = 2048)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + n * 7919) % 251);
    return bytes;
}

// Relative path → SHA-256 of every file below `folder`: a whole folder's
// state, to show that nothing was changed.
inline QMap<QString, QByteArray> folderDigests(const QString &folder)
{
    QMap<QString, QByteArray> digests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digests.insert(QDir(folder).relativeFilePath(path), Sha256::digest(file.readAll()));
    }
    return digests;
}

} // namespace velmo::test
