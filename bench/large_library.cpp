/*
 * Builds a made-up library in one pass, deriving each track's tags, identifier and bookmark from
 * its index alone; only the covers come from the random generator.
 */
#include "bench/large_library.h"

#include "platform/bookmark.h"
#include "velmo/library/content_hash.h"

#include <QRandomGenerator>

namespace velmo::bench {

QList<MacTrack> makeLargeLibrary(int trackCount)
{
    // The fixed seed gives the same covers on every run, and a smaller count yields a prefix of
    // the larger library.
    QRandomGenerator random(7);
    QList<MacTrack> tracks;
    tracks.reserve(trackCount);
    QByteArray cover;
    for (int i = 0; i < trackCount; ++i) {
        const int album = i / kLargeLibraryTracksPerAlbum;
        if (i % kLargeLibraryTracksPerAlbum == 0) {
            // Left uninitialized because the next line overwrites it whole: 49152 bytes are 12288
            // words of 32 bits, with no remainder.
            cover = QByteArray(kLargeLibraryCoverSize, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(cover.data()), cover.size() / 4);
        }
        VelmoTransferContract::TrackDescriptor d;
        // Four albums share an artist: track 57 is in album 5, by Artist 1, as number 8, from
        // 1975.
        d.artist = QStringLiteral("Artist %1").arg(album / 4);
        d.albumArtist = d.artist;
        d.album = QStringLiteral("Album number %1").arg(album);
        d.title = QStringLiteral("A song with a title of some length %1").arg(i);
        d.trackNumber = i % kLargeLibraryTracksPerAlbum + 1;
        d.year = 1970 + album % 50;
        d.durationSeconds = 180 + i % 120;
        d.fileName = QStringLiteral("%1 %2.flac").arg(d.trackNumber, 2, 10, QLatin1Char('0')).arg(d.title);
        d.byteCount = 30000000 + i;
        d.sampleRateHz = 44100;
        d.bitrateKbps = 900;
        d.isLossless = true;
        // Hashes the index's digits, as there is no file to read, so tracks get distinct hashes.
        d.contentSHA256 = sha256HexOfData(QByteArray::number(i));
        // Computed after the other fields are filled in, so it can draw on them.
        d.id = d.computedIdentifier();

        MacTrack track;
        track.descriptor = d;
        track.libraryID = d.id;
        Bookmark bookmark;
        bookmark.path = QStringLiteral("/home/someone/Music/%1/%2/%3").arg(d.artist, d.album, d.fileName);
        bookmark.mount = {QStringLiteral("/home"), QStringLiteral("ext4:9f1c2d3e-4b5a-6789-abcd-ef0123456789:/")};
        track.bookmark = bookmark.toData();
        track.artworkData = cover;
        track.dateAdded = Date::fromReference(700000000.0 + i);
        tracks.append(track);
    }
    return tracks;
}

} // namespace velmo::bench
