// Deriving the album list and the artist summaries of a large library: what
// the library service does after every change of its tracks. The goal: under
// 150 ms for 100,000 tracks in 10,000 albums, memory linear in the tracks
// (resultBytesPerTrack stays the same from 25,000 to 100,000 tracks).
//
// The heap keeps what it has taken from the system, with the application's
// own settings (keepFreedMemoryForReuse), so that the figures measure the
// derivation and not first-touch page faults,
// which cost tens of microseconds each on some virtual machines ("faults"
// counts them). VELMO_BENCH_COLD_HEAP=1 runs with glibc's defaults instead.
#include "platform/heap_tuning.h"
#include "velmo/library/album_derivation.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>

using namespace velmo;

namespace {

const QString kLocale = QStringLiteral("en_US");
constexpr int kTracksPerAlbum = 10;
constexpr int kAlbumsPerArtist = 4;

const QStringList kWords {
    QStringLiteral("Blue"),
    QStringLiteral("Night"),
    QStringLiteral("Café"),
    QStringLiteral("River"),
    QStringLiteral("Étoile"),
    QStringLiteral("Owl"),
    QStringLiteral("Summer"),
    QStringLiteral("Hour"),
    QStringLiteral("Lanterns"),
    QStringLiteral("Björk"),
    QStringLiteral("Glass"),
    QStringLiteral("the"),
    QStringLiteral("Mötley"),
    QStringLiteral("Road"),
    QStringLiteral("Señor"),
    QStringLiteral("Volume"),
    QStringLiteral("Echo"),
    QStringLiteral("Paper"),
    QStringLiteral("Dreams"),
    QStringLiteral("Live"),
    QStringLiteral("Winter"),
    QStringLiteral("Golden"),
    QStringLiteral("Heart"),
    QStringLiteral("Ghost"),
    QStringLiteral("Fire"),
    QStringLiteral("Søren"),
    QStringLiteral("Mañana"),
    QStringLiteral("Light"),
    QStringLiteral("Stone"),
    QStringLiteral("Weiß"),
    QStringLiteral("Ocean"),
    QStringLiteral("Silver"),
    QStringLiteral("Łódź"),
    QStringLiteral("Storm"),
    QStringLiteral("Garden"),
    QStringLiteral("Noir"),
    QStringLiteral("Électrique"),
    QStringLiteral("Wild"),
    QStringLiteral("City"),
    QStringLiteral("Moon"),
};
QString words(QRandomGenerator &random, int count)
{
    QStringList picked;
    for (int i = 0; i < count; ++i)
        picked.append(kWords.at(random.bounded(kWords.size())));
    return picked.join(QLatin1Char(' '));
}

// A library as the service holds it: in library track order, ten tracks per
// album, four albums per artist, names with and without diacritics, a few
// compilations marked "Various Artists", a few edited tracks, one cover
// shared by the tracks of each album.
QList<MacTrack> generateLibrary(int trackCount)
{
    QRandomGenerator random(42);
    const int albumCount = trackCount / kTracksPerAlbum;
    QList<MacTrack> tracks;
    tracks.reserve(trackCount);
    for (int a = 0; a < albumCount; ++a) {
        const bool compilation = a % 50 == 0;
        const QString artist = words(random, 2) + QLatin1Char(' ') + QString::number(a / kAlbumsPerArtist);
        const QString album = words(random, 3) + (a % 7 == 0 ? QStringLiteral(" Vol. %1").arg(a % 12) : QString());
        const QByteArray cover = QByteArray(4096 + a % 97, char(a));
        for (int t = 0; t < kTracksPerAlbum; ++t) {
            MacTrack track;
            auto &d = track.descriptor;
            d.title = words(random, 3);
            d.artist = compilation ? words(random, 2) : artist;
            d.album = album;
            d.albumArtist = compilation ? d.artist : artist;
            d.discNumber = a % 20 == 0 && t >= kTracksPerAlbum / 2 ? 2 : 1;
            d.trackNumber = t + 1;
            d.year = 1970 + a % 50;
            d.durationSeconds = 180 + random.bounded(120);
            d.fileName = d.title + QStringLiteral(".flac");
            d.byteCount = 30'000'000;
            d.id = d.computedIdentifier();
            track.libraryID = d.id;
            track.bookmark = QByteArray("bookmark:") + d.fileName.toUtf8();
            track.artworkData = cover;
            track.dateAdded = Date::fromReference(700'000'000 + a);
            if (compilation)
                track.automaticAlbumArtist = AlbumDerivation::kVariousArtists;
            if (random.bounded(100) == 0)
                track.metadataOverride = MacTrack::MetadataOverride {d.title, d.artist, d.album, artist, {}};
            tracks.append(std::move(track));
        }
    }
    return AlbumDerivation::libraryTrackOrder(tracks, kLocale);
}

QList<MacTrack> shuffled(QList<MacTrack> tracks)
{
    QRandomGenerator random(7);
    for (qsizetype i = tracks.size() - 1; i > 0; --i)
        std::swap(tracks[i], tracks[random.bounded(i + 1)]);
    return tracks;
}

long minorFaults()
{
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Heap bytes in use (small blocks and mapped large ones).
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void derive(benchmark::State &state, const QList<MacTrack> &tracks)
{
    // Once untimed, so that the heap holds the memory the results need: a
    // long-running library reuses the memory of the caches it replaces.
    benchmark::DoNotOptimize(
        AlbumDerivation::artistSummaries(tracks, AlbumDerivation::albums(tracks, kLocale), kLocale).size());
    double resultBytes = 0;
    const long faultsBefore = minorFaults();
    for (auto _ : state) {
        state.PauseTiming();
        const double before = heapBytes();
        state.ResumeTiming();
        QList<MacAlbum> albums = AlbumDerivation::albums(tracks, kLocale);
        QList<MacArtistSummary> artists = AlbumDerivation::artistSummaries(tracks, albums, kLocale);
        state.PauseTiming();
        resultBytes = heapBytes() - before;
        state.ResumeTiming();
        benchmark::DoNotOptimize(albums.data());
        benchmark::DoNotOptimize(artists.data());
        state.PauseTiming();
        albums = {};
        artists = {};
        state.ResumeTiming();
    }
    state.counters["faults"] = double(minorFaults() - faultsBefore) / double(state.iterations());
    state.counters["tracks"] = double(tracks.size());
    state.counters["resultBytesPerTrack"] = resultBytes / double(tracks.size());
}

void BM_DeriveAlbumsAndArtists(benchmark::State &state)
{
    derive(state, generateLibrary(int(state.range(0))));
}

// The worst case: a track list in no useful order.
void BM_DeriveAlbumsAndArtistsShuffled(benchmark::State &state)
{
    derive(state, shuffled(generateLibrary(int(state.range(0)))));
}

void BM_InferAutomaticAlbumArtists(benchmark::State &state)
{
    const QList<MacTrack> tracks = generateLibrary(int(state.range(0)));
    benchmark::DoNotOptimize(AlbumDerivation::inferAutomaticAlbumArtists(tracks).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(AlbumDerivation::inferAutomaticAlbumArtists(tracks).size());
}

void BM_LibraryTrackOrderShuffled(benchmark::State &state)
{
    const QList<MacTrack> tracks = shuffled(generateLibrary(int(state.range(0))));
    benchmark::DoNotOptimize(AlbumDerivation::libraryTrackOrder(tracks, kLocale).size());
    for (auto _ : state)
        benchmark::DoNotOptimize(AlbumDerivation::libraryTrackOrder(tracks, kLocale).size());
}

} // namespace

// The least of several runs is the figure least disturbed by other work on
// the machine (the derivation waits on memory, which neighbours share).
double least(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

BENCHMARK(BM_DeriveAlbumsAndArtists)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Arg(100'000)
    ->Repetitions(5)
    ->ComputeStatistics("least", least)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeriveAlbumsAndArtistsShuffled)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InferAutomaticAlbumArtists)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryTrackOrderShuffled)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The application's own heap settings; VELMO_BENCH_COLD_HEAP measures
    // glibc's defaults instead.
    if (qEnvironmentVariableIsEmpty("VELMO_BENCH_COLD_HEAP"))
        velmo::keepFreedMemoryForReuse();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
