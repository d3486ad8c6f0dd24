/*
 * Builds the app's service container over recording factories and checks what it makes, wires and
 * starts. The fakes write lines to one shared journal, so order is tested by comparing lists of
 * strings. Stored state reaches the container through files on the standard paths, so a test that
 * needs a library, a session or switches writes them before constructing it. Start-up runs partly
 * in the constructor and partly in tasks on the next event loop turn, which a short wait lets run.
 * The last test puts two standard factories back and points them at a loopback server.
 */
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/online/mac_auto_enrich_service.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/mac_playback_persistence.h"

#include <QTest>

using namespace velmo;

namespace {

class MacAppServicesTest : public test::TempHomeTest {
protected:
    // A library of two tracks of one album in the standard folder, and a
    // saved session playing the second.
    void saveLibraryAndSession()
    {
        tracks = {test::makeTrack(1), test::makeTrack(2)};
        ASSERT_TRUE(MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save(tracks));
        MacPlaybackSession session;
        session.queueIDs = {tracks[0].libraryID, tracks[1].libraryID};
        // The second track is current, so "Song 2" in the journal shows that the session was
        // restored, not that the queue began at its head.
        session.currentTrackID = tracks[1].libraryID;
        session.elapsed = 12;
        session.duration = 202;
        setDefaults([&](UserDefaults &defaults) { MacPlaybackPersistence(defaults).saveSession(session); });
    }

    // Opens its own UserDefaults on the standard file and writes it out before returning, so that
    // a container constructed afterwards reads the change. It returns void because ASSERT_TRUE
    // compiles only in such a function.
    static void setDefaults(const std::function<void(UserDefaults &)> &change)
    {
        UserDefaults defaults(UserDefaults::standardFilePath());
        change(defaults);
        ASSERT_TRUE(defaults.synchronize());
    }

    // Empty until saveLibraryAndSession fills it. The session takes its ids from here, so they
    // match the saved library.
    QList<MacTrack> tracks;
};

// Creation, wiring and start-up come in the container's order; the session
// is back before any widget is published, so the widgets show its track.
TEST_F(MacAppServicesTest, CreatesWiresAndStartsInOrder)
{
    saveLibraryAndSession();
    // Declared before the container and so destroyed after it: the fakes the factories hand out
    // write to this journal.
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    // Runs the event loop once. Without it the tasks queued by start-up would be missing from the
    // end of the journal.
    QTest::qWait(0);

    QStringList made;
    for (const QString &entry : recording.journal.entries) {
        if (entry.startsWith(QStringLiteral("make ")))
            made << entry.mid(5);
    }
    // The list holds factory calls, not distinct services: deviceName is asked before the receiver
    // and again before the remote, and audioOutput is asked twice as well.
    EXPECT_EQ(made,
        QStringList({"mixRequests", "library", "playbackPersistence", "intelligenceLibrary", "preferencesStore",
            "audioOutput", "player", "widgets", "mediaControls", "discovery", "transfer", "transferImporter",
            "servicePublisher", "deviceName", "receiver", "deviceName", "remote", "theme", "desktopAppearance",
            "online", "lyrics", "aiConfig", "ai", "graph", "news", "lastFM", "videos", "sonic", "loudness",
            "appleMusic", "audioOutput", "artwork", "autoEnrich", "welcomeAlbum", "watchedFolders"}));

    // Takes what follows the last "make" entry. Were that entry missing, indexOf would give -1 and
    // mid(0) the whole journal, so the comparison below would fail and print everything.
    const QStringList afterMaking
        = recording.journal.entries.mid(recording.journal.entries.indexOf("make watchedFolders") + 1);
    // An exact comparison: an extra, repeated or swapped call fails as a missing one does. The
    // restored track arrives with playing=0, so restoring a session does not start playback.
    EXPECT_EQ(afterMaking,
        QStringList({
            // Wiring.
            "library.onNewTracksAdded",
            "player.intelligenceLibrary",
            "player.lastFM",
            "player.online",
            "player.sonic",
            "player.loudness",
            "player.graph",
            "sonic.shouldPauseAnalysis",
            "engine.setEqualizer",
            "player.currentTrack Song 2",
            "widgets.nowPlaying Song 2 playing=0",
            "widgets.library albums=1",
            "widgets.nowPlaying Song 2 playing=0",
            // The start-up sequence.
            "welcome.tracks",
            "autoEnrich.rerunRequested=1",
            "autoEnrich.start",
            "videos.refresh online=1",
            // The tasks it started, on the next turn, in the order started.
            "artwork.bestArtwork Blue Hour",
            "sonic.analyzeLibrary",
            "sonic.backfillTempo",
            "graph.refresh enabled=1",
        }));

    // Each callback is in place and reaches the container.
    EXPECT_TRUE(recording.sonic->shouldPause);
    EXPECT_FALSE(recording.sonic->shouldPause());
    // Online features are already on here, as "videos.refresh online=1" showed. Setting the same
    // value again still reaches the callback.
    services.online().setEnabled(true);
    EXPECT_EQ(recording.journal.entries.constLast(), "autoEnrich.scheduleEnrichment");
    ASSERT_TRUE(services.library().onNewTracksAdded());
    // Calls the callback as the library would. The count of 2 is the start-up's own start plus
    // this one.
    services.library().onNewTracksAdded()();
    EXPECT_EQ(recording.journal.count("autoEnrich.start"), 2);
    // Another pass: at once, or after the first one's end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return recording.journal.count("sonic.analyzeLibrary") == 2; }, 60000));

    // What the services were made with.
    EXPECT_EQ(services.receiver().port(), 8080);
    EXPECT_EQ(services.receiver().deviceName(), "Studio Desk");
    // 8 GiB, that is 8 x 1024 x 1024 x 1024 bytes.
    EXPECT_EQ(services.receiver().maximumUploadBytes(), 8'589'934'592);
    // The receiver is made at launch but not started.
    EXPECT_FALSE(services.receiver().isRunning());
    EXPECT_EQ(services.remote().deviceName(), "Studio Desk");
    const MacArtistVideoService::Options &videos = recording.videos->options();
    EXPECT_FALSE(videos.directory);
    EXPECT_EQ(videos.interRequestDelay, 0.3);
    // 30 times the retry interval for misses on the next line.
    EXPECT_EQ(videos.refreshInterval, 2'592'000);
    EXPECT_EQ(videos.missRetryInterval, 86'400);
    // The clock handed over follows the real one; five seconds allow for a slow run.
    EXPECT_LE(std::abs(videos.now().secondsSince(Date::now())), 5);
    // Two tracks by one artist give one name here, while the graph below receives both tracks.
    EXPECT_EQ(recording.videos->refreshedArtists, QStringList {"Night Owls"});
    EXPECT_EQ(recording.graph->refreshedTracks.size(), 2);
    // The AI service works over the shared library and asks Gemini with the
    // stored settings.
    EXPECT_EQ(&services.ai().library(), &services.intelligenceLibrary());
    EXPECT_EQ(services.ai().availability().statusText(), "Enable Google Gemini to use AI in this edition.");
}

// The remote control, the artist graph and the videos follow the switches
// stored at launch; changing the online switch later refreshes neither.
TEST_F(MacAppServicesTest, StartUpFollowsTheStoredSwitches)
{
    saveLibraryAndSession();
    struct Case {
        const char *name;
        std::optional<bool> online;
        std::optional<bool> remote;
        bool remoteStarted;
        bool graphRefreshed;
    };
    // An absent online switch counts as on and an absent remote switch as off. "online off"
    // therefore expects no graph refresh, and only a stored true starts the remote control.
    const Case cases[] = {
        {"empty defaults", std::nullopt, std::nullopt, false, true},
        {"online off", false, std::nullopt, false, false},
        {"remote control on", std::nullopt, true, true, true},
        {"remote control off", true, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file outlives each round, so an absent value has to be removed. Otherwise the false
        // stored by "online off" would still hold in "remote control on", which expects a graph
        // refresh.
        setDefaults([&](UserDefaults &defaults) {
            for (const auto &[key, value] : {std::pair {OnlineFeatures::kEnabledKey, c.online},
                     std::pair {MacAppServices::kRemoteControlEnabledKey, c.remote}}) {
                if (value)
                    defaults.set(key, *value);
                else
                    defaults.remove(key);
            }
        });
        test::RecordingServices recording;
        MacAppServices services(recording.factories());
        QTest::qWait(0);
        EXPECT_EQ(services.remote().isEnabled(), c.remoteStarted);
        EXPECT_EQ(recording.journal.count("remote.start"), c.remoteStarted ? 1 : 0);
        EXPECT_EQ(recording.journal.count("graph.refresh enabled=1"), c.graphRefreshed ? 1 : 0);
        // graphRefreshed doubles as the expected online state. The videos are asked in either
        // state, with online=0 when it is off, whereas the graph is not called at all then.
        EXPECT_EQ(recording.journal.count(QStringLiteral("videos.refresh online=%1").arg(c.graphRefreshed)), 1);

        // Two flips, so the switch ends where it began. Each one schedules an enrichment, hence
        // the count of 2, while the graph and video counts stay as start-up left them.
        services.online().setEnabled(!services.online().enabled());
        services.online().setEnabled(!services.online().enabled());
        QTest::qWait(0);
        EXPECT_EQ(recording.journal.count("autoEnrich.scheduleEnrichment"), 2);
        EXPECT_EQ(recording.journal.entries.filter("graph.refresh").size(), c.graphRefreshed ? 1 : 0);
        EXPECT_EQ(recording.journal.entries.filter("videos.refresh").size(), 1);
    }
}

// The shared container is made once, by its first use, with one start-up.
TEST_F(MacAppServicesTest, SharedIsOneContainerStartedOnce)
{
    test::RecordingServices recording;
    // Has to precede the first shared() call, since that call makes the container from these
    // factories.
    MacAppServices::setSharedFactories(recording.factories());
    MacAppServices &first = MacAppServices::shared();
    MacAppServices &second = MacAppServices::shared();
    EXPECT_EQ(&first, &second);
    QTest::qWait(0);
    EXPECT_EQ(recording.journal.count("make library"), 1);
    EXPECT_EQ(recording.journal.count("autoEnrich.start"), 1);
    EXPECT_EQ(recording.journal.count("videos.refresh online=1"), 1);
    // The shared container would otherwise outlive the local recorder whose journal its fakes
    // write to.
    MacAppServices::releaseShared();
}

// A callback of the library that arrives when its container is gone does
// nothing.
TEST_F(MacAppServicesTest, CallbacksOutlivingTheContainerDoNothing)
{
    test::RecordingServices recording;
    auto services = std::make_unique<MacAppServices>(recording.factories());
    // Copies of the callbacks, because the library and the switches that hold the originals go
    // away with the container.
    const std::function<void()> newTracks = services->library().onNewTracksAdded();
    const std::function<void(bool)> onlineChange = services->online().onChange;
    services.reset();
    // Counted after the reset, so that entries written while the container is torn down do not
    // matter.
    const qsizetype entries = recording.journal.entries.size();
    newTracks();
    onlineChange(true);
    // The loop has not turned since construction, so this also shows that start-up tasks still
    // queued at the reset leave no entry.
    QTest::qWait(0);
    EXPECT_EQ(recording.journal.entries.size(), entries);
}

} // namespace

// The container's own completion over the fakes' addresses: a run at launch
// asks the catalogue for the album without a cover, and another one follows
// an import that adds an untagged track, which goes to the identification.
TEST_F(MacAppServicesTest, EnrichmentRunsAtLaunchAndAfterAnImport)
{
    saveLibraryAndSession();
    setDefaults([](UserDefaults &defaults) { defaults.set(MacAppServices::kInitialArtworkSearchCompletedKey, true); });
    test::FakeHttpServer server;
    test::RecordingServices recording;
    MacAppServices::Factories f = recording.factories();
    const QString base = server.baseUrl().toString();
    // Captures base by reference, so base has to live as long as the factories are used.
    f.endpoints = [&] {
        return OnlineEndpoints({base + QLatin1Char('/'), base, base, base, {}, {},
            QStringLiteral("tests@velmo.invalid"), base, {}, {}, {}, {}, {}, {}});
    };
    f.acoustID = [](const OnlineEndpoints &endpoints) {
        return AcoustID::Configuration {endpoints.acoustID(), QStringLiteral("key")};
    };
    // These two run their standard code against the server; the other services stay recording
    // fakes.
    f.artwork = MacAppServices::Factories::standard().artwork;
    f.autoEnrich = MacAppServices::Factories::standard().autoEnrich;
    MacAppServices services(f);
    MacAutoEnrichService &enrich = services.autoEnrich();
    // Searches one snapshot of the requests, so both iterators belong to the same list. Targets
    // are compared as sent, with spaces still written as %20.
    const auto requested = [&](const QByteArray &piece) {
        const QList<test::RecordedRequest> requests = server.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
            [&](const test::RecordedRequest &request) { return request.target.contains(piece); });
    };
    // Already true when the constructor returns, so the wait below cannot pass before the run has
    // begun.
    EXPECT_TRUE(enrich.isEnriching());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !enrich.isEnriching(); }, 20000));
    EXPECT_EQ(enrich.status(), QStringLiteral("Checked 1 album for missing artwork and metadata."));
    EXPECT_TRUE(requested("term=Night%20Owls%20Blue%20Hour"));
    // The saved tracks do not go to identification, so a later lookup must come from the import.
    EXPECT_FALSE(requested("/v2/lookup"));

    bool imported = false;
    // Five seconds of a 440 Hz tone. "-map_metadata -1" drops the metadata, which leaves the file
    // untagged.
    const QString made = test::makeMedia(QStringLiteral("container-sine.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=5"), QStringLiteral("-map_metadata"), QStringLiteral("-1")});
    services.library().importFiles(
        {test::fixtureCopy(made, QStringLiteral("new song.flac"))}, false, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 15000));
    // Waits for the lookup before waiting for the end. Just after the import the service may not
    // be enriching yet, and the next wait would pass too early.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requested("/v2/lookup"); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !enrich.isEnriching(); }, 20000));
    // The untagged song counts as an album of its own beside Blue Hour, which makes 2.
    EXPECT_EQ(enrich.status(), QStringLiteral("Checked 2 albums for missing artwork and metadata."));
}
