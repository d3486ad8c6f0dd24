// Queue edits, shuffle, repeat and the sleep timer, over the fake engine.
#include "tests/playback/player_fixture.h"

using namespace velmo;

namespace {

// Drives the player's queue edits, shuffle, repeat modes and sleep timer through its public calls,
// with a fake engine that logs loads and calls and a clock moved by hand. Queues are written as
// IDs joined by spaces, and tests compare them with the player's queue and often with the stored
// session too. Tables of edits run each entry on a new player, except where the point is that
// nothing changes. The fixture's shuffle reverses the tracks, which makes shuffled orders
// predictable.
class PlayerQueue : public test::PlayerTest {
protected:
    void SetUp() override { makePlayer(); }
};

} // namespace

TEST_F(PlayerQueue, NextTrackFollowsTheRepeatMode)
{
    struct Case {
        DesktopRepeatMode repeat;
        const char *current;
        const char *expected; // "" for none
    };
    const Case cases[] = {
        {DesktopRepeatMode::off, "B", "C"},
        {DesktopRepeatMode::off, "C", ""},
        {DesktopRepeatMode::all, "C", "A"},
        {DesktopRepeatMode::one, "C", "C"},
        {DesktopRepeatMode::one, "B", "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(toText(c.repeat).toStdString() + " " + c.current);
        makePlayer();
        // The repeat mode is stored and a new player takes it over from the previous case, so the
        // loop steps on until the wanted mode comes up instead of counting from off.
        while (player->repeatMode() != c.repeat)
            player->cycleRepeatMode();
        player->play(track(c.current), tracks("A B C"), std::nullopt);
        const std::optional<MacTrack> next = player->nextTrack();
        EXPECT_EQ(next ? next->libraryID : QString(), c.expected);
    }

    // A current track that is not queued has no next, whatever the mode.
    for (int mode = 0; mode < 3; ++mode) {
        // Three rounds with one step each take in the three modes. Even repeat one gives no next
        // track here, since X has no place in the queue.
        player->play(track("X"), tracks("A B"), std::nullopt);
        EXPECT_FALSE(player->nextTrack());
        player->cycleRepeatMode();
    }
}

TEST_F(PlayerQueue, RepeatModeCyclesAndIsKept)
{
    EXPECT_EQ(player->repeatMode(), DesktopRepeatMode::off);
    const DesktopRepeatMode order[] = {DesktopRepeatMode::all, DesktopRepeatMode::one, DesktopRepeatMode::off};
    for (DesktopRepeatMode expected : order) {
        player->cycleRepeatMode();
        EXPECT_EQ(player->repeatMode(), expected);
        EXPECT_EQ(defaults.stringValue(MacPlaybackPersistence::kRepeatModeKey), toText(expected));
    }
    // The loop ended on off, which is also the starting value. One more step to all makes sure the
    // new player really read the stored mode.
    player->cycleRepeatMode();
    makePlayer();
    EXPECT_EQ(player->repeatMode(), DesktopRepeatMode::all);
}

// Repeat one plays the track again when it ends, also as the last entry.
TEST_F(PlayerQueue, RepeatOneReplaysTheTrackWhenItEnds)
{
    // Two steps lead from off through all to one.
    player->cycleRepeatMode();
    player->cycleRepeatMode();
    playing("A B", "B");
    engine->finishTrack(false);
    settle();
    EXPECT_EQ(currentID(), "B");
    // The second load of the same file from 0 is the replay. B is the last entry, so with repeat
    // off playback would have ended here.
    EXPECT_EQ(engine->loads(), QStringList({"load B.flac at 0", "load B.flac at 0"}));
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(PlayerQueue, ShuffleKeepsTheCurrentTrackFirstAndComesBackToTheOrder)
{
    // C is queued twice. Shuffling puts one C in front and drops the other from the rest, leaving
    // A B D, which reversed gives D B A. Turning shuffle off has to bring back the second C, so
    // the earlier order is kept whole and not rebuilt from the shuffled queue.
    playing("A B C D C", "C");
    player->toggleShuffle();
    EXPECT_EQ(queueIDs(), "C D B A"); // the rest shuffled (reversed here), without another C
    EXPECT_EQ(ids(*player->unshuffledQueue()), "A B C D C");
    EXPECT_TRUE(player->shuffleEnabled());
    EXPECT_TRUE(storedSession()->shuffleEnabled);

    player->toggleShuffle();
    EXPECT_EQ(queueIDs(), "A B C D C");
    EXPECT_EQ(currentID(), "C");
    EXPECT_FALSE(player->unshuffledQueue());
    EXPECT_FALSE(player->shuffleEnabled());
    EXPECT_TRUE(player->isPlaying());
    // Still the first load: neither turning shuffle on nor off interrupts the current track.
    EXPECT_EQ(engine->loads().size(), 1);
}

TEST_F(PlayerQueue, ShuffleNeedsAQueuedCurrentTrack)
{
    // Nothing is playing yet, so there is no track to keep in front. Further down a track does
    // play, but it is not in the queue, and the toggle is refused as well.
    player->toggleShuffle();
    EXPECT_FALSE(player->shuffleEnabled());
    player->play(track("X"), tracks("A B"), std::nullopt);
    player->toggleShuffle();
    EXPECT_FALSE(player->shuffleEnabled());
    EXPECT_EQ(queueIDs(), "A B");
}

using Edit = std::function<void(test::PlayerTest &, DesktopPlayer &)>;

TEST_F(PlayerQueue, EditsPlaceTracksWhereTheUserExpects)
{
    struct Case {
        const char *name;
        const char *current; // in A B C D E
        Edit edit;
        const char *expected;
    };
    // A track that moves is taken out before it is put in after the current one. With A moved, C
    // slips from offset 2 to 1 and A lands at 2. For playNext, "E C X E A" shrinks to E X A,
    // without the current C and the repeated E; these go in after C, giving B C E X A D.
    const Case cases[] = {
        {"insertNext of a later track moves it", "C", [](auto &t, auto &p) { p.insertNext(t.track("E")); },
            "A B C E D"},
        {"insertNext of an earlier track moves it", "C", [](auto &t, auto &p) { p.insertNext(t.track("A")); },
            "B C A D E"},
        {"insertNext of the current track adds a second entry", "C",
            [](auto &t, auto &p) { p.insertNext(t.track("C")); }, "A B C C D E"},
        {"playNext never inserts the current track again", "C",
            [](auto &t, auto &p) { p.playNext(t.tracks("E C X E A")); }, "B C E X A D"},
        {"appendToQueue", "C", [](auto &t, auto &p) { p.appendToQueue(t.track("X")); }, "A B C D E X"},
        {"addToQueue adds the new ones once", "C", [](auto &t, auto &p) { p.addToQueue(t.tracks("Y A X Y")); },
            "A B C D E Y X"},
        {"removeFromQueue spares the current entry and ignores offsets outside", "C",
            [](auto &, auto &p) {
                // Offset 2 is the current C and stays, 7 and -1 lie outside the queue, so only A
                // and D go. The offsets refer to the queue before anything is removed.
                p.removeFromQueue({0, 2, 3, 7, -1});
            },
            "B C E"},
        {"moveInQueue {1, 2} to 4", "A",
            [](auto &, auto &p) {
                // The destination counts in the queue before the move: 4 is the place before E.
                // Once B and C are taken out, that place is offset 2, which gives A D B C E.
                p.moveInQueue({1, 2}, 4);
            },
            "A D B C E"},
        {"moveInQueue to the start", "C",
            [](auto &, auto &p) {
                p.moveInQueue({3, 4}, 0);
            },
            "D E A B C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        playing("A B C D E", c.current);
        c.edit(*this, *player);
        EXPECT_EQ(queueIDs(), c.expected);
        EXPECT_EQ(currentID(), c.current);
        // The edit has to reach the stored session at once, without a further save from the test.
        EXPECT_EQ(storedSession()->queueIDs.join(' '), c.expected);
        EXPECT_EQ(engine->loads().size(), 1); // playback goes on
    }
}

// An edited queue is never shuffled: shuffle turns off, and the order before
// shuffling is forgotten.
TEST_F(PlayerQueue, AnEditEndsShuffle)
{
    // The offsets refer to the shuffled queue C D B A, where 3 is A. The append has to stay last
    // in this list, because the check after the loop looks at the player it leaves behind.
    const Edit edits[] = {
        [](auto &t, auto &p) { p.insertNext(t.track("A")); },
        [](auto &t, auto &p) { p.playNext(t.tracks("E")); },
        [](auto &t, auto &p) { p.addToQueue(t.tracks("E")); },
        [](auto &, auto &p) { p.removeFromQueue({3}); },
        [](auto &, auto &p) { p.moveInQueue({3}, 1); },
        [](auto &t, auto &p) { p.appendToQueue(t.track("E")); },
    };
    for (const Edit &edit : edits) {
        makePlayer();
        playing("A B C D", "C");
        player->toggleShuffle();
        // Makes sure the queue really is shuffled before the edit; otherwise the checks below
        // would pass without showing anything.
        ASSERT_EQ(queueIDs(), "C D B A");
        edit(*this, *player);
        EXPECT_FALSE(player->shuffleEnabled());
        EXPECT_FALSE(player->unshuffledQueue());
        EXPECT_FALSE(storedSession()->shuffleEnabled);
        EXPECT_FALSE(storedSession()->unshuffledQueueIDs);
    }
    // The last one: appending keeps the shuffled order.
    EXPECT_EQ(queueIDs(), "C D B A E");
}

TEST_F(PlayerQueue, EditsThatChangeNothingLeaveEverythingAsItWas)
{
    const Edit edits[] = {
        [](auto &t, auto &p) { p.addToQueue(t.tracks("A B")); },
        [](auto &t, auto &p) { p.appendToQueue(t.track("B")); },
        [](auto &, auto &p) { p.playNext({}); },
        [](auto &, auto &p) {
            // 9 is outside the queue, so no entry is left to remove.
            p.removeFromQueue({0, 9});
        }, // 0 is the current entry
        [](auto &, auto &p) {
            // Offset 0 is the current C. D at offset 1 stays where it is too, so the move is not
            // carried out in part.
            p.moveInQueue({0, 1}, 3);
        },
        [](auto &, auto &p) {
            // The queue has four entries, so 4 is outside. Unlike a removal, which skips such
            // offsets, the move is dropped as a whole and B at 2 stays.
            p.moveInQueue({2, 4}, 0);
        },
        [](auto &, auto &p) { p.moveInQueue({}, 0); },
    };
    playing("A B C D", "C");
    // Shuffle is turned on so that an edit wrongly taken as a change would show by ending it.
    player->toggleShuffle();
    const QString queue = queueIDs();
    const Date saved = storedSession()->savedAt;
    // Moves the time on, so that any save made by an edit would carry a later date than the one
    // remembered.
    clock->advance(10);
    for (const Edit &edit : edits) {
        edit(*this, *player);
        EXPECT_EQ(queueIDs(), queue);
        EXPECT_TRUE(player->shuffleEnabled());
        EXPECT_EQ(storedSession()->savedAt, saved);
    }
}

// With nothing (or nothing queued) playing, the edits that add start playing.
TEST_F(PlayerQueue, AddingToAnEmptyQueuePlays)
{
    // Repeated tracks go in once, at their first place: "B A B" becomes B A, and B, the first of
    // them, starts playing.
    const std::pair<Edit, const char *> cases[] = {
        {[](auto &t, auto &p) { p.insertNext(t.track("A")); }, "A"},
        {[](auto &t, auto &p) { p.playNext(t.tracks("B A B")); }, "B A"},
        {[](auto &t, auto &p) { p.appendToQueue(t.track("A")); }, "A"},
        {[](auto &t, auto &p) { p.addToQueue(t.tracks("B A B")); }, "B A"},
    };
    for (const auto &[edit, expected] : cases) {
        makePlayer();
        edit(*this, *player);
        settle();
        EXPECT_EQ(queueIDs(), expected);
        EXPECT_EQ(currentID(), QString(expected).left(1));
        EXPECT_FALSE(player->queueTitle());
        EXPECT_TRUE(player->isPlaying());
    }
}

TEST_F(PlayerQueue, EditsThatChangeWhatFollowsDropAPreparedHandOver)
{
    struct Case {
        Edit edit;
        bool drops;
    };
    // The drop goes with the kind of edit, not with whether the next track differs: removing C or
    // cycling the repeat mode from off to all still leaves B after A, and the prepared file is
    // cancelled all the same. Adding at the end keeps it.
    const Case cases[] = {
        {[](auto &t, auto &p) { p.insertNext(t.track("D")); }, true},
        {[](auto &t, auto &p) { p.playNext(t.tracks("D")); }, true},
        {[](auto &, auto &p) { p.removeFromQueue({2}); }, true},
        {[](auto &, auto &p) { p.moveInQueue({2}, 1); }, true},
        {[](auto &, auto &p) { p.toggleShuffle(); }, true},
        {[](auto &, auto &p) { p.cycleRepeatMode(); }, true},
        {[](auto &t, auto &p) { p.appendToQueue(t.track("D")); }, false},
        {[](auto &t, auto &p) { p.addToQueue(t.tracks("D")); }, false},
    };
    for (const Case &c : cases) {
        makePlayer();
        playing("A B C", "A");
        // Set by hand as if a hand-over had been prepared. The call log is emptied afterwards, so
        // that only what the edit itself causes is counted.
        engine->pending = true;
        engine->calls.clear();
        c.edit(*this, *player);
        EXPECT_EQ(engine->count("cancelPendingFile playing"), c.drops ? 1 : 0)
            << engine->calls.join(", ").toStdString();
        EXPECT_EQ(engine->pending, !c.drops);
    }
}

TEST_F(PlayerQueue, SleepTimerPausesAtItsTime)
{
    playing("A B", "A");
    // Watches from before the timer is set, so the two changes expected at the end are its start
    // and its firing.
    QSignalSpy hasTimerChanged(player.get(), &DesktopPlayer::hasSleepTimerChanged);
    const Date end = clock->now().addingSeconds(900);
    player->startSleepTimer(end);
    EXPECT_EQ(player->sleepTimerEnd(), end);
    EXPECT_TRUE(player->hasSleepTimer());
    EXPECT_TRUE(player->sleepTimer());
    // One second short of the 900: the timer must not fire early, and the next second then reaches
    // its time exactly.
    clock->advance(899);
    EXPECT_TRUE(player->isPlaying());
    clock->advance(1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(engine->playing);
    EXPECT_FALSE(player->ticker());
    EXPECT_FALSE(player->hasSleepTimer());
    EXPECT_FALSE(player->sleepTimer());
    EXPECT_EQ(hasTimerChanged.count(), 2);
}

TEST_F(PlayerQueue, SleepTimerInThePastFiresAtOnceAndWhilePausedOnlyClears)
{
    playing("A B", "A");
    player->togglePlayPause();
    // Drops the calls made by pausing above, so that an empty log later means the timer itself
    // asked nothing of the engine.
    engine->calls.clear();
    player->startSleepTimer(clock->now().addingSeconds(-60));
    // Lets timers that are already due fire without moving the time.
    clock->advance(0);
    EXPECT_FALSE(player->hasSleepTimer());
    EXPECT_FALSE(player->sleepTimerEnd());
    EXPECT_TRUE(engine->calls.isEmpty());
    // With playback paused and the sleep timer gone, nothing may be left waiting on the clock.
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

// "End of Track": the timer goes, nothing is prepared, and the track's end
// stops playback although a next track exists.
TEST_F(PlayerQueue, EndOfTrackStopsWhenTheTrackEnds)
{
    playing("A B", "A");
    player->startSleepTimer(clock->now().addingSeconds(1800));
    engine->pending = true;
    // The order matters for what is checked: a running timer and a prepared file exist first, and
    // these three calls have to clear both while leaving the end-of-track choice on.
    player->cancelSleepTimer();
    player->setSleepAtEndOfTrack(true);
    player->clearPendingTransition();
    EXPECT_FALSE(player->sleepTimerEnd());
    EXPECT_FALSE(player->sleepTimer());
    // The end-of-track choice counts as a sleep timer although there is no end time and no timer
    // on the clock.
    EXPECT_TRUE(player->hasSleepTimer());
    EXPECT_FALSE(engine->pending);

    clock->advance(3600); // the cancelled timer never fires
    EXPECT_TRUE(player->isPlaying());
    engine->finishTrack(false);
    settle();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->ticker());
    EXPECT_EQ(currentID(), "A");
    EXPECT_EQ(engine->loads().size(), 1);
    // The choice holds for one track end only and is used up by it.
    EXPECT_FALSE(player->sleepAtEndOfTrack());
    EXPECT_FALSE(player->hasSleepTimer());

    // A timer set afterwards replaces the end-of-track choice.
    player->setSleepAtEndOfTrack(true);
    player->startSleepTimer(clock->now().addingSeconds(60));
    EXPECT_FALSE(player->sleepAtEndOfTrack());
    EXPECT_TRUE(player->hasSleepTimer());
}
