// The radio coordinator over a scripted player and a loader whose answers
// the test gives: building, following, refilling, overlapping requests and
// resuming the recent station.
#include "velmo/ai/ai_service_catalogue.h"
#include "velmo/library/track.h"
#include "velmo/radio/mac_radio_coordinator.h"
#include "velmo/radio/mac_radio_player.h"
#include "velmo/radio/mac_radio_session_persistence.h"

#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace velmo;
using Activity = MacRadioCoordinator::Activity;

namespace {

// The default artist matters: songs with the same title then also share the song key, which the
// refill test uses to make duplicates under new ids.
MacTrack song(const QString &id, const QString &title, const QString &artist = QStringLiteral("Lanterns"))
{
    MacTrack track;
    track.libraryID = id;
    track.descriptor.title = title;
    track.descriptor.artist = artist;
    return track;
}

// The same number gives the same id and title on each call, so songs(3, 1) stands for the fourth
// track of a station built from songs(0, 25).
QList<MacTrack> songs(int from, int count)
{
    QList<MacTrack> list;
    for (int i = from; i < from + count; ++i)
        list.append(song(QStringLiteral("t%1").arg(i), QStringLiteral("Song %1").arg(i)));
    return list;
}

// Keeps the order, so comparing two results checks the sequence as well as the contents.
QStringList ids(const QList<MacTrack> &tracks)
{
    QStringList list;
    for (const MacTrack &track : tracks)
        list.append(track.libraryID);
    return list;
}

// The player as the coordinator sees it; every change is announced.
class ScriptedPlayer final : public MacRadioPlayer {
public:
    std::optional<MacTrack> currentTrack() const override { return current; }
    QList<MacTrack> queue() const override { return tracks; }
    std::optional<QString> queueTitle() const override { return title; }
    // The state is complete before changed() goes out, so a listener that reads the player at once
    // sees the new queue. The title is also noted in played, which playOther() leaves alone; the
    // list thus counts the starts made by the radio.
    void play(const MacTrack &start, const QList<MacTrack> &queue, const QString &queueTitle) override
    {
        played.append(queueTitle);
        tracks = queue;
        title = queueTitle;
        current = start;
        Q_EMIT changed();
    }
    // Leaves the current track and the title as they are and announces each added track by itself.
    void appendToQueue(const MacTrack &track) override
    {
        tracks.append(track);
        Q_EMIT changed();
    }
    // Something the radio did not start, as an album played from its page.
    void playOther(const QList<MacTrack> &queue, const QString &queueTitle)
    {
        tracks = queue;
        title = queueTitle;
        // The queue must not be empty, as its first entry becomes the current track.
        current = queue.first();
        Q_EMIT changed();
    }
    // The index must lie inside the queue. Queue and title stay, as when the listener skips within
    // a station.
    void moveTo(qsizetype index)
    {
        current = tracks.at(index);
        Q_EMIT changed();
    }

    // Public so that a test can change them without a signal, as the restart test does.
    QList<MacTrack> tracks;
    std::optional<QString> title;
    std::optional<MacTrack> current;
    QStringList played;
};

// Kept outside the store so that it outlives a coordinator: a second coordinator over the same
// record stands for a restart. The counter rises with each save, even if the session is unchanged
// or empty.
struct StoredSession {
    std::optional<MacRadioSession> session;
    int saves = 0;
};

// The coordinator owns this object, while the record behind it is shared with the test.
class MemoryStore final : public MacRadioSessionPersisting {
public:
    explicit MemoryStore(std::shared_ptr<StoredSession> stored) : m_stored(std::move(stored)) { }
    std::optional<MacRadioSession> load() override { return m_stored->session; }
    void save(const std::optional<MacRadioSession> &session) override
    {
        m_stored->session = session;
        ++m_stored->saves;
    }

private:
    std::shared_ptr<StoredSession> m_stored;
};

// One call of the loader, answered when the test says.
struct LoaderCall {
    MacRadioSource source;
    QSet<QString> heardIDs;
    QSet<QString> heardKeys;
    int count = 0;
    // Shared between the waiting coroutine and the test, so both keep the same slot even when the
    // list of calls grows and moves its entries.
    std::shared_ptr<std::optional<AIResult<MacRadioLoadResult>>> answer;
};

class RadioCoordinatorTest : public ::testing::Test {
protected:
    void SetUp() override { makeCoordinator(); }

    void makeCoordinator()
    {
        // The old coordinator goes before the new one is built, so two of them never listen to the
        // same player. Assigning alone would build the new one first.
        radio.reset();
        radio = std::make_unique<MacRadioCoordinator>(
            player, [this] { return library; }, std::make_unique<MemoryStore>(stored),
            [this](MacRadioSource source, QSet<QString> heardIDs, QSet<QString> heardKeys, int count,
                CancellationToken) -> QCoro::Task<AIResult<MacRadioLoadResult>> {
                auto answer = std::make_shared<std::optional<AIResult<MacRadioLoadResult>>>();
                // Recorded before the first wait, so a test can count a request as soon as the
                // loader has started.
                calls.append({source, heardIDs, heardKeys, count, answer});
                // A call stays open until the test answers it. The cancellation token is not
                // looked at, so an answer can arrive after its request was cancelled or replaced.
                while (!answer->has_value())
                    co_await QCoro::sleepFor(std::chrono::milliseconds(2));
                co_return std::move(**answer);
            });
    }

    // Answers a call and lets the coordinator take the answer and the
    // player's changes in.
    void answer(qsizetype call, AIResult<MacRadioLoadResult> result)
    {
        // A failed ASSERT leaves just this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_LT(call, calls.size());
        *calls[call].answer = std::move(result);
        // The loader looks for its answer every 2 ms and settle() runs for 30, so the answer is
        // taken in before this returns.
        settle();
    }

    // Runs the event loop until the loader and the queued syncs are done.
    void settle() { QTest::qWait(30); }

    // A new station of 25 tracks, playing from its first.
    void startStation()
    {
        radio->start(MacRadioSource::artist(QStringLiteral("Lanterns")), QStringLiteral("Lanterns Radio"));
        // Expects no earlier request, so this has to be the first station a test starts.
        ASSERT_EQ(calls.size(), 1);
        ASSERT_NO_FATAL_FAILURE(
            answer(0, MacRadioLoadResult {QStringLiteral("Lantern Light"), QStringLiteral("warm"), songs(0, 25)}));
        // The answer's title replaces the "Lanterns Radio" given to start(), which is used when
        // the answer brings none.
        ASSERT_EQ(player.title, QStringLiteral("Lantern Light"));
    }

    // Forty songs, of which the station takes t0 to t24. Members are destroyed in reverse order,
    // so the coordinator, declared last, goes before the player and the library it refers to.
    QList<MacTrack> library = songs(0, 40);
    ScriptedPlayer player;
    std::shared_ptr<StoredSession> stored = std::make_shared<StoredSession>();
    QList<LoaderCall> calls;
    std::unique_ptr<MacRadioCoordinator> radio;
};

} // namespace

TEST_F(RadioCoordinatorTest, ANewStationPlaysAndIsFollowed)
{
    QList<Activity> activities;
    // Connected before the station starts, as the change to building would otherwise be missed.
    QObject::connect(radio.get(), &MacRadioCoordinator::activityChanged, [&] { activities.append(radio->activity()); });
    ASSERT_NO_FATAL_FAILURE(startStation());
    EXPECT_EQ(calls[0].count, 25);
    EXPECT_TRUE(calls[0].heardIDs.isEmpty());
    EXPECT_EQ(activities, (QList<Activity> {Activity::building, Activity::idle}));
    EXPECT_EQ(ids(player.tracks), ids(songs(0, 25)));
    EXPECT_EQ(player.current->libraryID, QStringLiteral("t0"));

    ASSERT_TRUE(radio->activeSession().has_value());
    const MacRadioSession &session = *radio->activeSession();
    EXPECT_EQ(session.title, QStringLiteral("Lantern Light"));
    EXPECT_EQ(session.vibe, QStringLiteral("warm"));
    EXPECT_EQ(session.trackIDs, ids(songs(0, 25)));
    // Being queued is not being heard: all 25 are in trackIDs, but just the playing one counts
    // here.
    EXPECT_EQ(session.heardTrackIDs, QSet<QString> {QStringLiteral("t0")});
    EXPECT_EQ(session.heardSongKeys, QSet<QString> {AIServiceCatalogue::songKey(Track::fromMacTrack(songs(0, 1)[0]))});
    // The active session, the recent one and the stored one have to agree once a station plays.
    EXPECT_EQ(radio->recentSession(), radio->activeSession());
    EXPECT_EQ(stored->session, radio->activeSession());

    player.moveTo(3);
    settle();
    EXPECT_EQ(radio->activeSession()->currentTrackID, QStringLiteral("t3"));
    EXPECT_TRUE(radio->activeSession()->heardTrackIDs.contains(QStringLiteral("t3")));
    // Moving on changes what was heard, not the tracks of the station.
    EXPECT_EQ(ids(radio->stationTracks()), ids(songs(0, 25)));
}

TEST_F(RadioCoordinatorTest, ARefillStartsWithSixEntriesLeftAndAppendsOnlyNewSongs)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    // Index 18 of 25 leaves seven entries, counting the current one, and index 19 below leaves
    // six, which starts the refill.
    player.moveTo(18);
    settle();
    EXPECT_EQ(calls.size(), 1) << "seven entries left";
    player.moveTo(19);
    settle();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(radio->activity(), Activity::replenishing);
    const LoaderCall &refill = calls[1];
    EXPECT_EQ(refill.count, 20);
    EXPECT_EQ(refill.source, MacRadioSource::artist(QStringLiteral("Lanterns")));
    // The whole queue is handed over as heard, including tracks not yet played, so the loader
    // knows to avoid what is already waiting.
    for (const MacTrack &track : songs(0, 25)) {
        EXPECT_TRUE(refill.heardIDs.contains(track.libraryID));
        EXPECT_TRUE(refill.heardKeys.contains(AIServiceCatalogue::songKey(Track::fromMacTrack(track))));
    }

    // A change of track while it runs starts no second refill.
    player.moveTo(20);
    settle();
    EXPECT_EQ(calls.size(), 2);

    // Just two of the six may pass. t3 is in the station already, t32 is a live version of the
    // song picked as t31, the second t30 repeats an id, and t33 has the title and artist of t5
    // under a new id.
    const QList<MacTrack> picks = {songs(3, 1)[0], song(QStringLiteral("t30"), QStringLiteral("Song 30")),
        song(QStringLiteral("t31"), QStringLiteral("Song 31")),
        song(QStringLiteral("t32"), QStringLiteral("Song 31 (Live)")),
        song(QStringLiteral("t30"), QStringLiteral("Again")), song(QStringLiteral("t33"), QStringLiteral("Song 5"))};
    ASSERT_NO_FATAL_FAILURE(answer(1, MacRadioLoadResult {QStringLiteral("ignored"), QString(), picks}));
    EXPECT_EQ(ids(player.tracks.mid(25)), (QStringList {QStringLiteral("t30"), QStringLiteral("t31")}));
    // A refill's own title must not rename the station that is playing.
    EXPECT_EQ(player.title, QStringLiteral("Lantern Light"));
    // The queue now has 27 entries with the player at index 20, so seven are left and no further
    // refill starts.
    EXPECT_EQ(radio->activity(), Activity::idle);
    EXPECT_EQ(radio->activeSession()->trackIDs, ids(player.tracks));
    EXPECT_EQ(stored->session, radio->activeSession());

    // A failed refill is silent, and the next change tries again.
    player.moveTo(22);
    settle();
    // Index 22 of 27 leaves five entries, so the move asks again.
    ASSERT_EQ(calls.size(), 3);
    ASSERT_NO_FATAL_FAILURE(answer(2, AIError(AIError::Case::noResults)));
    // The listener did not ask for the refill and the station still plays, so the failure must not
    // appear as an error.
    EXPECT_EQ(radio->errorText(), std::nullopt);
    EXPECT_EQ(radio->activity(), Activity::idle);
    player.moveTo(23);
    settle();
    EXPECT_EQ(calls.size(), 4);
}

TEST_F(RadioCoordinatorTest, ARefillForAStationThePlayerLeftIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    player.moveTo(19);
    settle();
    ASSERT_EQ(calls.size(), 2);
    // A copy, to be compared after the late answer has come in.
    const std::optional<MacRadioSession> before = stored->session;
    const int saves = stored->saves;

    // These ids lie outside both the station and the refill, so any mix of the queues would show.
    const QList<MacTrack> album = songs(100, 4);
    player.playOther(album, QStringLiteral("Paper Boats"));
    settle();
    // The picks t30 to t34 would all be new to the station. They are dropped because the player
    // has moved on, not as duplicates.
    ASSERT_NO_FATAL_FAILURE(answer(1, MacRadioLoadResult {QString(), QString(), songs(30, 5)}));
    EXPECT_EQ(ids(player.tracks), ids(album));
    EXPECT_EQ(player.title, QStringLiteral("Paper Boats"));
    EXPECT_EQ(stored->session, before);
    // The counter would also reveal a save that wrote the same session again, which the comparison
    // above cannot see.
    EXPECT_EQ(stored->saves, saves);
    EXPECT_EQ(radio->activity(), Activity::idle);
    // The last entry of four would be well within the refill limit if the album were taken for the
    // station.
    player.moveTo(3);
    settle();
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(RadioCoordinatorTest, FailuresAndOverlappingStarts)
{
    // A failed build shows its sentence and leaves the player alone.
    radio->start(MacRadioSource::themed(AIRadioTheme::liveWire), QStringLiteral("Live Wire"));
    ASSERT_NO_FATAL_FAILURE(answer(0, AIError(AIError::Case::noMatchingLiveRecordings)));
    EXPECT_EQ(radio->errorText(), QStringLiteral("I couldn't find enough live recordings in your library."));
    EXPECT_EQ(radio->activity(), Activity::idle);
    // play() must not have been reached at all, so whatever was playing would have gone on.
    EXPECT_TRUE(player.played.isEmpty());
    EXPECT_EQ(radio->activeSession(), std::nullopt);

    // An answer without tracks fails with the no-results sentence.
    radio->start(MacRadioSource::decade(1990, 1999), QStringLiteral("x"));
    // The new request clears the old sentence at once, before its own answer is there.
    EXPECT_EQ(radio->errorText(), std::nullopt);
    // An answer that succeeds but holds no tracks, as opposed to the error value above.
    ASSERT_NO_FATAL_FAILURE(answer(1, MacRadioLoadResult {QString(), QString(), {}}));
    EXPECT_EQ(radio->errorText(),
        QStringLiteral("I couldn't build a useful result from your library \u2014 try rephrasing."));

    // Two quick starts: the first answer, arriving late, is dropped.
    radio->start(MacRadioSource::artist(QStringLiteral("Marsh")), QStringLiteral("Marsh Radio"));
    radio->start(MacRadioSource::artist(QStringLiteral("Orchard")), QStringLiteral("Orchard Radio"));
    // Both starts reached the loader, Marsh as call 2 and Orchard as call 3. They are answered in
    // reverse so that the outdated one comes last.
    ASSERT_EQ(calls.size(), 4);
    ASSERT_NO_FATAL_FAILURE(answer(3, MacRadioLoadResult {QString(), QString(), songs(0, 3)}));
    ASSERT_NO_FATAL_FAILURE(answer(2, MacRadioLoadResult {QString(), QString(), songs(10, 3)}));
    // One entry proves that Marsh never played, not even briefly. The answer had no title, so the
    // name given to start() is used.
    EXPECT_EQ(player.played, QStringList {QStringLiteral("Orchard Radio")});
    EXPECT_EQ(ids(player.tracks), ids(songs(0, 3)));
    EXPECT_EQ(radio->activeSession()->source, MacRadioSource::artist(QStringLiteral("Orchard")));
    EXPECT_EQ(radio->errorText(), std::nullopt);

    // A cancelled build shows nothing.
    radio->start(MacRadioSource::artist(QStringLiteral("Birchwood")), QStringLiteral("Birchwood Radio"));
    radio->cancelRequest(false);
    // The loader still answers after the cancel, with an error that would otherwise put up the
    // no-results sentence.
    ASSERT_NO_FATAL_FAILURE(answer(calls.size() - 1, AIError(AIError::Case::noResults)));
    EXPECT_EQ(radio->errorText(), std::nullopt);
    EXPECT_EQ(player.played.size(), 1);
}

TEST_F(RadioCoordinatorTest, TheRecentStationResumesAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    player.moveTo(4);
    settle();
    // Copied out, because the stored session changes when the station is resumed.
    const MacRadioSession recent = *stored->session;

    // A restart: a new coordinator over the same store and a fresh player.
    player.tracks.clear();
    // The fields are cleared without changed(), so the old coordinator does not react to the
    // emptied player and the stored session stays at t4.
    player.title.reset();
    player.current.reset();
    player.played.clear();
    makeCoordinator();
    EXPECT_EQ(radio->recentSession(), recent);
    // Loading makes the station available for resuming but does not make it active, as nothing
    // plays yet.
    EXPECT_EQ(radio->activeSession(), std::nullopt);
    EXPECT_TRUE(radio->canResumeRecentSession());
    // With no active session the tracks come from the recent one, looked up in the library by id.
    EXPECT_EQ(ids(radio->stationTracks()), ids(songs(0, 25)));

    // Tracks that left the library are left out; it resumes at the stored track.
    library.removeAt(1);
    radio->resumeRecentSession();
    EXPECT_EQ(player.played, QStringList {QStringLiteral("Lantern Light")});
    // With t1 gone, t4 has moved from index 4 to 3. Starting at t4 shows that the place is found
    // by id and not by position.
    EXPECT_EQ(player.current->libraryID, QStringLiteral("t4"));
    EXPECT_EQ(player.tracks.size(), 24);
    EXPECT_EQ(radio->activeSession()->currentTrackID, QStringLiteral("t4"));

    // Without any of its tracks it cannot be resumed, and resuming does nothing.
    makeCoordinator();
    // Replaced after the coordinator was made, so it must ask for the library anew. None of t200
    // to t202 is in the stored station.
    library = songs(200, 3);
    player.played.clear();
    EXPECT_FALSE(radio->canResumeRecentSession());
    radio->resumeRecentSession();
    EXPECT_TRUE(player.played.isEmpty());
    EXPECT_TRUE(radio->stationTracks().isEmpty());
}
