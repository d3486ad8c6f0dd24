/*
 * Checks how the song and playlist index is kept up to date, through a backend that notes its
 * calls and through the real JSON file backend. A snapshot handed to the index is written on
 * another thread: first in full, later as deletions and additions against what was written before.
 * The recording backend can park a call or fail the playlists, which lets tests queue snapshots
 * during a write and follow the recovery from an error. Other tests cover the scheduler's quiet
 * wait, the file's exact contents, the revision that marks a change, and the choice of playable
 * songs.
 */
#include "platform/json_coding.h"
#include "tests/integration/siri_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/integration/siri_audio_index.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace velmo;

namespace {

// Notes every call as a line; holds a call while `held`, fails the playlist
// calls while `failPlaylists`.
class RecordingBackend : public EntityIndexBackend {
public:
    // The index owns the backend, so what a test reads or switches lives here and both sides share
    // it. The calls come from the writing thread: the list has a mutex, the switches are atomic
    // and the semaphores hand control back and forth.
    struct Shared {
        QMutex mutex;
        QStringList calls;
        std::atomic<bool> held = false;
        std::atomic<bool> failPlaylists = false;
        // `entered` tells the test that a call is parked, and `released` lets a parked call go on.
        QSemaphore released;
        QSemaphore entered;

        QStringList takeCalls()
        {
            QMutexLocker lock(&mutex);
            // Taking the list also empties it, so the next comparison sees just the calls made
            // since this one.
            return std::exchange(calls, {});
        }
    };

    explicit RecordingBackend(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) { }

    Result<void> indexSongs(const QList<SiriSongEntity> &songs) override
    {
        QStringList titles;
        for (const SiriSongEntity &song : songs)
            titles.append(song.title);
        // The count and the first two titles are enough to recognise a slice without listing
        // hundreds of songs.
        return note(QStringLiteral("songs %1: %2").arg(songs.size()).arg(titles.mid(0, 2).join(',')));
    }
    Result<void> indexPlaylists(const QList<SiriPlaylistEntity> &playlists) override
    {
        // The call is noted even when it is going to fail, and the note's own result is not
        // needed.
        static_cast<void>(note(QStringLiteral("playlists %1").arg(playlists.size())));
        if (m_shared->failPlaylists)
            return Error::failure(QStringLiteral("The index is full."));
        return {};
    }
    Result<void> deleteEntities(Kind kind, const QList<QUuid> &ids) override
    {
        return note(QStringLiteral("delete %1 %2").arg(kindName(kind)).arg(ids.size()));
    }
    Result<void> deleteAll(Kind kind) override { return note(QStringLiteral("clear ") + kindName(kind)); }

private:
    static QString kindName(Kind kind) { return kind == Kind::song ? "songs" : "playlists"; }
    Result<void> note(const QString &call)
    {
        {
            // The lock ends before the call can park, or takeCalls() would block for as long as
            // the call is held.
            QMutexLocker lock(&m_shared->mutex);
            m_shared->calls.append(call);
        }
        if (m_shared->held) {
            m_shared->entered.release();
            m_shared->released.acquire();
        }
        return {};
    }

    std::shared_ptr<Shared> m_shared;
};

// Identifiers come from the titles, so the same title in two snapshots is the same song and a new
// title is a new song. The revision is worked out from the stored playlists rather than their
// entities, which is why both lists are built.
SiriAudioIndexSnapshot snapshotOf(const QStringList &titles, int playlists = 0)
{
    SiriAudioIndexSnapshot snapshot;
    for (const QString &title : titles) {
        Track track;
        track.id = Track::stableUUID(title);
        track.title = title;
        snapshot.songs.append(track);
    }
    QList<Playlist> stored;
    for (int number = 0; number < playlists; ++number) {
        Playlist playlist;
        playlist.id = Track::stableUUID(QStringLiteral("playlist %1").arg(number));
        snapshot.playlists.append(SiriPlaylistEntity::from(playlist));
        stored.append(playlist);
    }
    snapshot.revision = SiriAudioIndexSnapshot::revisionOf(snapshot.songs, stored);
    return snapshot;
}

// A Qt message handler is a plain function and cannot capture, so the messages go to a variable
// outside the test.
QStringList messages;
void keepMessage(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    messages.append(QString::fromLatin1(context.category) + QLatin1Char(' ') + text);
}

} // namespace

class SiriAudioIndexTest : public test::SiriLibraryTest {
protected:
    std::shared_ptr<RecordingBackend::Shared> backend = std::make_shared<RecordingBackend::Shared>();
    SiriAudioIndex index {std::make_unique<RecordingBackend>(backend)};

    void waitForIdle()
    {
        // qWaitFor keeps the event loop running, so what the writer reports back to this thread
        // can be delivered while it waits.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !index.isWriting(); }, 10000));
    }
    // Holds the next call until release().
    void holdAndSchedule(const SiriAudioIndexSnapshot &snapshot)
    {
        // Set before the schedule, or the first call could slip through before it is to be held.
        backend->held = true;
        index.schedule(snapshot);
        // Returns once the writer is inside a backend call, so a snapshot scheduled afterwards
        // surely arrives during a write.
        ASSERT_TRUE(backend->entered.tryAcquire(1, 10000));
    }
    void release()
    {
        // The switch goes off first. In the other order the writer could reach its next call while
        // it is still on and park again, with nobody left to release it.
        backend->held = false;
        backend->released.release();
    }
};

TEST_F(SiriAudioIndexTest, WritesInSlicesAndDeletesOnlyWhatDisappeared)
{
    QStringList titles;
    for (int number = 0; number < 600; ++number)
        titles.append(QStringLiteral("S%1").arg(number));
    QSignalSpy idle(&index, &SiriAudioIndex::idle);
    index.schedule(snapshotOf(titles, 2));
    waitForIdle();
    // The first write does not know what the index holds, so it clears both kinds. The 600 songs
    // then go out as 256, 256 and 88, and the playlists come last.
    EXPECT_EQ(backend->takeCalls(),
        QStringList({"clear songs", "clear playlists", "songs 256: S0,S1", "songs 256: S256,S257",
            "songs 88: S512,S513", "playlists 2"}));

    // Songs S2 to S599 are gone, which makes 598 deletions. The two that stay are written again,
    // since the snapshot as a whole has changed.
    index.schedule(snapshotOf(titles.mid(0, 2), 1));
    waitForIdle();
    EXPECT_EQ(
        backend->takeCalls(), QStringList({"delete songs 598", "delete playlists 1", "songs 2: S0,S1", "playlists 1"}));
    // The same content has the same revision, so no backend call is made, yet idle is still
    // signalled, this time with false.
    index.schedule(snapshotOf(titles.mid(0, 2), 1));
    waitForIdle();
    EXPECT_TRUE(backend->takeCalls().isEmpty());
    // Only a pass that wrote is worth handing freed memory back for.
    ASSERT_EQ(idle.size(), 3);
    EXPECT_EQ(
        QList<bool>({idle[0][0].toBool(), idle[1][0].toBool(), idle[2][0].toBool()}), QList<bool>({true, true, false}));
}

TEST_F(SiriAudioIndexTest, AnEmptyFirstWriteClearsBothKinds)
{
    index.schedule(snapshotOf({}));
    waitForIdle();
    // Without songs there is no songs call at all, but the playlists call is made even for an
    // empty list.
    EXPECT_EQ(backend->takeCalls(), QStringList({"clear songs", "clear playlists", "playlists 0"}));
}

TEST_F(SiriAudioIndexTest, SnapshotsDuringAWriteCollapseIntoTheNewest)
{
    // The writer is parked in the very first call, "clear songs", while the other three arrive.
    // Second and Third are replaced before their turn and leave no trace.
    holdAndSchedule(snapshotOf({"First"}));
    index.schedule(snapshotOf({"Second"}));
    index.schedule(snapshotOf({"Third"}));
    index.schedule(snapshotOf({"Fourth"}));
    release();
    waitForIdle();
    // After First is complete, the pass for Fourth is a difference against it: one song deleted,
    // one added.
    EXPECT_EQ(backend->takeCalls(),
        QStringList({"clear songs", "clear playlists", "songs 1: First", "playlists 0", "delete songs 1",
            "delete playlists 0", "songs 1: Fourth", "playlists 0"}));
}

TEST_F(SiriAudioIndexTest, TwoReindexRequestsShareOneFullRebuild)
{
    index.schedule(snapshotOf({"Same"}));
    waitForIdle();
    backend->takeCalls();
    // With this write parked, both requests below arrive while it is under way and can be joined.
    holdAndSchedule(snapshotOf({"Other"}));
    // A QCoro task starts running when it is called, so the request is already queued before
    // release(), not first when it is awaited.
    QCoro::Task<Result<void>> first = index.reindex(snapshotOf({"Same"}));
    QCoro::Task<Result<void>> second = index.reindex(snapshotOf({"Same"}));
    release();
    EXPECT_TRUE(QCoro::waitFor(std::move(first)).ok());
    EXPECT_TRUE(QCoro::waitFor(std::move(second)).ok());
    // The parked pass ends as an ordinary difference. One rebuild with clears then answers both
    // requests.
    EXPECT_EQ(backend->takeCalls(),
        QStringList({"delete songs 1", "delete playlists 0", "songs 1: Other", "playlists 0", "clear songs",
            "clear playlists", "songs 1: Same", "playlists 0"}));
}

TEST_F(SiriAudioIndexTest, AFailureIsLoggedOnceFailsTheWaitersAndForcesARebuild)
{
    messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    backend->failPlaylists = true;
    const Result<void> failed = QCoro::waitFor(index.reindex(snapshotOf({"Song"})));
    backend->failPlaylists = false;
    // The former handler comes back before the assertions, because a failed ASSERT leaves the test
    // at once and would keep this one installed.
    qInstallMessageHandler(previous);
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error().message, "The index is full.");
    EXPECT_EQ(messages, QStringList {"app.velmo.mac.SiriIndex Siri library indexing failed: The index is full."});
    backend->takeCalls();

    // The songs of the failed pass did reach the backend, but the index does not count on them:
    // the same snapshot is written again, starting with both clears.
    index.schedule(snapshotOf({"Song"}));
    waitForIdle();
    EXPECT_EQ(backend->takeCalls(), QStringList({"clear songs", "clear playlists", "songs 1: Song", "playlists 0"}));
}

// Library changes restart a half-second wait; only the last one's snapshot
// is handed over, and only while the window shows.
TEST_F(SiriAudioIndexTest, TheSchedulerWaitsForQuiet)
{
    test::ManualPlayerClock clock;
    SiriAudioIndexScheduler scheduler(*model, index, clock);
    scheduler.setVisible(true);
    // The changes come 0.1 seconds apart, so each restarts the wait before it can run out. After
    // the loop 0.1 seconds have passed since the last one; 0.38 more make 0.48 and the final 0.03
    // make 0.51, just past the half second.
    for (int change = 1; change <= 10; ++change) {
        library->setTracks({record("A", QStringLiteral("Take %1").arg(change))});
        clock.advance(0.1);
    }
    clock.advance(0.38);
    EXPECT_FALSE(index.isWriting());
    EXPECT_TRUE(backend->takeCalls().isEmpty());
    clock.advance(0.03);
    waitForIdle();
    // The daily mix of the one song is the one playlist.
    EXPECT_EQ(backend->takeCalls(), QStringList({"clear songs", "clear playlists", "songs 1: Take 10", "playlists 1"}));

    MacTrack moved = record("A", "Take 10");
    // A bookmark is not part of what the index shows, so this change does not even start the wait.
    moved.bookmark = "another bookmark";
    library->setTracks({moved});
    EXPECT_EQ(clock.pendingTimers(), 0u);

    library->setTracks({record("A", "Take 11")});
    // The change above has started a wait; hiding the window must cancel it, and a full second
    // brings no write.
    scheduler.setVisible(false);
    clock.advance(1);
    EXPECT_FALSE(index.isWriting());
    EXPECT_TRUE(backend->takeCalls().isEmpty());
}

TEST_F(SiriAudioIndexTest, TheApplicationsIndexIsAJsonFile)
{
    JsonEntityIndexBackend json(home.filePath(QStringLiteral("cache")));
    Track track;
    track.id = Track::stableUUID("A");
    track.title = "Abbey";
    ASSERT_TRUE(json.indexSongs({SiriSongEntity::from(track)}).ok());
    // The playlists call completes a write, so the file is read after it even though there are no
    // playlists.
    ASSERT_TRUE(json.indexPlaylists({}).ok());
    QFile file(json.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.value("songs").toArray().size(), 1);
    EXPECT_EQ(object.value("songs")[0]["title"].toString(), "Abbey");
    // Closed and opened again below, so the second read starts from the beginning of the file as
    // it is after the deletion.
    file.close();
    // Removing a song that exists reaches the file without a playlists call after it.
    ASSERT_TRUE(json.deleteEntities(EntityIndexBackend::Kind::song, {track.id}).ok());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QJsonDocument::fromJson(file.readAll()).object().value("songs").toArray().isEmpty());
}

TEST_F(SiriAudioIndexTest, ClearingOrRemovingNothingLeavesTheFileUntilThePlaylistsCall)
{
    using Kind = EntityIndexBackend::Kind;
    JsonEntityIndexBackend json(home.filePath(QStringLiteral("cache")));
    const auto songsOnDisk = [&json] {
        QFile file(json.filePath());
        // -1 stands for a file that cannot be opened, so it is not confused with an empty list of
        // songs.
        return file.open(QIODevice::ReadOnly)
            ? QJsonDocument::fromJson(file.readAll()).object().value("songs").toArray().size()
            : qsizetype(-1);
    };
    ASSERT_TRUE(json.deleteAll(Kind::song).ok());
    ASSERT_TRUE(json.deleteAll(Kind::playlist).ok());
    // Clearing an index that was never written creates no file.
    EXPECT_FALSE(QFile::exists(json.filePath()));

    Track track;
    track.id = Track::stableUUID("A");
    ASSERT_TRUE(json.indexSongs({SiriSongEntity::from(track)}).ok());
    ASSERT_TRUE(json.indexPlaylists({}).ok());
    ASSERT_EQ(songsOnDisk(), 1);
    // The clear takes effect in memory while the file keeps the old song. A rebuild starts with
    // clears and ends with the playlists call, so a reader does not find an emptied index in
    // between.
    ASSERT_TRUE(json.deleteAll(Kind::song).ok());
    ASSERT_TRUE(json.deleteEntities(Kind::song, {}).ok());
    EXPECT_EQ(songsOnDisk(), 1);
    ASSERT_TRUE(json.indexPlaylists({}).ok());
    EXPECT_EQ(songsOnDisk(), 0);
}

TEST_F(SiriAudioIndexTest, TheJsonFileKeepsEachEntityOnceInItsFirstPlace)
{
    JsonEntityIndexBackend json(home.filePath(QStringLiteral("cache")));
    const auto song = [](const QString &key, const QString &title) {
        Track track;
        track.id = Track::stableUUID(key);
        track.title = title;
        // The umlaut and the quotes make the file's encoding and escaping part of the comparison
        // below, and the fractional duration does the same for numbers.
        track.artist = QStringLiteral("Ärtist \"%1\"").arg(key);
        track.durationSeconds = 61.5;
        return SiriSongEntity::from(track);
    };
    Playlist stored;
    stored.id = Track::stableUUID("P");
    stored.name = "Evening";
    const SiriPlaylistEntity playlist = SiriPlaylistEntity::from(stored);
    ASSERT_TRUE(json.indexSongs({song("A", "One"), song("B", "Two"), song("C", "Three")}).ok());
    // The list A, B, C becomes A, B, C, D: the new B takes the old one's place instead of going to
    // the end, and D is appended. Without A, the result is B, C, D.
    ASSERT_TRUE(json.indexSongs({song("D", "Four"), song("B", "Two again")}).ok());
    ASSERT_TRUE(json.deleteEntities(EntityIndexBackend::Kind::song, {Track::stableUUID("A")}).ok());
    ASSERT_TRUE(json.indexPlaylists({playlist}).ok());

    QJsonArray songs;
    for (const SiriSongEntity &kept : {song("B", "Two again"), song("C", "Three"), song("D", "Four")})
        songs.append(QJsonObject::fromVariantMap(toBusMap(kept)));
    const QJsonArray playlists {QJsonObject::fromVariantMap(toBusMap(playlist))};
    QFile file(json.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes are compared, not the parsed values, so spacing and number format count too.
    // QJsonObject sorts its keys, so the order in which they are given here does not matter.
    EXPECT_EQ(file.readAll(), Json::compact(QJsonObject {{"songs", songs}, {"playlists", playlists}}));
}

TEST_F(SiriAudioIndexTest, TheRevisionFollowsWhatTheIndexShows)
{
    Track song;
    song.id = Track::stableUUID("A");
    song.title = "Abbey";
    song.artist = "Band";
    song.albumTitle = "Road";
    song.durationSeconds = 200;
    song.bookmark = QByteArray("bookmark");
    Playlist playlist;
    playlist.id = Track::stableUUID("P");
    playlist.name = "Evening";
    // The playlist holds its own copy of the song, so the changes to the song below do not reach
    // it and are seen through the first argument alone.
    playlist.tracks = {song};
    const QByteArray base = SiriAudioIndexSnapshot::revisionOf({song}, {playlist});

    struct Case {
        const char *change;
        std::function<void(Track &, Playlist &)> apply;
        bool differs;
    };
    // Title and artist joined read "AbbeyBand" both before and after the text is moved, so a
    // revision over the bare texts would miss it; the fields must be kept apart. Bookmark and year
    // are not shown by the index and must leave the revision alone.
    const QList<Case> cases {
        {"title", [](Track &t, Playlist &) { t.title = "Abbey 2"; }, true},
        {"artist", [](Track &t, Playlist &) { t.artist = "Other"; }, true},
        {"album", [](Track &t, Playlist &) { t.albumTitle = "Street"; }, true},
        {"duration", [](Track &t, Playlist &) { t.durationSeconds = 201; }, true},
        {"id", [](Track &t, Playlist &) { t.id = Track::stableUUID("B"); }, true},
        {"text moved between fields",
            [](Track &t, Playlist &) {
                t.title = "AbbeyB";
                t.artist = "and";
            },
            true},
        {"playlist name", [](Track &, Playlist &p) { p.name = "Morning"; }, true},
        {"playlist song", [](Track &, Playlist &p) { p.tracks.append(p.tracks.first()); }, true},
        {"bookmark", [](Track &t, Playlist &) { t.bookmark = QByteArray("moved"); }, false},
        {"year", [](Track &t, Playlist &) { t.year = 1969; }, false},
    };
    for (const Case &c : cases) {
        // Fresh copies for each row keep one change from adding to the next.
        Track changed = song;
        Playlist changedPlaylist = playlist;
        c.apply(changed, changedPlaylist);
        EXPECT_EQ(SiriAudioIndexSnapshot::revisionOf({changed}, {changedPlaylist}) != base, c.differs) << c.change;
    }
    // A song alone and a playlist alone must not give the same revision, so the two lists are told
    // apart as well.
    EXPECT_NE(SiriAudioIndexSnapshot::revisionOf({song}, {}), SiriAudioIndexSnapshot::revisionOf({}, {playlist}));
}

TEST_F(SiriAudioIndexTest, APlayableLibraryIsSharedNotCopied)
{
    library->setTracks({record("A", "One"), record("B", "Two")});
    const QList<Track> tracks = model->tracks();
    // The same data pointer means that the returned list shares its storage with the input. When
    // no song has to be left out, a large library is thus not copied.
    EXPECT_EQ(SiriAudioLibrary::playableTracks(tracks).constData(), tracks.constData());
    // The last argument makes the second song unplayable, so now a shorter list has to be built.
    library->setTracks({record("A", "One"), record("B", "Two", "Artist", "Album", false)});
    const QList<Track> playable = SiriAudioLibrary::playableTracks(model->tracks());
    ASSERT_EQ(playable.size(), 1);
    EXPECT_EQ(playable[0].title, "One");
}
