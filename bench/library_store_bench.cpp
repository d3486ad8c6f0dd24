// Loading and saving a large library index: 100,000 tracks in 10,000 albums,
// each album with its own cover (10,000 distinct side files of 48 KiB).
#include "bench/large_library.h"
#include "velmo/library/mac_library_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTrackCount = velmo::bench::kLargeLibraryTrackCount;

using velmo::MacLibraryStore;
using velmo::MacTrack;

// One library folder for every benchmark, written once.
const QString &libraryFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString folder = dir.filePath(QStringLiteral("library"));
        MacLibraryStore store(folder);
        if (!store.save(velmo::bench::makeLargeLibrary()))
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
