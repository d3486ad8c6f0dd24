// The automatic completion over a real library in a temporary home, with the
// identification and the cover lookup scripted, on a clock the test moves.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/online/fake_catalogue.h"
#include "tests/online/online_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/mac_auto_enrich_service.h"
#include "velmo/sources/acoustid.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

using namespace velmo;

namespace {

// Waits, without blocking the event loop, until `released` answers true.
QCoro::Task<> until(std::function<bool()> released)
{
    // The condition is tested before the first pause, so one that already holds ends the wait at
    // once. The pause runs on a real timer, so advancing the test's clock does not shorten it.
    // Whatever the function captures by reference must outlive the wait.
    while (!released()) {
        const auto pause = std::chrono::milliseconds(2);
        co_await QCoro::sleepFor(pause);
    }
}

// Answers by bookmark; while `held`, every identification waits.
class ScriptedIdentifier : public TrackIdentifier {
public:
    QHash<QByteArray, IdentifyOutcome> outcomes;
    QList<QByteArray> asked;
    bool held = false;

    QCoro::Task<IdentifyOutcome> identify(QByteArray bookmark, NetworkCall) override
    {
        // Noted before the wait, so a test can see that the request has arrived while it is held.
        asked.append(bookmark);
        QCoro::Task<> waiting = until([this] { return !held; });
        co_await waiting;
        // Looked up after the wait, so an outcome changed while the call was held still counts.
        co_return outcomes.value(bookmark, IdentifyOutcome::noMatch());
    }
};

// Records every lookup with the clock's time; answers from `covers` by title.
class ScriptedCovers : public ArtworkService::Lookup {
public:
    explicit ScriptedCovers(PlayerClock &clock) : m_clock(clock) { }

    struct Ask {
        QString artist;
        QString album;
        std::optional<qint64> year;
        QStringList trackArtists;
        double at;
    };
    QList<Ask> asks;
    // The key is the album title alone. The artist does not affect the answer, so tests that care
    // about it check asks.
    QHash<QString, QByteArray> covers;

    QCoro::Task<std::optional<QByteArray>> bestArtwork(
        QString artist, QString album, std::optional<qint64> year, QStringList trackArtists, CancellationToken) override
    {
        asks.append({artist, album, year, trackArtists, m_clock.now().sinceReference()});
        const auto found = covers.constFind(album);
        co_return found == covers.constEnd() ? std::nullopt : std::optional(*found);
    }

private:
    PlayerClock &m_clock;
};

// Without a cover the album qualifies for a run by that alone; with one, only missing names can
// make it qualify.
MacTrack track(int number, const QString &album, const QString &title, const QString &artist, bool withCover)
{
    MacTrack made = test::makeTrack(
        number, album, artist, withCover ? std::optional(test::solidImage(QSize(300, 300), Qt::red)) : std::nullopt);
    made.descriptor.title = title;
    return made;
}

// The recording ID follows from the title, "rec-Song" by default, so a stored value shows which
// suggestion it came from.
IdentifyOutcome matched(double score, const QString &title = QStringLiteral("Song"),
    const QString &artist = QStringLiteral("Artist X"), const QString &album = QStringLiteral("Album Y"))
{
    return IdentifyOutcome::match({title, artist, album, 2001, score, QStringLiteral("rec-") + title});
}

// An untagged 60 s sine file of that name.
QString sineFile(const QString &name)
{
    // The option -map_metadata -1 strips the tags, so the import has to fall back on the file name
    // and placeholder values.
    const QString made = test::makeMedia(QStringLiteral("enrichment-sine.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=60"), QStringLiteral("-map_metadata"), QStringLiteral("-1")});
    return test::fixtureCopy(made, name);
}

// Joins a real library and service to scripted lookups. A test fills the library with setTracks(),
// builds the service, then calls launch() and settle(). The service may be built before or after
// the tracks are set, as long as both come before launch().
class MacAutoEnrichServiceTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        library
            = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    }

    // The service over the scripted lookups; the test keeps the identifier.
    void makeService(MacAutoEnrichService::EnrichmentOverride override = {})
    {
        auto scripted = std::make_unique<ScriptedIdentifier>();
        // The service takes ownership below, so this pointer is good only while that service
        // lives.
        identifier = scripted.get();
        MacAutoEnrichService::Dependencies dependencies;
        dependencies.artwork = &covers;
        dependencies.identifier = std::move(scripted);
        dependencies.clock = &clock;
        // A given override stands in for the work on each album, so a test can count and hold the
        // steps. Left empty, the service asks the scripted lookups.
        dependencies.enrichmentOverride = std::move(override);
        service = std::make_unique<MacAutoEnrichService>(*library, online, std::move(dependencies));
        // The status is read at each signal, so the list also holds texts that are replaced before
        // a test could look.
        QObject::connect(service.get(), &MacAutoEnrichService::statusChanged, service.get(),
            [this] { statuses.append(service->status()); });
    }

    void setTracks(QList<MacTrack> tracks)
    {
        library->setTracks(std::move(tracks));
        ASSERT_TRUE(library->persist());
    }

    void launch()
    {
        // The wish is set first, so the run does not depend on what an earlier one left behind.
        service->setRerunRequested(true);
        service->start();
    }

    // Turns the event loop, moving the clock to each timer, until no run is
    // in progress.
    bool settle()
    {
        // The bound turns a run that never ends into a false answer, which the callers assert on,
        // instead of a hanging test.
        for (int turn = 0; turn < 20000; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!service->isEnriching())
                return true;
            // The clock jumps right to the next timer, so the 2 s before a repeated cover lookup
            // cost no real time. With no timer pending, the run waits for real work or for
            // until(), and that needs real milliseconds.
            if (clock.pendingTimers() > 0)
                clock.advance(clock.secondsToNextTimer().value_or(0));
            else
                QTest::qWait(1);
        }
        return false;
    }

    // Null when no track has the ID. The pointer leads into the library's list, so look the track
    // up again after a run or a change.
    const MacTrack *find(const QString &libraryID) const
    {
        for (const MacTrack &t : library->tracks())
            if (t.libraryID == libraryID)
                return &t;
        return nullptr;
    }

    // The order of the members matters: online is built from defaults and covers from clock, and
    // service, declared after library, online, clock and covers, is destroyed before them.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    test::ManualPlayerClock clock;
    ScriptedCovers covers {clock};
    std::unique_ptr<MacLibrary> library;
    ScriptedIdentifier *identifier = nullptr;
    std::unique_ptr<MacAutoEnrichService> service;
    QStringList statuses;
};

const QString kChecking = QStringLiteral("Checking Blue Hour…");
const QString kStarting = QStringLiteral("Starting automatic artwork and metadata lookup…");
const QString kWaiting = QStringLiteral("Automatic completion will resume when Online Features are enabled.");

} // namespace

// Off at launch: the waiting text, and the wish kept; switching on starts a
// run. `start()` during a run changes nothing; `scheduleEnrichment()` makes
// one more run follow. Progress and the estimate follow the counts.
TEST_F(MacAutoEnrichServiceTest, RunsFollowTheSwitchAndTheRequests)
{
    setTracks({track(1, QStringLiteral("Blue Hour"), QStringLiteral("One"), QStringLiteral("Ann"), false)});
    bool release = false;
    int steps = 0;
    // Each step counts itself and then stays open until release is set, which freezes the run at a
    // known point.
    makeService([&](MacAlbum) -> QCoro::Task<> {
        ++steps;
        QCoro::Task<> waiting = until([&] { return release; });
        co_await waiting;
    });
    EXPECT_EQ(service->progress(), 0);
    EXPECT_FALSE(service->estimatedTimeRemaining(clock.now()));

    online.setEnabled(false);
    launch();
    EXPECT_EQ(service->status(), kWaiting);
    EXPECT_TRUE(service->isWaitingForAvailability());
    EXPECT_TRUE(service->rerunRequested());
    EXPECT_FALSE(service->isEnriching());

    online.setEnabled(true);
    service->scheduleEnrichment();
    EXPECT_TRUE(service->isEnriching());
    EXPECT_FALSE(service->isWaitingForAvailability());
    EXPECT_EQ(service->totalAlbumCount(), 1);
    // The first album is announced only once the event loop turns, so the starting text is still
    // there.
    EXPECT_EQ(service->status(), kStarting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps == 1; }));
    EXPECT_EQ(service->status(), kChecking);
    EXPECT_EQ(service->currentAlbumName(), QStringLiteral("Blue Hour"));

    // The run in progress has used up the wish, and start() must not renew it.
    service->start();
    EXPECT_FALSE(service->rerunRequested());
    service->scheduleEnrichment();
    EXPECT_TRUE(service->rerunRequested());
    release = true;
    ASSERT_TRUE(settle());
    EXPECT_EQ(steps, 2);
    // The step does nothing, so the album still has no cover and the second run takes it again.
    // The list also shows that start() and the extra request added no text of their own.
    EXPECT_EQ(statuses,
        (QStringList {kWaiting, kStarting, kChecking,
            QStringLiteral("Checked 1 album for missing artwork and metadata."), kStarting, kChecking,
            QStringLiteral("Checked 1 album for missing artwork and metadata.")}));
    EXPECT_EQ(service->progress(), 1);
    EXPECT_FALSE(service->currentAlbumName());
    EXPECT_FALSE(service->enrichmentStartedAt());

    // Nothing qualifies once every album has a cover and named tracks.
    setTracks({track(1, QStringLiteral("Blue Hour"), QStringLiteral("One"), QStringLiteral("Ann"), true)});
    launch();
    EXPECT_EQ(service->status(), QStringLiteral("Library artwork and metadata are up to date."));
    EXPECT_EQ(service->totalAlbumCount(), 0);
    // With nothing to check the total is 0, and progress is then 0, not 1.
    EXPECT_EQ(service->progress(), 0);

    // Turned off mid-run: the album ends, the run stops and waits.
    setTracks({track(1, QStringLiteral("Blue Hour"), QStringLiteral("One"), QStringLiteral("Ann"), false),
        track(2, QStringLiteral("Green Hour"), QStringLiteral("Two"), QStringLiteral("Ann"), false)});
    release = false;
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps == 3; }));
    // Ten seconds have passed but no album is complete, so there is no pace to estimate from.
    clock.advance(10);
    EXPECT_EQ(service->estimatedTimeRemaining(clock.now()), std::nullopt);
    // The switch goes off before the step is let go, so it is already off when the first of the
    // two albums ends. The second must not start.
    online.setEnabled(false);
    release = true;
    ASSERT_TRUE(settle());
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(service->completedAlbumCount(), 1);
    EXPECT_EQ(service->status(), kWaiting);
    EXPECT_TRUE(service->isWaitingForAvailability());
    EXPECT_TRUE(service->rerunRequested());
}

// Which tracks count as incomplete, which scores are stored, and how the
// stored values mix the track's own with the suggestion's.
TEST_F(MacAutoEnrichServiceTest, ConfidentMatchesCompleteOnlyWhatIsMissing)
{
    struct Case {
        const char *name;
        QString title;
        QString artist;
        QString album;
        double score;
        // Title, artist and album stored; empty: nothing stored.
        QStringList stored;
    };
    // 0.85 is enough, 0.849 stores nothing. Titles and artists are compared with the placeholders
    // without regard to case, titles also without outer spaces, and an empty title counts as
    // missing. The album placeholder must match exactly, so "unknown album" is kept as a real
    // name. What the track already has wins over the suggestion: "Good Title" stays while "Artist
    // X" fills in. "Unknown Song" is no placeholder, so even 0.99 changes nothing.
    const Case cases[] = {
        {"untitled at 0.85", "Unknown", "Ann", "Blue Hour", 0.85, {"Song", "Ann", "Blue Hour"}},
        {"untitled at 0.849", "Unknown", "Ann", "Blue Hour", 0.849, {}},
        {"title with spaces", "  unknown ", "Ann", "Blue Hour", 0.9, {"Song", "Ann", "Blue Hour"}},
        {"a real title, unknown artist", "Good Title", "UNKNOWN ARTIST", "Blue Hour", 0.9,
            {"Good Title", "Artist X", "Blue Hour"}},
        {"placeholder album", "", "Ann", "Unknown Album", 0.9, {"Song", "Ann", "Album Y"}},
        {"lower-case album stays", "", "Ann", "unknown album", 0.9, {"Song", "Ann", "unknown album"}},
        {"a title that only starts so", "Unknown Song", "Ann", "Blue Hour", 0.99, {}},
    };
    makeService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cover rules out the other reason to take the album, which leaves only the names.
        MacTrack t = track(1, c.album, c.title, c.artist, true);
        setTracks({t});
        identifier->outcomes[t.bookmark] = matched(c.score);
        // One service serves all the cases, so earlier requests must not count in the check below.
        identifier->asked.clear();
        launch();
        ASSERT_TRUE(settle());
        const MacTrack *now = find(t.libraryID);
        ASSERT_TRUE(now);
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(now->metadataOverride);
            continue;
        }
        ASSERT_TRUE(now->metadataOverride);
        EXPECT_EQ(
            (QStringList {now->metadataOverride->title, now->metadataOverride->artist, now->metadataOverride->album}),
            c.stored);
        EXPECT_EQ(now->metadataOverride->recordingID, QStringLiteral("rec-Song"));
        EXPECT_EQ(identifier->asked, QList<QByteArray> {t.bookmark});
    }
}

// A cover lookup that finds nothing is asked once more 2 s later; an
// identified album of "Unknown Artist" is searched with the identified
// artist and its cover stored under the album's key.
TEST_F(MacAutoEnrichServiceTest, CoversAreLookedUpTwiceAndWithTheIdentifiedArtist)
{
    makeService();
    MacTrack second = track(2, QStringLiteral("Blue Hour"), QStringLiteral("Two"), QStringLiteral("Bob"), false);
    // The shared album artist puts both tracks in Ann's album, which gives one search by Ann with
    // both track artists listed.
    second.descriptor.albumArtist = QStringLiteral("Ann");
    setTracks({track(1, QStringLiteral("Blue Hour"), QStringLiteral("One"), QStringLiteral("Ann"), false), second});
    launch();
    ASSERT_TRUE(settle());
    // The first lookup and its one repeat; there is no third.
    ASSERT_EQ(covers.asks.size(), 2);
    EXPECT_DOUBLE_EQ(covers.asks[1].at - covers.asks[0].at, 2.0);
    EXPECT_EQ(covers.asks[0].artist, QStringLiteral("Ann"));
    EXPECT_EQ(covers.asks[0].trackArtists, (QStringList {"Ann", "Bob"}));
    EXPECT_FALSE(library->albums().first().artworkData());

    // Untagged tracks of one album, each identified: the last stored
    // suggestion's artist searches.
    covers.asks.clear();
    MacTrack a
        = track(1, QStringLiteral("Unknown Album"), QStringLiteral("a"), QStringLiteral("Unknown Artist"), false);
    MacTrack b
        = track(2, QStringLiteral("Unknown Album"), QStringLiteral("b"), QStringLiteral("Unknown Artist"), false);
    setTracks({a, b});
    // Both suggestions name "Album Y", the default of matched(), but different artists, so the
    // search shows which one is used: that of b, the later track.
    identifier->outcomes[a.bookmark] = matched(0.9, QStringLiteral("S1"), QStringLiteral("Artist W"));
    identifier->outcomes[b.bookmark] = matched(0.9, QStringLiteral("S2"), QStringLiteral("Artist X"));
    const QByteArray cover = test::solidImage(QSize(300, 300), Qt::blue, "JPEG");
    covers.covers[QStringLiteral("Album Y")] = cover;
    launch();
    ASSERT_TRUE(settle());
    // The cover came at the first lookup, so there is no repeat, and the two tracks of one album
    // share one search.
    ASSERT_EQ(covers.asks.size(), 1);
    EXPECT_EQ(covers.asks[0].artist, QStringLiteral("Artist X"));
    EXPECT_EQ(covers.asks[0].album, QStringLiteral("Album Y"));
    EXPECT_EQ(covers.asks[0].trackArtists, (QStringList {"Artist W", "Artist X"}));
    EXPECT_EQ(find(a.libraryID)->artworkData, cover);
    EXPECT_EQ(find(b.libraryID)->artworkData, cover);

    // Unidentified: an "Unknown Artist" album is never searched.
    covers.asks.clear();
    MacTrack c = track(3, QStringLiteral("Some Album"), QStringLiteral("c"), QStringLiteral("Unknown Artist"), false);
    setTracks({c});
    launch();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(covers.asks.isEmpty());
}

// Albums that never complete do not hold later ones back: the next run
// takes the 50 not yet tried before any of the first 200.
TEST_F(MacAutoEnrichServiceTest, AlbumsNeverCompletedDoNotStarveTheRest)
{
    QList<MacTrack> tracks;
    // The number is padded to three digits (7 gives "Album 007"), so order by title and order by
    // number are the same.
    for (int i = 0; i < 250; ++i)
        tracks.append(track(i, QStringLiteral("Album %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("T"),
            QStringLiteral("Ann"), false));
    setTracks(tracks);
    QStringList taken;
    // The step leaves the album without a cover, so it qualifies again in the next run.
    makeService([&](MacAlbum album) -> QCoro::Task<> {
        taken.append(album.title);
        co_return;
    });
    launch();
    ASSERT_TRUE(settle());
    // All 250 albums qualify, but the run stops at 200.
    EXPECT_EQ(service->status(), QStringLiteral("Checked 200 albums for missing artwork and metadata."));
    ASSERT_EQ(taken.size(), 200);
    EXPECT_EQ(taken.first(), QStringLiteral("Album 000"));
    EXPECT_EQ(taken.last(), QStringLiteral("Album 199"));

    taken.clear();
    launch();
    ASSERT_TRUE(settle());
    // The second run has 50 untried albums and fills its other 150 places with ones already tried,
    // from the start of the order: index 49 is "Album 249", index 50 is "Album 000".
    ASSERT_EQ(taken.size(), 200);
    EXPECT_EQ(taken.first(), QStringLiteral("Album 200"));
    EXPECT_EQ(taken[49], QStringLiteral("Album 249"));
    EXPECT_EQ(taken[50], QStringLiteral("Album 000"));
}

// While an identification waits, the library goes on: an import saves, and
// removing the album's tracks ends that album quietly.
TEST_F(MacAutoEnrichServiceTest, TheLibraryGoesOnWhileALookupWaits)
{
    MacTrack t = track(1, QStringLiteral("Blue Hour"), QStringLiteral("Unknown"), QStringLiteral("Ann"), true);
    setTracks({t});
    makeService();
    // The score is high enough to be stored, so it is the removal of the track that has to keep it
    // from being written.
    identifier->outcomes[t.bookmark] = matched(0.95);
    identifier->held = true;
    launch();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !identifier->asked.isEmpty(); }));
    EXPECT_EQ(service->status(), QStringLiteral("Checking Blue Hour…"));

    bool imported = false;
    library->importFiles({sineFile(QStringLiteral("imported.flac"))}, false, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 15000));
    EXPECT_EQ(library->tracks().size(), 2);
    // A second store reads the same folder from disk, which shows that the import was saved and
    // not just added in memory.
    EXPECT_EQ(MacLibraryStore(home.filePath(QStringLiteral("library"))).load().records.size(), 2);
    EXPECT_EQ(service->status(), QStringLiteral("Checking Blue Hour…"));

    // The track goes while its answer is still outstanding. The answer, let through below, then
    // has no track to go to.
    library->removeTracks({t.libraryID});
    EXPECT_FALSE(find(t.libraryID));
    identifier->held = false;
    ASSERT_TRUE(settle());
    // The album counts as checked although nothing was stored. The imported file is not in the
    // count, since it came after the run had begun.
    EXPECT_EQ(service->status(), QStringLiteral("Checked 1 album for missing artwork and metadata."));
    ASSERT_EQ(library->tracks().size(), 1);
    // What is left is the imported track, and the match for the removed one must not land on it.
    EXPECT_FALSE(library->tracks().first().metadataOverride);
}

// The whole road with the real clients: an untagged file is identified at the
// AcoustID fake, keeps its file-name title, gets the artist and album, and a
// cover that the iTunes fake gives for the identified artist and album.
TEST_F(MacAutoEnrichServiceTest, AnUntaggedFileIsIdentifiedAndGetsACover)
{
    test::FakeHttpServer server;
    test::FakeCatalogue catalogue;
    // The key is the search term, so this album is found only if the search uses the identified
    // artist and album.
    catalogue.albumsByTerm[QStringLiteral("Artist X Album Y")]
        = {{QStringLiteral("Album Y"), QStringLiteral("Artist X"), std::nullopt, QStringLiteral("y")}};
    catalogue.imageBody = test::solidImage(QSize(600, 600), Qt::darkGreen, "JPEG");
    // One server plays both services: /v2/lookup is answered as AcoustID with a score of 0.9,
    // above the 0.85 needed, and any other path goes to the catalogue.
    server.setHandler([&](const test::RecordedRequest &request) {
        return request.path == "/v2/lookup" ? test::FakeHttpResponse::json(R"({"status":"ok","results":[
        {"score":0.9,"id":"r","recordings":[{"id":"rec-1","title":"Song","artists":[{"name":"Artist X"}],
         "releasegroups":[{"title":"Album Y"}]}]}]})")
                                            : catalogue.answer(request);
    });

    NetworkSession session(online, clock);
    const OnlineEndpoints endpoints = test::endpointsAt(server.baseUrl());
    MusicBrainzRequestGate gate(session);
    ArtworkService::Client client(session, endpoints, gate);
    ArtworkService::Service artwork(client);
    AcoustID acoustID(session, {server.baseUrl(), QStringLiteral("key"), std::chrono::milliseconds(60000)});
    MacAutoEnrichService::Dependencies dependencies;
    // The real cover service and identifier take the place of the scripted ones, so makeService()
    // is not used and the fixture's identifier stays null.
    dependencies.artwork = &artwork;
    dependencies.identifier = std::make_unique<AcoustIDTrackIdentifier>(acoustID);
    dependencies.clock = &clock;
    service = std::make_unique<MacAutoEnrichService>(*library, online, std::move(dependencies));

    bool imported = false;
    library->importFiles({sineFile(QStringLiteral("untagged song.flac"))}, false, [&] { imported = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return imported; }, 15000));
    ASSERT_EQ(library->tracks().size(), 1);
    const MacTrack before = library->tracks().first();
    // The placeholder artist is what makes the track incomplete; its title, taken from the file
    // name, counts as a real one.
    ASSERT_EQ(before.descriptor.artist, QStringLiteral("Unknown Artist"));

    launch();
    ASSERT_TRUE(settle());
    EXPECT_EQ(service->status(), QStringLiteral("Checked 1 album for missing artwork and metadata."));
    const MacTrack after = library->tracks().first();
    ASSERT_TRUE(after.metadataOverride);
    // The answer offers "Song", but a title that is no placeholder is kept.
    EXPECT_EQ(after.metadataOverride->title, before.descriptor.title);
    EXPECT_EQ(after.metadataOverride->artist, QStringLiteral("Artist X"));
    EXPECT_EQ(after.metadataOverride->album, QStringLiteral("Album Y"));
    EXPECT_EQ(after.artworkData, catalogue.imageBody);
    // The requests show which term was searched, and the whole list is printed if the expected one
    // is not among them.
    const QStringList asked = test::describeRequests(server.requests());
    EXPECT_TRUE(asked.contains(QStringLiteral("albums Artist X Album Y")))
        << asked.join(QLatin1Char('\n')).toStdString();
}
