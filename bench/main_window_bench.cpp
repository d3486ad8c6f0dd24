// The main window's lists over a 100,000-track library in 10,000 albums:
// each keystroke of a search re-derives the songs, the albums in title order
// and the artists (goal: under 30 ms a keystroke); one title edit re-derives
// the signatures and the lists.
#include "bench/large_library.h"
#include "platform/audio/offline_audio_output.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/applemusic/mac_apple_music_player.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/library/music_library.h"
#include "velmo_mac_direct/mainwindow/main_window_model.h"
#include "velmo_mac_direct/phonelink/mac_transfer_library_importer.h"
#include "velmo_mac_direct/phonelink/mac_transfer_receiver.h"
#include "velmo_mac_direct/playback/audio_engine.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/playback/mac_playback_persistence.h"
#include "velmo_mac_direct/playback/mac_playback_preferences_store.h"
#include "velmo_mac_direct/shell/mac_navigation_requests.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace velmo;

class SilentPublisher : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// The model over the large library and the services it needs, none of them
// running.
struct Window {
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    MacLibrary library {std::make_shared<MacLibraryStore>(dir.filePath(QStringLiteral("library")))};
    MusicLibrary playlists {library, defaults, dir.filePath(QStringLiteral("library"))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output;
    DesktopPlayer player {std::make_unique<AudioEngine>(output), persistence, preferences};
    MacAppleMusicPlayer appleMusic;
    MacTransferLibraryImporter importer {library};
    SilentPublisher publisher;
    MacTransferReceiver receiver {
        importer, 0, QStringLiteral("Bench"), MacTransferReceiver::kMaximumUploadBytes, publisher};
    MacNavigationRequests requests;
    std::unique_ptr<MainWindowModel> model;

    Window()
    {
        library.setTracks(bench::makeLargeLibrary());
        MainWindowModel::Services services;
        services.library = &library;
        services.player = &player;
        services.playlistLibrary = &playlists;
        services.appleMusic = &appleMusic;
        services.receiver = &receiver;
        services.navigationRequests = &requests;
        services.defaults = &defaults;
        services.output = &output;
        model = std::make_unique<MainWindowModel>(std::move(services));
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
