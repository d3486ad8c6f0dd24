#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/fixture_library.h"
#include "tests/support/recording_services.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/library/artwork_lookup_setting.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QTemporaryDir>
#include <QTest>

using namespace velmo;

namespace {

using test::FixtureAlbum;

// Titles are derived from the album, as in "Harbour part 1" and "Harbour part 2". The artist, the
// year 2001 and the default of two tracks are what the artwork tests later expect in lookups and
// in counts of saved covers.
FixtureAlbum album(const QString &title, const QString &artist, bool withCover, int tracks = 2)
{
    FixtureAlbum made {title, artist, 2001, withCover ? QStringLiteral("0x203040:0xd0c0b0") : QString(), {}};
    for (int i = 1; i <= tracks; ++i)
        made.trackTitles << QStringLiteral("%1 part %2").arg(title).arg(i);
    return made;
}

// Runs the event loop while it waits, so asynchronous work goes on. It returns false after a
// minute instead of failing, so callers assert the result.
bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 60000);
}

class StartupWorkTest : public test::TempHomeTest {
protected:
    // Writes through a UserDefaults object of its own and synchronizes it, so the value is in the
    // file before a container built afterwards reads it.
    static void setDefault(const QString &key, const QVariant &value)
    {
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.set(key, value);
        ASSERT_TRUE(defaults.synchronize());
    }

    // The statuses a library's artwork search writes, in order.
    static QStringList statusesOf(MacLibrary &library, const std::function<void()> &run)
    {
        QStringList statuses;
        // The signal carries no text here, so the status is read at each emission. The lambda
        // refers to the local list, which is why the connection is cut before the list is
        // returned.
        const QMetaObject::Connection noting = QObject::connect(
            &library, &MacLibrary::artworkStatusChanged, &library, [&] { statuses << library.artworkStatus(); });
        run();
        QObject::disconnect(noting);
        return statuses;
    }

    // The albums' files, each album in a folder of its own in the home, so
    // that no picture beside them becomes their cover.
    QStringList albumFiles(const QList<FixtureAlbum> &albums)
    {
        QStringList copies;
        for (const FixtureAlbum &each : albums) {
            // The counter goes on across calls, so two calls with the same album title still get
            // different folders, such as music/1/Harbour and music/4/Harbour.
            const QDir folder(home.filePath(QStringLiteral("music/%1/%2").arg(++m_folders).arg(each.title)));
            folder.mkpath(QStringLiteral("."));
            for (const QString &file : test::makeFixtureFiles({each})) {
                // The number of copies so far leads each file name, which keeps the names distinct
                // and numbers them in album and track order within one call.
                const QString copy
                    = folder.filePath(QStringLiteral("%1 %2").arg(copies.size()).arg(QFileInfo(file).fileName()));
                EXPECT_TRUE(QFile::copy(file, copy));
                copies << copy;
            }
        }
        return copies;
    }

    // The import reports its end through the callback, so this waits for it. False means that the
    // callback did not come within waitUntil()'s limit.
    bool importAlbums(MacLibrary &library, const QList<FixtureAlbum> &albums)
    {
        bool imported = false;
        library.importFiles(albumFiles(albums), false, [&] { imported = true; });
        return waitUntil([&] { return imported; });
    }

    // A library of its own, in a folder of its own.
    std::unique_ptr<MacLibrary> makeLibrary(const QString &name)
    {
        return std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(home.filePath(name)));
    }

private:
    int m_folders = 0;
};

// Passes never overlap: asking during one gives exactly one more, over the
// tracks as they are when the first ends.
TEST_F(StartupWorkTest, AnalysisAskedDuringAPassRunsOnceMoreOverTheNewTracks)
{
    ASSERT_TRUE(
        MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1), test::makeTrack(2)}));
    test::RecordingServices recording;
    // Must be set before the container is built: the saved tracks make it start a pass at once,
    // and that pass has to stop at the gate.
    recording.holdSonicPasses = true;
    MacAppServices services(recording.factories());
    ASSERT_TRUE(waitUntil([&] { return recording.sonic->passes.size() == 1; }));
    EXPECT_TRUE(services.isRunningLocalAnalysis());

    // Three requests during one pass are remembered as a single flag, so they lead to one rerun
    // and not to three.
    services.library().setTracks({test::makeTrack(1), test::makeTrack(2), test::makeTrack(3)});
    for (int i = 0; i < 3; ++i)
        services.scheduleLocalAnalysis();
    QTest::qWait(50);
    EXPECT_EQ(recording.sonic->passes.size(), 1);
    EXPECT_TRUE(services.localAnalysisNeedsRerun());

    // The tracks change again after the requests. The second pass getting 4 tracks, not 3, shows
    // that it reads the library when it starts and not when it was asked for.
    services.library().setTracks({test::makeTrack(1), test::makeTrack(2), test::makeTrack(3), test::makeTrack(4)});
    // This lets one pass through. The next is held at the gate again, so it can be seen running
    // below before the second open().
    recording.sonic->gate.open();
    ASSERT_TRUE(waitUntil([&] { return recording.sonic->passes.size() == 2; }));
    EXPECT_EQ(recording.sonic->passes[0].size(), 2);
    EXPECT_EQ(recording.sonic->passes[1].size(), 4);
    EXPECT_TRUE(services.isRunningLocalAnalysis());
    recording.sonic->gate.open();
    ASSERT_TRUE(waitUntil([&] { return !services.isRunningLocalAnalysis(); }));
    // Leaves time for an unwanted third pass before the final counts are taken.
    QTest::qWait(50);
    EXPECT_EQ(recording.sonic->passes.size(), 2);
    // Tempo is backfilled once for each of the two passes, not once for each request.
    EXPECT_EQ(recording.journal.count("sonic.backfillTempo"), 2);
    EXPECT_FALSE(services.isRunningLocalAnalysis());
    EXPECT_FALSE(services.localAnalysisNeedsRerun());
}

// An empty library starts no pass; an import that adds tracks starts one
// over them, and asks enrichment for a run.
TEST_F(StartupWorkTest, AnalysisStartsWhenAnImportAddsTracks)
{
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    // The launch gets time to start something before the test concludes that it started nothing.
    QTest::qWait(50);
    EXPECT_TRUE(recording.sonic->passes.isEmpty());
    EXPECT_FALSE(services.isRunningLocalAnalysis());

    ASSERT_TRUE(test::importFixtureLibrary(services.library(), {album("Tide Tables", "Shoreline", true, 3)}));
    ASSERT_TRUE(waitUntil([&] { return !services.isRunningLocalAnalysis(); }));
    ASSERT_EQ(recording.sonic->passes.size(), 1);
    EXPECT_EQ(recording.sonic->passes[0].size(), 3);
    // The journal was not cleared, so this is the total since the container was built, not the
    // number of runs the import asked for.
    EXPECT_EQ(recording.journal.count("autoEnrich.start"), 2);
}

// The artwork search's statuses and progress over libraries of generated
// files, with covers answered by title.
TEST_F(StartupWorkTest, ArtworkSearchReportsWhatItDid)
{
    const QByteArray cover = test::solidImage(QSize(300, 300), Qt::darkCyan);
    // A picture that decodes but measures 10 by 10 pixels. The search must refuse it, so an album
    // answered with it counts as not found.
    const QByteArray tooSmall = test::solidImage(QSize(10, 10), Qt::red);
    struct Case {
        const char *name;
        QList<FixtureAlbum> albums;
        QHash<QString, QByteArray> covers;
        QStringList statuses;
        QStringList lookedUp;
        QStringList gotCovers;
    };
    // Of these five albums two can be looked up. "Unknown album" and "UNKNOWN ARTIST" are passed
    // over whatever their letter case, and Tinted already has a cover, which leaves Harbour and
    // Inland.
    const QList<FixtureAlbum> twoWithout {album("Harbour", "Gulls", false), album("Unknown album", "Gulls", false),
        album("Lanterns", "UNKNOWN ARTIST", false), album("Inland", "Gulls", false), album("Tinted", "Gulls", true)};
    // Without an eligible album there is a single closing status and no lookup. Otherwise the
    // statuses are an opening line, one line for each album looked up and a result, which says "1
    // album" but "2 albums".
    const Case cases[] = {
        {"every album has a cover", {album("Harbour", "Gulls", true), album("Inland", "Gulls", true)}, {},
            {"Every album already has artwork."}, {}, {"Harbour", "Inland"}},
        {"only unnamed albums lack one",
            {album("unknown album", "Gulls", false), album("Lanterns", "UNKNOWN ARTIST", false),
                album("Tinted", "Gulls", true)},
            {}, {"No named albums are eligible for automatic artwork lookup."}, {}, {"Tinted"}},
        {"one of two found", twoWithout, {{"Harbour", cover}},
            {"Finding artwork…", "Finding artwork for Harbour…", "Finding artwork for Inland…",
                "Added artwork to 1 album."},
            {"Harbour", "Inland"}, {"Harbour", "Tinted"}},
        {"both found", twoWithout, {{"Harbour", cover}, {"Inland", cover}},
            {"Finding artwork…", "Finding artwork for Harbour…", "Finding artwork for Inland…",
                "Added artwork to 2 albums."},
            {"Harbour", "Inland"}, {"Harbour", "Inland", "Tinted"}},
        {"nothing usable", twoWithout, {{"Harbour", tooSmall}},
            {"Finding artwork…", "Finding artwork for Harbour…", "Finding artwork for Inland…",
                "No confident artwork matches were found."},
            {"Harbour", "Inland"}, {"Tinted"}},
    };
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MacLibrary> library = makeLibrary(QStringLiteral("library-%1").arg(++caseNumber));
        ASSERT_TRUE(importAlbums(*library, c.albums));
        // One container serves all the cases, so the scripted answers are replaced and the noted
        // lookups cleared before each search.
        recording.artwork->covers = c.covers;
        recording.artwork->lookups.clear();
        // waitFor() runs the event loop until the search's task has finished, so all its statuses
        // are collected before the connection is cut.
        const QStringList statuses
            = statusesOf(*library, [&] { QCoro::waitFor(services.findMissingAlbumArtwork(*library)); });
        EXPECT_EQ(statuses, c.statuses);
        QStringList lookedUp;
        for (const test::ScriptedArtwork::Lookup &lookup : std::as_const(recording.artwork->lookups)) {
            lookedUp << lookup.album;
            EXPECT_EQ(lookup.artist, "Gulls");
            EXPECT_EQ(lookup.year, 2001);
            EXPECT_EQ(lookup.trackArtists, QStringList({"Gulls", "Gulls"}));
        }
        EXPECT_EQ(lookedUp, c.lookedUp);
        QStringList withCovers;
        for (const MacAlbum &each : library->albums()) {
            if (each.artworkData())
                withCovers << each.title;
        }
        // The expected titles are in alphabetical order, so the comparison does not depend on the
        // order in which the library lists its albums.
        withCovers.sort();
        EXPECT_EQ(withCovers, c.gotCovers);
        EXPECT_FALSE(library->isFindingArtwork());
        // The total counts the albums looked up, not the covers found: it is 2 even when nothing
        // usable comes back, and the completed count still reaches it.
        EXPECT_EQ(library->artworkTotal(), c.lookedUp.isEmpty() ? 0 : 2);
        EXPECT_EQ(library->artworkCompleted(), library->artworkTotal());
        // What was added is saved.
        const QList<MacTrack> saved = library->store().load().records;
        // Covers are stored per track and each album has two. With Harbour and Tinted covered, 4
        // saved tracks must carry artwork.
        EXPECT_EQ(std::count_if(saved.cbegin(), saved.cend(), [](const MacTrack &t) { return bool(t.artworkData); }),
            2 * c.gotCovers.size());
    }
}

// An album whose tiles show a letter, because its cover does not decode or
// its side file is gone, still lacks artwork.
TEST_F(StartupWorkTest, ArtworkSearchCountsLetterPlaceholdersAsMissing)
{
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    std::unique_ptr<MacLibrary> library = makeLibrary(QStringLiteral("library"));
    ASSERT_TRUE(importAlbums(*library, {album("Harbour", "Gulls", true), album("Inland", "Gulls", true)}));
    QList<MacTrack> tracks = library->tracks();
    // Inland's tracks keep artwork data that is present but is no image, so a search that merely
    // asked whether there is data would skip the album.
    for (MacTrack &track : tracks) {
        if (track.descriptor.album == QStringLiteral("Inland"))
            track.artworkData = ArtworkData(QByteArray("not an image at all"));
    }
    library->setTracks(tracks);

    const QStringList statuses
        = statusesOf(*library, [&] { QCoro::waitFor(services.findMissingAlbumArtwork(*library)); });
    EXPECT_EQ(statuses,
        (QStringList {"Finding artwork…", "Finding artwork for Inland…", "No confident artwork matches were found."}));
    // No covers are scripted, so nothing is found; what counts is that Inland was looked up and
    // Harbour, whose cover decodes, was not.
    ASSERT_EQ(recording.artwork->lookups.size(), 1);
    EXPECT_EQ(recording.artwork->lookups.first().album, "Inland");
}

// A protected index stops the search before it starts; a cancelled search
// keeps and saves the covers it found before.
TEST_F(StartupWorkTest, ArtworkSearchStopsForAProtectedIndexAndSavesWhenCancelled)
{
    test::RecordingServices recording;
    MacAppServices services(recording.factories());
    const QByteArray cover = test::solidImage(QSize(300, 300), Qt::darkCyan);

    std::unique_ptr<MacLibrary> library = makeLibrary(QStringLiteral("cancelled"));
    ASSERT_TRUE(importAlbums(
        *library, {album("Harbour", "Gulls", false), album("Inland", "Gulls", false), album("Ridge", "Gulls", false)}));
    recording.artwork->covers = {{"Harbour", cover}, {"Inland", cover}, {"Ridge", cover}};
    // The cancellation falls on the first of three lookups. Harbour's cover is still applied,
    // while Inland and Ridge are never looked up although covers are ready for them.
    recording.artwork->cancelAt = QStringLiteral("Harbour");
    const QStringList statuses = statusesOf(*library,
        [&] { QCoro::waitFor(services.findMissingAlbumArtwork(*library, recording.artwork->cancel.token())); });
    // The cancelled status does not end the list: the result for what had been found follows it.
    EXPECT_EQ(statuses,
        QStringList({"Finding artwork…", "Finding artwork for Harbour…", "Artwork search cancelled.",
            "Added artwork to 1 album."}));
    EXPECT_EQ(library->artworkCompleted(), 1);
    EXPECT_EQ(library->artworkTotal(), 3);
    const QList<MacTrack> saved = library->store().load().records;
    // Both tracks of Harbour, read back from the store: the cover was saved despite the
    // cancellation.
    EXPECT_EQ(std::count_if(saved.cbegin(), saved.cend(), [](const MacTrack &t) { return bool(t.artworkData); }), 2);

    const QString protectedFolder = home.filePath(QStringLiteral("protected"));
    ASSERT_TRUE(MacLibraryStore(protectedFolder).save({test::makeTrack(1)}));
    // The index is cut off in the middle of its JSON, and the backup is removed next so that the
    // library cannot recover from it. Both are needed for a library that refuses writing.
    test::writeFile(MacLibraryStore(protectedFolder).indexPath(), "{\"schemaVersion\": 3, \"rec");
    QFile::remove(MacLibraryStore(protectedFolder).backupPath());
    MacLibrary damaged(std::make_shared<MacLibraryStore>(protectedFolder));
    ASSERT_FALSE(damaged.libraryIsWritable());
    recording.artwork->lookups.clear();
    QCoro::waitFor(services.findMissingAlbumArtwork(damaged));
    // The refusal is reported as the library's status, and no lookup is spent on covers that could
    // not be saved.
    EXPECT_EQ(damaged.artworkStatus(), "Resolve the protected library-index error before saving artwork.");
    EXPECT_TRUE(recording.artwork->lookups.isEmpty());
}

// The one-time search runs at launch only while it is due, allowed and has
// a lookup to use, and its marker is stored after any run, never otherwise.
TEST_F(StartupWorkTest, TheOneTimeSearchRunsOnceWhenAllowed)
{
    ASSERT_TRUE(MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1)}));
    struct Case {
        const char *name;
        bool artworkService;
        bool online;
        bool lookup;
        bool done;
        // Lookups at launch, and after online features are turned on.
        int atLaunch;
        // A running total since launch, not an increase: "allowed" has 1 and 1 because the switch
        // adds no lookup, "online features off" has 0 and 1.
        int afterOnline;
    };
    const Case cases[] = {
        {"no artwork service", false, true, true, false, 0, 0},
        {"artwork lookup off", true, true, false, false, 0, 0},
        {"allowed", true, true, true, false, 1, 1},
        {"already done", true, true, true, true, 0, 0},
        {"online features off", true, false, true, false, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setDefault(OnlineFeatures::kEnabledKey, c.online);
        setDefault(kArtworkLookupEnabledKey, c.lookup);
        {
            // The cases share one home, so a marker left by an earlier case is removed first. The
            // inner scope closes this object before the container opens the same settings.
            UserDefaults defaults(UserDefaults::standardFilePath());
            defaults.remove(MacAppServices::kInitialArtworkSearchCompletedKey);
            if (c.done)
                defaults.set(MacAppServices::kInitialArtworkSearchCompletedKey, true);
            ASSERT_TRUE(defaults.synchronize());
        }
        test::RecordingServices recording;
        recording.withArtworkService = c.artworkService;
        // Holding the lookup keeps the search running long enough to be observed, and shows that
        // the marker is not stored while it waits.
        recording.holdArtworkLookups = true;
        MacAppServices services(recording.factories());
        QTest::qWait(20);
        EXPECT_EQ(recording.journal.count("artwork.bestArtwork Blue Hour"), c.atLaunch);
        EXPECT_EQ(services.isRunningAutomaticArtworkSearch(), c.atLaunch == 1);
        // Turning online features on starts it when it is still due, and no
        // second one while it waits.
        services.online().setEnabled(true);
        QTest::qWait(20);
        EXPECT_EQ(recording.journal.count("artwork.bestArtwork Blue Hour"), c.afterOnline);
        // The search may have begun, but its marker is still missing unless the case set it
        // beforehand: it is stored when a search ends, not when it starts.
        EXPECT_EQ(services.defaults().contains(MacAppServices::kInitialArtworkSearchCompletedKey), c.done);
        // The case without an artwork service leaves this pointer null, so there is no gate to
        // open.
        if (recording.artwork)
            recording.artwork->gate.open();
        QTest::qWait(20);
        EXPECT_FALSE(services.isRunningAutomaticArtworkSearch());
        // The marker is now there if the case began with it or if a search has run.
        EXPECT_EQ(services.defaults().contains(MacAppServices::kInitialArtworkSearchCompletedKey),
            c.done || c.afterOnline > 0);
        // The search the user turns on leaves the marker alone.
        if (c.afterOnline > 0) {
            // The automatic search has just stored its marker, so it is removed to let the last
            // check notice a new one. The 2 lookups are that automatic one and the one asked for
            // here.
            services.defaults().remove(MacAppServices::kInitialArtworkSearchCompletedKey);
            services.startArtworkSearchAfterOptIn();
            QTest::qWait(20);
            EXPECT_EQ(recording.journal.count("artwork.bestArtwork Blue Hour"), 2);
            EXPECT_FALSE(services.defaults().contains(MacAppServices::kInitialArtworkSearchCompletedKey));
        }
    }
}

// A track imported while a lookup waits survives the failed save of the
// search's covers, and none of the search's covers stays.
TEST_F(StartupWorkTest, AFailedSaveTakesBackOnlyTheSearchsCovers)
{
    test::RecordingServices recording;
    recording.holdArtworkLookups = true;
    MacAppServices services(recording.factories());
    const QByteArray cover = test::solidImage(QSize(300, 300), Qt::darkCyan);
    std::unique_ptr<MacLibrary> library = makeLibrary(QStringLiteral("failing"));
    const FixtureAlbum harbour = album("Harbour", "Gulls", false, 3);
    // The first import leaves out the album's last track, "Harbour part 3", which is kept back to
    // arrive during the search.
    FixtureAlbum firstTwo = harbour;
    firstTwo.trackTitles.removeLast();
    ASSERT_TRUE(importAlbums(*library, {firstTwo, album("Tinted", "Gulls", true)}));
    recording.artwork->covers = {{"Harbour", cover}};

    bool ended = false;
    // The lambda is a coroutine that captures by reference, so the named lambda and the locals it
    // uses must outlive the task. It sets "ended" once the search is done, which the test can poll
    // without blocking on it.
    auto search = [&]() -> QCoro::Task<> {
        QCoro::Task<> finding = services.findMissingAlbumArtwork(*library);
        co_await finding;
        ended = true;
    };
    QCoro::Task<> running = search();
    // A QCoro task runs at once up to its first real wait, so the lookup is already noted, and
    // held at the gate, when search() returns.
    ASSERT_EQ(recording.journal.count("artwork.bestArtwork Harbour"), 1);
    // The album's third track arrives while the lookup waits.
    FixtureAlbum third = harbour;
    third.trackTitles = {harbour.trackTitles.constLast()};
    const QStringList thirdFile = albumFiles({third});
    bool imported = false;
    library->importFiles(thirdFile, false, [&] { imported = true; });
    ASSERT_TRUE(waitUntil([&] { return imported; }));
    // Two tracks of Harbour, two of Tinted and the late third of Harbour.
    ASSERT_EQ(library->tracks().size(), 5);
    // Taken after the late import, so it holds five tracks and no cover from the search. Going
    // back to the library as it was when the search began would lose the fifth.
    const QList<MacTrack> before = library->tracks();

    // The folder is closed to writing only after the import has been saved, so the save that fails
    // is the one for the search's cover. Some users, such as root, can write regardless, and the
    // test is then skipped.
    test::ScopedUnwritableFolder unwritable(library->store().directoryPath());
    if (!unwritable.active())
        GTEST_SKIP() << "the library folder stays writable here";
    recording.artwork->gate.open();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_EQ(library->artworkStatus(), "Artwork was found but couldn't be saved safely.");
    // The failed save also leaves the library closed to further writing.
    EXPECT_FALSE(library->libraryIsWritable());
    // Compares whole tracks: the late one is still there, Harbour is without a cover again and
    // Tinted keeps the one it was imported with.
    EXPECT_EQ(library->tracks(), before);
}

// The welcome album is imported at the first launch, and the marker stored
// by the import's end keeps later launches from seeding it again; a copy
// that fails leaves it to the next launch.
TEST_F(StartupWorkTest, TheWelcomeAlbumIsSeededOnce)
{
    const QStringList welcome = test::makeFixtureFiles({album("Welcome", "Velmo", true)});
    {
        // The scope ends this container before the next launch, while the temporary home stays, so
        // the launches below start from what this one left behind.
        test::RecordingServices recording;
        recording.welcomeTracks = welcome;
        recording.welcomeCopyFails = true;
        MacAppServices services(recording.factories());
        QTest::qWait(50);
        EXPECT_FALSE(services.library().isImporting());
        EXPECT_TRUE(services.library().tracks().isEmpty());
        // Without the marker the failed copy does not count as seeded, which is why the first
        // launch of the loop tries again.
        EXPECT_FALSE(services.defaults().contains(MacAppServices::kWelcomeAlbumSeededKey));
    }
    // Launch 1 seeds the album and stores the marker; launch 2 must find that marker and not even
    // ask for the welcome tracks.
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE(launch);
        test::RecordingServices recording;
        recording.welcomeTracks = welcome;
        MacAppServices services(recording.factories());
        EXPECT_EQ(recording.journal.count("welcome.tracks"), launch == 1 ? 1 : 0);
        // The import is already running when the constructor returns, so this is checked before
        // any waiting.
        EXPECT_EQ(services.library().isImporting(), launch == 1);
        ASSERT_TRUE(waitUntil([&] { return !services.library().isImporting(); }));
        EXPECT_EQ(services.defaults().boolValue(MacAppServices::kWelcomeAlbumSeededKey), true);
        // Two tracks after either launch: the second loads them from the saved library and adds
        // none.
        ASSERT_EQ(services.library().tracks().size(), 2);
        // The album is copied into the library's own folder, so the files are counted there and
        // not where the fixtures were made.
        const QString folder = QDir(services.library().store().directoryPath()).filePath("Bundled Music/Welcome");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
    }
}

} // namespace
