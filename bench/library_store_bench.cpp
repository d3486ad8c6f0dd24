// Loading and saving a large library index: 100,000 tracks in 10,000 albums,
// each album with its own cover (10,000 distinct side files of 48 KiB).
#include "platform/bookmark.h"
#include "velmo_mac_direct/library/content_hash.h"
#include "velmo_mac_direct/library/mac_library_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTrackCount = 100000;
constexpr int kTracksPerAlbum = 10;
constexpr qsizetype kCoverSize = 48 * 1024;

using velmo::MacLibraryStore;
using velmo::MacTrack;

QList<MacTrack> makeLibrary()
{
    QRandomGenerator random(7);
    QList<MacTrack> tracks;
    tracks.reserve(kTrackCount);
    QByteArray cover;
    for (int i = 0; i < kTrackCount; ++i) {
        const int album = i / kTracksPerAlbum;
        if (i % kTracksPerAlbum == 0) {
            cover = QByteArray(kCoverSize, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(cover.data()), cover.size() / 4);
        }
        velmo::VelmoTransferContract::TrackDescriptor d;
        d.artist = QStringLiteral("Artist %1").arg(album / 4);
        d.albumArtist = d.artist;
        d.album = QStringLiteral("Album number %1").arg(album);
        d.title = QStringLiteral("A song with a title of some length %1").arg(i);
        d.trackNumber = i % kTracksPerAlbum + 1;
        d.year = 1970 + album % 50;
        d.durationSeconds = 180 + i % 120;
        d.fileName = QStringLiteral("%1 %2.flac").arg(d.trackNumber, 2, 10, QLatin1Char('0')).arg(d.title);
        d.byteCount = 30000000 + i;
        d.sampleRateHz = 44100;
        d.bitrateKbps = 900;
        d.isLossless = true;
        d.contentSHA256 = velmo::sha256HexOfData(QByteArray::number(i));
        d.id = d.computedIdentifier();

        MacTrack track;
        track.descriptor = d;
        track.libraryID = d.id;
        velmo::Bookmark bookmark;
        bookmark.path = QStringLiteral("/home/someone/Music/%1/%2/%3").arg(d.artist, d.album, d.fileName);
        bookmark.mount = {QStringLiteral("/home"), QStringLiteral("ext4:9f1c2d3e-4b5a-6789-abcd-ef0123456789:/")};
        track.bookmark = bookmark.toData();
        track.artworkData = cover;
        track.dateAdded = velmo::Date::fromReference(700000000.0 + i);
        tracks.append(track);
    }
    return tracks;
}

// One library folder for every benchmark, written once.
const QString &libraryFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString folder = dir.filePath(QStringLiteral("library"));
        MacLibraryStore store(folder);
        if (!store.save(makeLibrary()))
            qFatal("could not write the benchmark library");
        return folder;
    }();
    return path;
}

void BM_LoadIndex(benchmark::State &state)
{
    for (auto _ : state) {
        auto store = std::make_unique<MacLibraryStore>(libraryFolder());
        auto outcome = std::make_unique<MacLibraryStore::LoadOutcome>(store->load());
        // Freeing the library is not part of loading it.
        state.PauseTiming();
        if (outcome->kind != MacLibraryStore::LoadOutcome::Kind::loaded || outcome->records.size() != kTrackCount)
            state.SkipWithError("load failed");
        outcome.reset();
        store.reset();
        state.ResumeTiming();
    }
}

// The steady state: one track changed since the last load or save.
void BM_SaveIndexAfterEdit(benchmark::State &state)
{
    MacLibraryStore store(libraryFolder());
    QList<MacTrack> tracks = store.load().records;
    int round = 0;
    for (auto _ : state) {
        tracks[round % kTrackCount].descriptor.title = QStringLiteral("Edited %1").arg(round);
        ++round;
        if (!store.save(tracks))
            state.SkipWithError("save failed");
    }
}

// A store that knows nothing of the covers on disk yet: every distinct cover
// is hashed and compared with its side file once.
void BM_SaveIndexFromFreshStore(benchmark::State &state)
{
    QList<MacTrack> tracks = MacLibraryStore(libraryFolder()).load().records;
    for (auto _ : state) {
        MacLibraryStore store(libraryFolder());
        if (!store.save(tracks))
            state.SkipWithError("save failed");
    }
}

} // namespace

BENCHMARK(BM_LoadIndex)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_SaveIndexAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveIndexFromFreshStore)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    libraryFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
