// The main window's lists over a 100,000-track library in 10,000 albums:
// each keystroke of a search re-derives the songs, the albums in title order
// and the artists (goal: under 30 ms a keystroke); one title edit re-derives
// the signatures and the lists.
#include "bench/large_library.h"
#include "bench/main_window_services.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace velmo;

// The model over the large library and the services it needs, none of them
// running.
struct Window : bench::MainWindowServices {
    std::unique_ptr<MainWindowModel> model;

    Window()
    {
        library.setTracks(bench::makeLargeLibrary());
        model = std::make_unique<MainWindowModel>(modelServices());
        model->setAlbumSort(MacAlbumSort::title);
        model->setSection(MacLibrarySection::albums);
    }

    // What a keystroke makes the pages read.
    qsizetype deriveLists() const
    {
        return qsizetype(model->filteredTrackRows().size()) + model->filteredAlbums().size()
            + model->artistList().size();
    }
};

Window &window()
{
    static Window made;
    return made;
}

// "love" typed a letter at a time and deleted again, one keystroke per
// iteration.
void BM_SearchKeystroke(benchmark::State &state)
{
    Window &w = window();
    const QStringList texts {QStringLiteral("l"), QStringLiteral("lo"), QStringLiteral("lov"), QStringLiteral("love"),
        QStringLiteral("lov"), QStringLiteral("lo"), QStringLiteral("l"), QString()};
    w.deriveLists();
    qsizetype round = 0;
    for (auto _ : state) {
        w.model->setSearch(texts[round++ % texts.size()]);
        benchmark::DoNotOptimize(w.deriveLists());
    }
}

// One track's title edited: the change handlers (signatures, the player's
// sync) and the lists derived again.
void BM_TitleEdit(benchmark::State &state)
{
    Window &w = window();
    w.model->setSearch(QString());
    w.deriveLists();
    int round = 0;
    for (auto _ : state) {
        QList<MacTrack> tracks = w.library.tracks();
        tracks[round % 1000].descriptor.title = QStringLiteral("Edited %1").arg(round);
        ++round;
        w.library.setTracks(std::move(tracks));
        benchmark::DoNotOptimize(w.deriveLists());
    }
}

} // namespace

BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(64);
BENCHMARK(BM_TitleEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
