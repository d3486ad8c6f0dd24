// The progress ticker over the fake engine: the position, play counting and
// the listening history, the periodic session save, the scrobbler's feed and
// the hand-over to the next track, driven with explicit times.
#include "tests/playback/player_fixture.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <vector>

using namespace velmo;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records what the player feeds it: "start ID online", "tick ID SECONDS".
class RecordingScrobbler final : public LastFMFeed {
public:
    void trackStarted(const Track &track, bool online) override
    {
        calls << QStringLiteral("start %1 %2").arg(track.stableID, online ? "online" : "offline");
    }
    void tick(const Track &track, bool online, double duration) override
    {
        calls << QStringLiteral("tick %1 %2 %3").arg(track.stableID, online ? "online" : "offline").arg(duration);
    }
    QStringList calls;
};

class PlayerTicker : public test::PlayerTest {
protected:
    void SetUp() override { makePlayer(); }

    // Lets the ticker fire once with the engine at `time`.
    void tickAt(double time)
    {
        engine->time = time;
        clock->advance(DesktopPlayer::kTickInterval);
        settle();
    }
    // The crossfades and gapless preparations asked of the engine.
    QStringList handOvers() const
    {
        return engine->calls.filter(QRegularExpression(QStringLiteral("^(crossfade \\w+\\.flac|prepareGapless)")));
    }
};

} // namespace

// Each row is one play: the times the engine reports in order, and whether
// that report counted the play.
TEST_F(PlayerTicker, APlayCountsOnceAtHalfOrThirtySeconds)
{
    struct Case {
        const char *name;
        double fileDuration;
        std::vector<std::pair<double, bool>> steps;
    };
    const Case cases[] = {
        {"40 s track at 20 s", 40, {{19.9, false}, {20, true}, {20.3, false}, {39.9, false}}},
        {"10-minute track at 30 s", 600, {{29.7, false}, {30, true}, {300, false}}},
        {"seeking back does not count again", 600, {{31, true}, {3, false}, {30.3, false}}},
        {"a time that is not a number changes nothing", 40, {{kNaN, false}, {25, true}}},
        {"a track without a length", 0, {{20, false}, {400, false}}},
        {"a length that is not a number", kNaN, {{20, false}, {400, false}}},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        engine->fileDuration = c.fileDuration;
        const double tagSeconds = std::isfinite(c.fileDuration) ? c.fileDuration : 0;
        const QString id = QStringLiteral("T%1").arg(row++); // a track of its own: the counts are kept
        const MacTrack played = track(id, tagSeconds);
        player->play(played, {played}, std::nullopt);
        settle();
        const qsizetype eventsBefore = player->listeningEvents().size();
        int counted = 0;
        for (const auto &[time, counts] : c.steps) {
            EXPECT_EQ(player->updateProgress(clock->now(), time, c.fileDuration), counts) << time;
            counted += counts ? 1 : 0;
            if (std::isfinite(time)) {
                EXPECT_EQ(player->elapsed(), time);
            }
        }
        EXPECT_EQ(player->playCounts().value(id), counted);
        EXPECT_EQ(player->listeningEvents().size() - eventsBefore, counted);
        EXPECT_EQ(player->playCounted(), counted > 0);
        EXPECT_EQ(persistence.load().playCounts.value(id), counted);
    }
}

// Pausing at 25 s of a 10-minute track and resuming later counts it at 30 s.
TEST_F(PlayerTicker, TheTickerCountsFromTheEnginesTimeAcrossAPause)
{
    engine->fileDuration = 600;
    playing("A", "A");
    tickAt(25);
    player->togglePlayPause();
    clock->advance(100);
    EXPECT_EQ(player->elapsed(), 25);
    player->togglePlayPause();
    tickAt(29.7);
    EXPECT_FALSE(player->playCounted());
    const Date countedAt = clock->now().addingSeconds(DesktopPlayer::kTickInterval);
    tickAt(30);
    EXPECT_TRUE(player->playCounted());
    EXPECT_EQ(player->playCounts().value("A"), 1);
    EXPECT_EQ(player->lastPlayed().value("A"), countedAt);
    EXPECT_TRUE(storedSession()->playCounted);
    tickAt(45);
    EXPECT_EQ(player->playCounts().value("A"), 1);
}

// The session is saved when the position enters another five seconds, in
// either direction, and only then.
TEST_F(PlayerTicker, TheSessionIsSavedWhenTheFiveSecondBucketChanges)
{
    engine->fileDuration = 600;
    playing("A", "A"); // saved at 0, in bucket 0
    const std::pair<double, bool> steps[] = {
        {0.3, false},
        {4.9, false},
        {5.0, true},
        {7.5, false},
        {9.99, false},
        {10.2, true},
        {2.0, true}, // back into the first bucket
        {kNaN, false},
        {4.5, false},
    };
    for (const auto &[time, saved] : steps) {
        const double before = storedSession()->elapsed;
        player->updateProgress(clock->now(), time, 600);
        EXPECT_EQ(storedSession()->elapsed, saved ? time : before) << time;
        EXPECT_EQ(player->lastSessionPersistBucket(), qint64(player->elapsed()) / 5) << time;
    }
}

TEST_F(PlayerTicker, ARestoredPlayStartsInTheBucketOfItsPosition)
{
    MacPlaybackSession session;
    session.queueIDs = {"A"};
    session.currentTrackID = "A";
    session.elapsed = 12;
    session.duration = 200;
    persistence.saveSession(session);
    makePlayer();
    engine->fileDuration = 200;
    player->restoreSession(tracks("A"));
    player->togglePlayPause();
    settle();
    EXPECT_EQ(player->lastSessionPersistBucket(), 2);
    player->updateProgress(clock->now(), 14.5, 200);
    EXPECT_EQ(storedSession()->elapsed, 12); // still the same five seconds
}

TEST_F(PlayerTicker, AListenKeepsTheTextsTheUserSees)
{
    MacTrack edited = track("A", 40);
    edited.metadataOverride = MacTrack::MetadataOverride {"My Title", "My Artist", "My Album", {}, {}};
    engine->fileDuration = 40;
    player->play(edited, {edited}, std::nullopt);
    settle();
    const Date at = clock->now().addingSeconds(1234);
    ASSERT_TRUE(player->updateProgress(at, 20, 40));

    ASSERT_EQ(player->listeningEvents().size(), 1);
    const MacListeningEvent event = player->listeningEvents().first();
    EXPECT_FALSE(event.id.isNull());
    EXPECT_EQ(event.trackID, "A");
    EXPECT_EQ(event.title, "My Title");
    EXPECT_EQ(event.artist, "My Artist");
    EXPECT_EQ(event.albumTitle, "My Album");
    EXPECT_EQ(event.durationSeconds, 40);
    EXPECT_EQ(event.playedAt, at);
    const MacPlaybackStoredState stored = persistence.load();
    EXPECT_EQ(stored.listeningEvents, player->listeningEvents());
    EXPECT_EQ(stored.playCounts, player->playCounts());
    EXPECT_EQ(stored.lastPlayed.value("A"), at);
}

TEST_F(PlayerTicker, TheNewestListensAreKept)
{
    QList<MacListeningEvent> events;
    for (int i = 0; i < MacPlaybackPersistence::kListeningEventLimit; ++i) {
        MacListeningEvent event;
        event.id = QUuid::createUuid();
        event.trackID = QStringLiteral("old");
        event.playedAt = Date::fromReference(i);
        events.append(event);
    }
    persistence.saveListening({{"old", events.size()}}, {}, events);
    makePlayer();

    const MacTrack a = track("A");
    player->recordPlay(a, clock->now());
    const QList<MacListeningEvent> &kept = player->listeningEvents();
    ASSERT_EQ(kept.size(), MacPlaybackPersistence::kListeningEventLimit);
    EXPECT_EQ(kept.first(), events[1]);
    EXPECT_EQ(kept.last().trackID, "A");
    EXPECT_EQ(player->playCounts(), PlayCountMap({{"old", events.size()}, {"A", 1}}));
}

// With the engine at 180 s of each file: nothing on the tick that leaves
// `quiet` seconds, the hand-over on the next one, `start` seconds before the
// end, and never a second attempt for the same track.
TEST_F(PlayerTicker, TheHandOverStartsOnTheFirstTickThatCallsForIt)
{
    struct Case {
        const char *name;
        bool crossfade;
        double fadeSeconds;
        bool gapless;
        bool endOfTrack;
        double quiet;
        double start;
        const char *expected; // "" for nothing
    };
    const Case cases[] = {
        {"crossfade of 6 s", true, 6, true, false, 6.3, 6.0, "crossfade B.flac from A.flac"},
        {"crossfade of 2 s acts as 3 s", true, 2, true, false, 3.3, 3.0, "crossfade B.flac from A.flac"},
        {"crossfade of 20 s acts as 12 s", true, 20, true, false, 12.3, 12.0, "crossfade B.flac from A.flac"},
        {"crossfade on, gapless off", true, 6, false, false, 6.3, 5.7, "crossfade B.flac from A.flac"},
        {"gapless under 12 s", false, 6, true, false, 12.0, 11.7, "prepareGapless B.flac"},
        {"both off", false, 6, false, false, 12.0, 0.3, ""},
        {"End of Track, crossfade", true, 6, true, true, 6.3, 0.3, ""},
        {"End of Track, gapless", false, 6, true, true, 12.3, 0.3, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        player->setCrossfadeEnabled(c.crossfade);
        player->setCrossfadeDuration(c.fadeSeconds);
        player->setGaplessEnabled(c.gapless);
        playing("A B C", "A");
        player->setSleepAtEndOfTrack(c.endOfTrack);
        engine->calls.clear();

        tickAt(180 - c.quiet);
        EXPECT_TRUE(handOvers().isEmpty());
        const QStringList expected = QString(c.expected).isEmpty() ? QStringList() : QStringList {c.expected};
        tickAt(180 - c.start);
        EXPECT_EQ(handOvers(), expected);
        tickAt(180 - c.start / 2);
        EXPECT_EQ(handOvers(), expected);
    }
}

// The player moves to the next track as the fade starts, not when it ends;
// the outgoing file keeps its access until the engine lets it go.
TEST_F(PlayerTicker, ACrossfadeMakesTheNextTrackCurrentAtOnce)
{
    RecordingScrobbler scrobbler;
    player->setLastFM(&scrobbler);
    player->setCrossfadeEnabled(true);
    engine->fileDuration = 240;
    playing("A B C", "A");
    tickAt(120); // counted
    QSignalSpy infoUpdated(player.get(), &DesktopPlayer::nowPlayingInfoUpdated);
    scrobbler.calls.clear();

    tickAt(234);
    EXPECT_EQ(currentID(), "B");
    EXPECT_EQ(player->elapsed(), 0);
    EXPECT_EQ(player->duration(), 240);
    EXPECT_FALSE(player->playCounted());
    EXPECT_FALSE(player->pendingTransitionAttempted());
    EXPECT_EQ(player->currentURL(), filePath("B"));
    EXPECT_FALSE(player->pendingURL());
    EXPECT_EQ(player->accessedURLs(), QSet<QString>({filePath("A"), filePath("B")}));
    EXPECT_EQ(storedSession()->currentTrackID, "B");
    EXPECT_EQ(storedSession()->elapsed, 0);
    EXPECT_EQ(infoUpdated.count(), 1);
    EXPECT_TRUE(scrobbler.calls.contains("start B offline"));

    engine->onOutgoingReleased(filePath("A"));
    settle();
    EXPECT_EQ(player->accessedURLs(), QSet<QString> {filePath("B")});

    // The new track counts on its own.
    tickAt(120);
    EXPECT_EQ(player->playCounts(), PlayCountMap({{"A", 1}, {"B", 1}}));
}

// Repeat one fades the track into a new play of itself, which counts again;
// its file stays open throughout.
TEST_F(PlayerTicker, RepeatOneCrossfadesIntoANewPlayThatCountsAgain)
{
    player->setCrossfadeEnabled(true);
    player->cycleRepeatMode();
    player->cycleRepeatMode();
    ASSERT_EQ(player->repeatMode(), DesktopRepeatMode::one);
    engine->fileDuration = 40;
    playing("A B", "A");
    tickAt(20);
    tickAt(34);
    EXPECT_EQ(engine->calls.filter("crossfade A").size(), 1);
    EXPECT_EQ(engine->calls.filter("crossfade A").first(), "crossfade A.flac from A.flac");
    EXPECT_EQ(currentID(), "A");
    EXPECT_FALSE(player->playCounted());
    engine->onOutgoingReleased(filePath("A"));
    settle();
    EXPECT_EQ(player->accessedURLs(), QSet<QString> {filePath("A")});
    tickAt(20);
    EXPECT_EQ(player->playCounts().value("A"), 2);
    EXPECT_EQ(player->listeningEvents().size(), 2);
}

// A next file that is gone or that the engine will not take gets no
// hand-over: the current track plays to its end, and no second try follows.
TEST_F(PlayerTicker, ANextFileThatCannotPlayGetsNoHandOver)
{
    struct Case {
        const char *name;
        bool crossfade;
        bool removed; // else refused by the engine
        const char *expectedCall; // "" for none
    };
    const Case cases[] = {
        {"crossfade into a removed file", true, true, ""},
        {"crossfade refused", true, false, "crossfade B.flac from A.flac"},
        {"gapless to a removed file", false, true, ""},
        {"gapless refused", false, false, "prepareGapless B.flac"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        player->setCrossfadeEnabled(c.crossfade);
        playing("A B", "A");
        if (c.removed)
            QFile::remove(filePath("B"));
        else
            engine->refusedFiles = {"B.flac"};
        engine->calls.clear();
        tickAt(178);
        tickAt(179);
        EXPECT_EQ(handOvers(), QString(c.expectedCall).isEmpty() ? QStringList() : QStringList {c.expectedCall});
        EXPECT_EQ(currentID(), "A");
        EXPECT_TRUE(player->pendingTransitionAttempted());
        EXPECT_FALSE(player->pendingURL());
        EXPECT_EQ(player->accessedURLs(), QSet<QString> {filePath("A")});
        track("B"); // back for the next row
    }
}

// The next file opens on a worker: the track plays on while it opens, and a
// file that opens after the user moved on is let go.
TEST_F(PlayerTicker, TheNextFileIsHandedOverOnlyOnceItOpensAndOnlyIfStillWanted)
{
    struct Case {
        const char *name;
        bool crossfade;
        bool seekWhileOpening;
        const char *expectedCall; // "" for none
    };
    const Case cases[] = {
        {"gapless", false, false, "prepareGapless B.flac"},
        {"crossfade", true, false, "crossfade B.flac from A.flac"},
        {"gapless, seek meanwhile", false, true, ""},
        {"crossfade, seek meanwhile", true, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        player->setCrossfadeEnabled(c.crossfade);
        playing("A B", "A");
        engine->holdOpens = true;
        engine->calls.clear();
        tickAt(179);
        ASSERT_EQ(engine->heldOpens.size(), 1);
        EXPECT_TRUE(handOvers().isEmpty());
        EXPECT_EQ(currentID(), "A");
        if (c.seekWhileOpening)
            player->seek(100);
        engine->releaseOpens();
        const QStringList expected = QString(c.expectedCall).isEmpty() ? QStringList() : QStringList {c.expectedCall};
        EXPECT_EQ(handOvers(), expected);
        EXPECT_EQ(currentID(), c.crossfade && !c.seekWhileOpening ? "B" : "A");
        if (c.seekWhileOpening) {
            EXPECT_EQ(player->accessedURLs(), QSet<QString> {filePath("A")});
        }
    }
}

// Paused while the next file opened: nothing is handed over then, and the
// next tick after resuming tries again.
TEST_F(PlayerTicker, AHandOverMissedWhilePausedIsTriedAgain)
{
    playing("A B", "A");
    engine->holdOpens = true;
    engine->calls.clear();
    tickAt(179);
    player->togglePlayPause();
    engine->releaseOpens();
    EXPECT_TRUE(handOvers().isEmpty());
    EXPECT_FALSE(player->pendingTransitionAttempted());
    player->togglePlayPause();
    engine->holdOpens = false;
    tickAt(179.5);
    EXPECT_EQ(handOvers(), QStringList {"prepareGapless B.flac"});
}

TEST_F(PlayerTicker, EachTickFeedsTheScrobblerAndRefreshesNowPlaying)
{
    RecordingScrobbler scrobbler;
    OnlineFeatures online(defaults); // on when never set
    player->setLastFM(&scrobbler);
    player->setOnline(&online);
    playing("A", "A"); // 200 s of tags, 180 s of file: the longer counts
    QSignalSpy refreshed(player.get(), &DesktopPlayer::nowPlayingStateRefreshed);
    tickAt(1);
    tickAt(1.3);
    EXPECT_EQ(scrobbler.calls, QStringList({"start A online", "tick A online 200", "tick A online 200"}));
    EXPECT_EQ(refreshed.count(), 2);

    player->togglePlayPause();
    clock->advance(3);
    EXPECT_EQ(scrobbler.calls.size(), 3);
}
