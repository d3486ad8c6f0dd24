// The player's transport, library changes, end of track, loading and session
// restore, over the fake engine.
#include "tests/playback/player_fixture.h"

#include <cmath>

using namespace velmo;

namespace {

// Tests that depend on what a player finds when it is made, such as a stored session, prepare that
// first and then call makePlayer() again.
class PlayerTransport : public test::PlayerTest {
protected:
    void SetUp() override { makePlayer(); }
};

} // namespace

// play() sets queue, current track and title at once but leaves the loading to a later step that
// settle() runs. The checks on either side of settle() show which state belongs to which half:
// right after play(), isPlaying() is still false.
TEST_F(PlayerTransport, PlayLoadsTheStartTrackAndPlaysOnceTheEngineHasIt)
{
    QSignalSpy playingChanged(player.get(), &DesktopPlayer::isPlayingChanged);
    const QUuid generationBefore = player->loadGeneration();
    player->play(track("B"), tracks("A B C"), QStringLiteral("Album"));
    EXPECT_EQ(queueIDs(), "A B C");
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Album"));
    EXPECT_EQ(player->duration(), 200); // the tags' length until the file is open
    EXPECT_FALSE(player->isPlaying());
    EXPECT_TRUE(engine->loads().isEmpty()); // the hand-over is a step of its own

    settle();
    EXPECT_EQ(engine->loads(), QStringList {"load B.flac at 0"});
    EXPECT_TRUE(engine->playing);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(playingChanged.count(), 1);
    EXPECT_EQ(player->duration(), 180); // the file's own length
    EXPECT_TRUE(player->ticker());
    EXPECT_EQ(player->currentURL(), filePath("B"));
    EXPECT_EQ(player->accessedURLs(), QSet<QString> {filePath("B")});
    EXPECT_NE(player->loadGeneration(), generationBefore);
    EXPECT_FALSE(player->errorMessage());
    // The session is stored as soon as playback has started. It holds the queue as library IDs,
    // from which restoreSession() finds the tracks again, and the fixture's clock makes savedAt
    // exact.
    const auto session = storedSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->queueIDs, QStringList({"A", "B", "C"}));
    EXPECT_EQ(session->currentTrackID, "B");
    EXPECT_EQ(session->queueTitle, QStringLiteral("Album"));
    EXPECT_EQ(session->savedAt, clock->now());
}

// An empty list is refused as a whole: C does not become a queue of one, the title X is not taken
// over and the engine gets no call of any kind.
TEST_F(PlayerTransport, PlayOrShufflePlayOfNothingChangesNothing)
{
    playing("A B", "A");
    const QStringList calls = engine->calls;
    player->play(track("C"), {}, QStringLiteral("X"));
    player->shufflePlay({});
    settle();
    EXPECT_EQ(queueIDs(), "A B");
    EXPECT_EQ(currentID(), "A");
    EXPECT_FALSE(player->queueTitle());
    EXPECT_EQ(engine->calls, calls);
}

// Whatever entry is drawn first, it is there once, first; the other repeats
// stay and are shuffled (here: reversed) with the rest.
TEST_F(PlayerTransport, ShufflePlayPutsTheStartTrackOnceFirst)
{
    // A and B stand in the list twice and C once, so A and B are drawn with odds of 2 in 5 each.
    const QList<MacTrack> list = tracks("A B A C B");
    QSet<QString> starts;
    for (int round = 0; round < 100; ++round) {
        player->shufflePlay(list);
        const QString start = currentID();
        starts.insert(start);
        // Builds the expected order: entries with the drawn ID are left out and the others are
        // prepended, which reverses them. If B is drawn, A A C remain, giving B C A A; if C is
        // drawn, A B A B remain, giving C B A B A.
        QStringList rest;
        for (const MacTrack &entry : list) {
            if (entry.libraryID != start)
                rest.prepend(entry.libraryID);
        }
        EXPECT_EQ(queueIDs(), (QStringList {start} + rest).join(' '));
        EXPECT_EQ(player->unshuffledQueue(), list);
        EXPECT_EQ(player->queueTitle(), QStringLiteral("Shuffle"));
        EXPECT_TRUE(player->shuffleEnabled());
    }
    // C is drawn with odds of 1 in 5: missed in all rounds with odds of about 2 in 10^10.
    EXPECT_EQ(starts, QSet<QString>({"A", "B", "C"}));
}

TEST_F(PlayerTransport, PreviousGoesBackWithinFourSecondsElseRestarts)
{
    struct Case {
        const char *ids;
        const char *start;
        DesktopRepeatMode repeat;
        double elapsed;
        const char *expectedCurrent;
        bool reloaded;
    };
    // The limit itself still goes back: at 4.0 s B gives way to A, at 4.01 s B restarts. The last
    // row is well within the limit, but no entry stands before A, so A restarts even with repeat
    // all.
    const Case cases[] = {
        {"A B C", "B", DesktopRepeatMode::off, 4.0, "A", true},
        {"A B C", "B", DesktopRepeatMode::off, 4.01, "B", false},
        {"A B C", "A", DesktopRepeatMode::all, 1.0, "A", false}, // never wraps
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsed);
        makePlayer();
        while (player->repeatMode() != c.repeat)
            player->cycleRepeatMode();
        playing(c.ids, c.start);
        player->seek(c.elapsed);
        // Drops the calls of the start and of the seek, leaving only what previous() causes.
        engine->calls.clear();
        player->previous();
        settle();
        EXPECT_EQ(currentID(), c.expectedCurrent);
        EXPECT_EQ(player->elapsed(), 0);
        if (c.reloaded) {
            EXPECT_EQ(engine->loads(), QStringList {QStringLiteral("load %1.flac at 0").arg(c.expectedCurrent)});
        } else {
            // Compares every call and not just the loads: a restart is a single seek in the open
            // file.
            EXPECT_EQ(engine->calls, QStringList {"seek 0"});
        }
    }
}

// With nothing after C the repeat mode picks the outcome: all goes round to A, one loads C again
// from 0, and off only pauses, keeping the track and its position of 50 s.
TEST_F(PlayerTransport, NextAtTheEndFollowsTheRepeatMode)
{
    struct Case {
        DesktopRepeatMode repeat;
        const char *expectedLoad; // none: paused where it was
    };
    const Case cases[] = {
        {DesktopRepeatMode::off, nullptr},
        {DesktopRepeatMode::all, "load A.flac at 0"},
        {DesktopRepeatMode::one, "load C.flac at 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toText(c.repeat).toStdString());
        makePlayer();
        while (player->repeatMode() != c.repeat)
            player->cycleRepeatMode();
        playing("A B C", "C");
        player->seek(50);
        engine->calls.clear();
        player->next();
        settle();
        if (c.expectedLoad) {
            EXPECT_EQ(engine->loads(), QStringList {c.expectedLoad});
            EXPECT_TRUE(player->isPlaying());
            EXPECT_EQ(player->elapsed(), 0);
        } else {
            EXPECT_EQ(engine->calls, QStringList {"pause"});
            EXPECT_FALSE(player->isPlaying());
            EXPECT_FALSE(player->ticker());
            EXPECT_EQ(currentID(), "C");
            EXPECT_EQ(player->elapsed(), 50);
            EXPECT_EQ(storedSession()->elapsed, 50);
        }
    }
}

TEST_F(PlayerTransport, TogglePausesAndResumes)
{
    playing("A B", "A");
    player->togglePlayPause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(engine->playing);
    EXPECT_FALSE(player->ticker());
    player->togglePlayPause();
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(engine->playing);
    EXPECT_TRUE(player->ticker());
    EXPECT_EQ(engine->loads().size(), 1);
}

// The loaded file and its position stay, so that Play tries again.
TEST_F(PlayerTransport, AFailedResumeSaysWhy)
{
    // With an empty outputError the engine fails without giving a reason, and the player falls
    // back on its own general text.
    struct Case {
        QString outputError;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Velmo could not start the audio output."),
            QStringLiteral("Velmo could not start the audio output.")},
        {QString(), QStringLiteral("Couldn’t resume audio output.")},
    };
    for (const Case &c : cases) {
        makePlayer();
        playing("A", "A");
        player->togglePlayPause();
        // Set only after the track has started and been paused, so that the resume fails and not
        // the first start.
        engine->resumeSucceeds = false;
        engine->outputErrorOnResume = c.outputError;
        player->togglePlayPause();
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->errorMessage(), c.expected);
        EXPECT_TRUE(engine->hasCurrentFile());
        EXPECT_FALSE(player->ticker());
    }
}

TEST_F(PlayerTransport, OutputRecoveryFailureWaitsForPlay)
{
    playing("A B", "A");
    player->seek(42);
    engine->onOutputRecoveryFailed();
    settle();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->ticker());
    // The position is kept as the deferred start time, which is where a cued track is loaded from
    // when Play is pressed.
    EXPECT_EQ(player->deferredStartTime(), 42);
    EXPECT_EQ(
        player->errorMessage(), QStringLiteral("Audio output changed. Press Play to retry on the selected output."));
}

TEST_F(PlayerTransport, SeekStaysWithinTheTrack)
{
    playing("A", "A");
    // The upper limit is the file's own 180 s, not the 200 s of the tags. NaN becomes 0 like -3,
    // but needs care: ordered comparisons with it are false, so a plain minimum or maximum may let
    // it through.
    const std::pair<double, double> cases[] = {{500, 180}, {std::nan(""), 0}, {-3, 0}, {12.5, 12.5}};
    for (const auto &[requested, expected] : cases) {
        player->seek(requested);
        EXPECT_EQ(player->elapsed(), expected) << requested;
        EXPECT_EQ(engine->time, expected) << requested;
    }
}

// Without a file only the cue moves; Play then starts there, and a play that
// was counted stays counted.
TEST_F(PlayerTransport, PlayOnACuedTrackStartsWhereItWasCued)
{
    MacPlaybackSession session;
    session.queueIDs = {"A", "B"};
    session.currentTrackID = "B";
    session.elapsed = 30;
    session.duration = 200;
    session.playCounted = true;
    // Saved before makePlayer(), so that the new player finds it. restoreSession() is given only
    // the library and looks up the saved IDs in it.
    persistence.saveSession(session);
    makePlayer();
    player->restoreSession(tracks("A B"));
    player->seek(75);
    EXPECT_EQ(player->deferredStartTime(), 75);
    EXPECT_EQ(player->elapsed(), 75);
    // With no file open there is nothing to seek in, so the player alone holds the new position.
    EXPECT_EQ(engine->count(QStringLiteral("seek 75")), 0);

    player->togglePlayPause();
    settle();
    EXPECT_EQ(engine->loads(), QStringList {"load B.flac at 75"});
    EXPECT_TRUE(player->isPlaying());
    EXPECT_TRUE(player->playCounted());
    // The load has used up the cue; left standing, it could move a later start as well.
    EXPECT_EQ(player->deferredStartTime(), 0);
}

TEST_F(PlayerTransport, LoadStartsAtZeroForANegativeOrUndefinedTime)
{
    for (double start : {-5.0, std::nan("")}) {
        player->loadTrack(track("A"), tracks("A"), true, start);
        EXPECT_EQ(player->elapsed(), 0);
        settle();
        EXPECT_EQ(engine->loads().last(), "load A.flac at 0");
    }
}

// Of two loads in a row only the second reaches the engine: the first one's
// hand-over sees that it is stale before it touches anything.
TEST_F(PlayerTransport, ASupersededLoadNeverReachesTheEngine)
{
    const QList<MacTrack> queue = tracks("A B");
    player->loadTrack(queue[0], queue, true, 0);
    player->loadTrack(queue[1], queue, true, 0);
    settle();
    EXPECT_EQ(engine->loads(), QStringList {"load B.flac at 0"});
    // The first hand-over does not even get as far as beginLoad, which would end whatever the
    // engine is playing.
    EXPECT_EQ(engine->count(QStringLiteral("beginLoad")), 1);
    EXPECT_EQ(currentID(), "B");
    EXPECT_TRUE(player->isPlaying());

    // The same for a stop in between, and for the library taking the track away.
    player->loadTrack(queue[0], queue, true, 0);
    // A leaves the library while its hand-over still waits. B, the survivor, is cued but not
    // started, so the load list keeps only the B from before.
    player->syncLibraryTracks(tracks("B"));
    settle();
    EXPECT_EQ(engine->loads(), QStringList {"load B.flac at 0"});
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(PlayerTransport, AMissingSourceFileIsReportedAndTheQueueKept)
{
    playing("A B C", "A");
    QFile::remove(filePath("B"));
    engine->calls.clear();
    player->next();
    settle();
    EXPECT_EQ(player->errorMessage(), QStringLiteral("Source file missing"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(queueIDs(), "A B C");
    // The engine is stopped, or A would play on while B is shown as current. No load is begun for
    // the missing file.
    EXPECT_EQ(engine->calls, QStringList {"stop"});
    EXPECT_FALSE(player->currentURL());
    EXPECT_EQ(storedSession()->currentTrackID, "B");

    // The failed track stayed current, so next() counts from B and reaches C; the load that
    // succeeds clears the error.
    player->next();
    settle();
    EXPECT_EQ(currentID(), "C");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->errorMessage());
}

// A file the engine cannot open is the file's fault, named by the title the
// user sees; an output that would not start says so instead. An output text
// that an earlier failure left standing says nothing about this load.
TEST_F(PlayerTransport, ARefusedLoadSaysWhetherTheFileOrTheOutputFailed)
{
    // outputError is raised by this load, standingError was there before it. The first takes the
    // place of the decode text; the second must not, or a bad file would be blamed on the output.
    struct Case {
        QString outputError;
        QString standingError;
        QString expected;
    };
    const QString decodeText = QStringLiteral("Edited Title uses an audio format that this computer cannot decode.");
    const Case cases[] = {
        {QString(), QString(), decodeText},
        {QStringLiteral("Velmo could not start the audio output."), QString(),
            QStringLiteral("Velmo could not start the audio output.")},
        {QString(), QStringLiteral("The audio output could not resume."), decodeText},
    };
    for (const Case &c : cases) {
        makePlayer();
        MacTrack edited = track("A");
        edited.metadataOverride = MacTrack::MetadataOverride {"Edited Title", "Someone", "Somewhere", {}, {}};
        engine->refusedFiles = {"A.flac"};
        engine->outputErrorOnLoad = c.outputError;
        engine->standingOutputError = c.standingError;
        player->play(edited, {edited}, std::nullopt);
        settle();
        EXPECT_EQ(player->errorMessage(), c.expected);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->currentURL(), filePath("A")); // resolved until the next stop
        EXPECT_TRUE(storedSession());
    }
}

TEST_F(PlayerTransport, SyncingWithAnEmptyQueueOnlyKeepsTheList)
{
    player->syncLibraryTracks(tracks("A B"));
    EXPECT_EQ(ids(player->knownLibraryTracks()), "A B");
    // Looks for the key itself: without a queue not even an empty session may be written.
    EXPECT_FALSE(defaults.contains(MacPlaybackPersistence::kSessionKey));
}

TEST_F(PlayerTransport, SyncingFollowsTheLibrary)
{
    struct Case {
        const char *name;
        const char *start;
        const char *library;
        const char *expectedQueue;
        const char *expectedCurrent;
        bool keepsPlaying;
    };
    // All rows start from the queue A B C D. If the current track goes, the next survivor is cued,
    // here C after B; if none follows, the nearest before it, here B when C and D go. In the last
    // row the queue keeps its own order, so the library D B X gives B D, and X, which was not
    // queued, is not added.
    const Case cases[] = {
        {"the playing track is removed", "B", "A C D", "A C D", "C", false},
        {"the last entries go while the last one plays", "D", "A B", "A B", "B", false},
        {"every queued track is removed", "B", "X", "", "", false},
        {"other entries go", "B", "D B X", "B D", "B", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        playing("A B C D", c.start, QStringLiteral("Album"));
        player->seek(20);
        engine->calls.clear();
        player->syncLibraryTracks(tracks(c.library));
        settle();
        EXPECT_EQ(queueIDs(), c.expectedQueue);
        EXPECT_EQ(currentID(), c.expectedCurrent);
        EXPECT_EQ(player->isPlaying(), c.keepsPlaying);
        // One stop if the playing track is lost, none if it survives: a sync must not interrupt a
        // track that is still there.
        EXPECT_EQ(engine->count("stop"), c.keepsPlaying ? 0 : 1);
        if (c.keepsPlaying) {
            EXPECT_EQ(player->elapsed(), 20);
        } else {
            EXPECT_EQ(player->elapsed(), 0);
            EXPECT_TRUE(engine->loads().isEmpty()); // cued, not started
        }
        // An emptied queue takes its title, its shuffle state and the stored session with it.
        if (QString(c.expectedQueue).isEmpty()) {
            EXPECT_FALSE(player->queueTitle());
            EXPECT_FALSE(player->shuffleEnabled());
            EXPECT_FALSE(player->unshuffledQueue());
            EXPECT_FALSE(storedSession());
        } else {
            EXPECT_EQ(storedSession()->currentTrackID, c.expectedCurrent);
        }
    }
}

// The order before shuffling loses the same tracks; shuffle stays on.
TEST_F(PlayerTransport, SyncingRebuildsTheOrderBeforeShuffling)
{
    playing("A B C D", "B");
    player->toggleShuffle();
    // The fixture's shuffle reverses: B goes first and A C D becomes D C A. The checks below build
    // on this order, so the test ends here if it differs.
    ASSERT_EQ(queueIDs(), "B D C A");
    player->syncLibraryTracks(tracks("A B D"));
    EXPECT_EQ(queueIDs(), "B D A");
    // C has to leave this list too; otherwise turning shuffle off could bring back a track that
    // the library no longer has.
    EXPECT_EQ(ids(*player->unshuffledQueue()), "A B D");
    EXPECT_TRUE(player->shuffleEnabled());
    EXPECT_EQ(storedSession()->unshuffledQueueIDs, QStringList({"A", "B", "D"}));
}

TEST_F(PlayerTransport, AnEditOfThePlayingTrackOnlyRefreshesItsTexts)
{
    playing("A B", "A");
    QList<MacTrack> library = tracks("A B");
    library[0].descriptor.title = QStringLiteral("Renamed");
    engine->calls.clear();
    player->syncLibraryTracks(library);
    EXPECT_EQ(player->currentTrack()->descriptor.title, QStringLiteral("Renamed"));
    // The track is held in the queue and as the current one, and both must be refreshed or they
    // would show different titles.
    EXPECT_EQ(player->queue()[0].descriptor.title, QStringLiteral("Renamed"));
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(engine->count("stop"), 0);
}

TEST_F(PlayerTransport, TheEndOfATrackMovesOnOrStops)
{
    // Ran out: the next entry is loaded.
    playing("A B", "A");
    // The argument says whether the engine went on to a prepared file by itself. With false it has
    // run dry, and the player has to load the next entry.
    engine->finishTrack(false);
    settle();
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(engine->loads().last(), "load B.flac at 0");
    EXPECT_TRUE(player->isPlaying());

    // The end of the queue: the last track stays, at its start.
    player->seek(90);
    engine->finishTrack(false);
    settle();
    EXPECT_EQ(currentID(), "B");
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->ticker());
    EXPECT_EQ(player->elapsed(), 0);
    EXPECT_EQ(player->deferredStartTime(), 0);
    // Still only the loads of A and B from above: at the end of the queue B is cued, not loaded
    // again.
    EXPECT_EQ(engine->loads().size(), 2);
}

TEST_F(PlayerTransport, AHandOverTakesThePreparedFile)
{
    playing("A B", "A");
    const QUuid generation = player->loadGeneration();
    engine->calls.clear();
    // The engine has moved on to B by itself, so only the player's own state has to follow:
    // current track, position, length, play count and stored session.
    engine->finishTrack(true);
    settle();
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(player->elapsed(), 0);
    EXPECT_EQ(player->duration(), 180);
    EXPECT_FALSE(player->playCounted());
    // No load ran, so the generation stays, whereas play() brings a new one.
    EXPECT_EQ(player->loadGeneration(), generation);
    EXPECT_TRUE(engine->calls.isEmpty()); // the engine already plays it
    EXPECT_EQ(storedSession()->currentTrackID, "B");
}

// An end reported for a load that has since been replaced does nothing.
TEST_F(PlayerTransport, ALateEndOfAnOldLoadIsIgnored)
{
    playing("A B C", "A");
    engine->onTrackFinished(false); // raised, not yet handled
    player->play(track("C"), tracks("A B C"), std::nullopt);
    settle();
    EXPECT_EQ(currentID(), "C");
    // An end wrongly taken as current would have moved the player from A to B; only the two wanted
    // loads are listed.
    EXPECT_EQ(engine->loads(), QStringList({"load A.flac at 0", "load C.flac at 0"}));
}

TEST_F(PlayerTransport, RestoringFindsTheTrackAndThePosition)
{
    struct Case {
        const char *name;
        const char *library;
        const char *current;
        double elapsed;
        const char *expectedQueue;
        const char *expectedCurrent;
        double expectedPosition;
    };
    // A missing current track is replaced as in a sync, and its position passes to the
    // replacement. The distance to the end is taken from the tags' 200 s: 198.5 leaves 1.5 s and
    // restarts, 197 leaves 3 s and stays. Against the saved 150, 197 would already lie past the
    // end.
    const Case cases[] = {
        {"as saved", "A B C D", "B", 30, "A B C D", "B", 30},
        {"current removed: the next survivor", "A C D", "B", 30, "A C D", "C", 30},
        {"nothing follows: the nearest before", "A B", "C", 30, "A B", "B", 30},
        {"1.5 s before the end restarts", "A B C D", "B", 198.5, "A B C D", "B", 0},
        {"3 s before the end stays", "A B C D", "B", 197, "A B C D", "B", 197},
        {"negative", "A B C D", "B", -4, "A B C D", "B", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MacPlaybackSession session;
        session.queueIDs = {"A", "B", "C", "D"};
        session.currentTrackID = c.current;
        session.elapsed = c.elapsed;
        session.duration = 150; // shorter than the tags: the longer one counts
        session.queueTitle = QStringLiteral("Album");
        session.playCounted = true;
        persistence.saveSession(session);
        makePlayer();
        // Moves the clock on after saving, so that savedAt below can only come from the restore.
        clock->advance(60);
        player->restoreSession(tracks(c.library));
        EXPECT_EQ(queueIDs(), c.expectedQueue);
        EXPECT_EQ(currentID(), c.expectedCurrent);
        EXPECT_EQ(player->elapsed(), c.expectedPosition);
        EXPECT_EQ(player->deferredStartTime(), c.expectedPosition);
        EXPECT_EQ(player->duration(), 200);
        EXPECT_TRUE(player->playCounted());
        EXPECT_EQ(player->queueTitle(), QStringLiteral("Album"));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(player->pendingSession());
        EXPECT_TRUE(engine->calls.filter("load").isEmpty());
        EXPECT_EQ(storedSession()->savedAt, clock->now()); // written back
    }
}

TEST_F(PlayerTransport, RestoringWithoutTracksDeletesTheSession)
{
    MacPlaybackSession session;
    session.queueIDs = {"A", "B"};
    session.currentTrackID = "A";
    for (const char *library : {"", "X Y"}) {
        // Saved again in each round, as the round before has deleted it.
        persistence.saveSession(session);
        makePlayer();
        player->restoreSession(tracks(library));
        EXPECT_TRUE(player->queue().isEmpty());
        EXPECT_FALSE(player->currentTrack());
        EXPECT_FALSE(storedSession()) << library;
    }
}

TEST_F(PlayerTransport, RestoringAShuffledSession)
{
    MacPlaybackSession session;
    session.queueIDs = {"C", "A", "B"};
    session.currentTrackID = "C";
    session.shuffleEnabled = true;
    session.unshuffledQueueIDs = QStringList {"A", "B", "C"};
    // The second library lacks B. The restore then gives up shuffle and the order before it,
    // unlike a sync, which shortens that order and keeps shuffle on.
    for (const char *library : {"A B C", "A C"}) {
        SCOPED_TRACE(library);
        persistence.saveSession(session);
        makePlayer();
        player->restoreSession(tracks(library));
        const bool whole = QString(library) == "A B C";
        EXPECT_EQ(player->shuffleEnabled(), whole);
        EXPECT_EQ(player->unshuffledQueue().has_value(), whole);
        if (whole) {
            EXPECT_EQ(ids(*player->unshuffledQueue()), "A B C");
        }
    }
}

TEST_F(PlayerTransport, RestoringOnlyTakesTheSessionOnce)
{
    MacPlaybackSession session;
    session.queueIDs = {"A"};
    session.currentTrackID = "A";
    persistence.saveSession(session);
    makePlayer();
    // A queue exists before the restore is asked for, so the B that is playing must not give way
    // to the saved A.
    playing("B", "B");
    player->restoreSession(tracks("A B")); // a queue already exists
    EXPECT_EQ(currentID(), "B");
    // restoreSession() turned back without using up the saved session.
    EXPECT_TRUE(player->pendingSession());
}
