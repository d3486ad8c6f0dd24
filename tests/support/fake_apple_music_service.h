/*
 * Stands in for Apple Music with a service and a player held in memory, both driven by the test. A
 * service operation records its call, passes an optional gate and an optional hold, and then
 * answers from the public fields, so a test can watch a request in flight and change its outcome
 * before letting it go on. The player keeps a queue, a position and a time that move when told to.
 * Holds are timers whose timeout resumes the waiting coroutine, so the event loop has to run after
 * a release.
 */
#pragma once

#include "velmo/musicservice/apple_music_player.h"
#include "velmo/musicservice/apple_music_service.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

namespace velmo::test {

// Runs a task of the Apple Music player to its end; false when it did not
// end within 5 s.
inline bool finish(QCoro::Task<> task)
{
    // The lambda captures nothing: the task is a parameter, so the coroutine's own frame keeps it
    // alive across suspensions.
    bool done = false;
    auto watch = [](QCoro::Task<> task, bool &done) -> QCoro::Task<> {
        co_await task;
        done = true;
    };
    // QCoro tasks start at once, so a task that has nothing to wait for has set the flag before
    // the wait below begins.
    QCoro::Task<> watching = watch(std::move(task), done);
    return QTest::qWaitFor([&] { return done; }, 5000);
}

// An application music player whose time, skips and advances the test
// drives: nothing plays, `time` is whatever the test sets (NaN too).
class ManualAppleMusicPlayer final : public AppleMusic::Player {
public:
    AppleMusic::PlayerState playerState;
    double time = 0;
    // Index into the queue's entries. The test may set it directly; setQueue and step move it.
    qsizetype current = 0;
    // Scripted failures of the transport.
    std::optional<Error> playFailure, nextFailure, previousFailure;
    // Holds setQueue, play and the two skips, in order. Pausing, stopping and changing modes are
    // not recorded, and seeks are counted separately.
    QStringList calls;
    // Calls of setPlaybackTime.
    int seeks = 0;
    // Called as a queue is handed over.
    std::function<void()> onSetQueue;

    // From now on play() waits until `releasePlay`.
    void holdPlay() { m_playHold = std::make_unique<QTimer>(); }
    // The zero timer fires from the event loop, not inside this call. It fires once, so play()
    // must be waiting by then to be resumed. Without a hold nothing happens.
    void releasePlay()
    {
        if (m_playHold) {
            m_playHold->setSingleShot(true);
            m_playHold->start(0);
        }
    }

    const AppleMusic::Queue &queue() const override { return m_queue; }
    void setQueue(AppleMusic::Queue queue) override
    {
        calls << QStringLiteral("setQueue");
        // Runs before the queue is replaced, so the hook still sees the old queue and position.
        if (onSetQueue)
            onSetQueue();
        // Read before the move below empties the argument. The time is left as it was.
        current = queue.startIndex;
        m_queue = std::move(queue);
    }
    // Changes the queue already held; a queue set later brings its own value.
    void setAffectsListeningHistory(bool affects) override { m_queue.affectsListeningHistory = affects; }

    QCoro::Task<Result<void>> play() override
    {
        // Recorded before the wait, so a test can see that play() was called while it is held.
        calls << QStringLiteral("play");
        if (m_playHold) {
            QTimer *timer = m_playHold.get();
            co_await qCoro(timer, &QTimer::timeout);
            // The coroutine resumes inside the timer's own signal, so the timer must not be
            // deleted on the spot. Releasing it also ends the hold: the next play() does not wait.
            m_playHold.release()->deleteLater();
        }
        // Looked at after the wait, so a failure set during a hold still counts. The status stays
        // unchanged then.
        if (playFailure)
            co_return *playFailure;
        playerState.status = AppleMusic::PlaybackStatus::playing;
        co_return Result<void>();
    }
    QCoro::Task<Result<void>> skipToNextEntry() override
    {
        calls << QStringLiteral("skipToNextEntry");
        // A scripted failure leaves the entry and the time where they were. It stays set, so later
        // skips fail too until the test clears it.
        if (nextFailure)
            co_return *nextFailure;
        co_return step(+1);
    }
    QCoro::Task<Result<void>> skipToPreviousEntry() override
    {
        calls << QStringLiteral("skipToPreviousEntry");
        if (previousFailure)
            co_return *previousFailure;
        co_return step(-1);
    }
    void pause() override { playerState.status = AppleMusic::PlaybackStatus::paused; }
    void stop() override { playerState.status = AppleMusic::PlaybackStatus::stopped; }

    double playbackTime() const override { return time; }
    void setPlaybackTime(double seconds) override
    {
        ++seeks;
        time = seconds;
    }

    AppleMusic::PlayerState state() const override { return playerState; }
    void setShuffleMode(AppleMusic::ShuffleMode mode) override { playerState.shuffleMode = mode; }
    void setRepeatMode(AppleMusic::RepeatMode mode) override { playerState.repeatMode = mode; }

    // The current entry ends: the next one plays, as the repeat mode says;
    // after the last one the player stops.
    void advance()
    {
        // Repeating one entry comes down to this reset: the entry stays current and the status is
        // kept.
        time = 0;
        if (playerState.repeatMode == AppleMusic::RepeatMode::one)
            return;
        // A failed step has left the position alone, so the player stops on the last entry.
        if (!step(+1))
            playerState.status = AppleMusic::PlaybackStatus::stopped;
    }

private:
    // Moves the position by one entry in either direction and starts it at time 0; a failure
    // changes nothing.
    Result<void> step(int by)
    {
        const qsizetype count = m_queue.entries.size();
        qsizetype next = current + by;
        // Wraps at both ends when repeating the whole queue: with three entries, 2 + 1 = 3 becomes
        // 0, and 0 - 1 = -1 becomes 2. The count is checked because the remainder by zero is
        // undefined.
        if ((next < 0 || next >= count) && playerState.repeatMode == AppleMusic::RepeatMode::all && count > 0)
            next = (next + count) % count;
        // Reached past either end without repeat, and for an empty queue in whatever mode.
        if (next < 0 || next >= count)
            return Error::failure(QStringLiteral("No such entry."));
        current = next;
        time = 0;
        return {};
    }

    AppleMusic::Queue m_queue;
    std::unique_ptr<QTimer> m_playHold;
};

// Apple Music from items the test keeps in memory: scriptable authorisation
// and subscription, a failure or a hold per operation, and every call
// recorded by its name.
class FakeAppleMusicService final : public AppleMusic::Service {
public:
    // Keys for the failures and the holds, one for each asynchronous operation of the service.
    enum class Operation {
        requestAuthorization,
        subscription,
        searchCatalog,
        libraryItems,
        tracks,
        artistRelationships,
        artists
    };

    AppleMusic::AuthorizationStatus status = AppleMusic::AuthorizationStatus::notDetermined;
    // What a request for authorisation leaves.
    AppleMusic::AuthorizationStatus statusAfterRequest = AppleMusic::AuthorizationStatus::authorized;
    AppleMusic::Subscription currentSubscription {true};
    bool account = true;

    // searchCatalog looks through the catalogue, libraryItems pages through the library. The two
    // are independent, so an item meant for both has to be put in both.
    AppleMusic::Items catalog;
    AppleMusic::Items library;
    // By the collection's identifier.
    QHash<QString, QList<AppleMusic::Track>> collectionTracks;
    // By the artist's identifier.
    QHash<QString, AppleMusic::ArtistRelationships> relationships;
    // By the item's identifier.
    QHash<QString, QList<AppleMusic::Artist>> itemArtists;
    // Catalogue search answers by term, in place of matching `catalog`.
    QHash<QString, AppleMusic::Items> searchAnswers;
    // Searches for these terms fail.
    QSet<QString> failingSearches;
    // What the last catalogue search asked for, and its cancellation.
    QSet<AppleMusic::ItemType> lastSearchTypes;
    // This and the two fields beside it are set before the search waits, so they can be checked
    // while it is held.
    int lastSearchLimit = 0;
    CancellationToken lastSearchCancel;

    // An entry stays in force until the test removes it. It is looked up after the gate and the
    // hold, so it can also be added while a call waits.
    std::map<Operation, Error> failures;
    // The operation's name, followed by its argument where there is one, such as the search term
    // or the item's identifier. libraryItems adds the type as a number, the limit and the offset.
    QStringList calls;
    // The cancellation of the last request for tracks or an artist's items.
    CancellationToken lastCancel;
    ManualAppleMusicPlayer manualPlayer;
    // Awaited by each call once recorded, when set: holds single calls.
    std::function<QCoro::Task<>(QString call)> gate;

    // The operation waits from now on until `release`.
    void hold(Operation operation) { m_holds[operation] = std::make_unique<QTimer>(); }
    // Starts the timer and leaves the hold in place: the first waiting call to resume removes it.
    // A call has to be waiting when the timer fires; with no hold set this does nothing.
    void release(Operation operation)
    {
        if (const auto it = m_holds.find(operation); it != m_holds.end()) {
            it->second->setSingleShot(true);
            it->second->start(0);
        }
    }
    // Stays true after a release until a waiting call has resumed.
    bool isHeld(Operation operation) const { return m_holds.contains(operation); }

    AppleMusic::AuthorizationStatus authorizationStatus() const override { return status; }
    QCoro::Task<AppleMusic::AuthorizationStatus> requestAuthorization() override
    {
        QCoro::Task<> passing = pass(Operation::requestAuthorization, QStringLiteral("requestAuthorization"));
        co_await passing;
        // Changed after the wait, so authorizationStatus keeps giving the old answer while the
        // request is held. The failures map is not consulted for this operation.
        status = statusAfterRequest;
        co_return status;
    }
    QCoro::Task<Result<AppleMusic::Subscription>> subscription(CancellationToken) override
    {
        QCoro::Task<> passing = pass(Operation::subscription, QStringLiteral("subscription"));
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::subscription))
            co_return *failure;
        co_return currentSubscription;
    }
    QCoro::Task<Result<AppleMusic::Items>> searchCatalog(
        QString term, QSet<AppleMusic::ItemType> types, int limit, CancellationToken cancel) override
    {
        // Recorded ahead of the wait, so a test can examine or follow the cancellation mid-search.
        // The fake itself does not end early when cancelled.
        lastSearchTypes = types;
        lastSearchLimit = limit;
        lastSearchCancel = cancel;
        QCoro::Task<> passing = pass(Operation::searchCatalog, QStringLiteral("searchCatalog ") + term);
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::searchCatalog))
            co_return *failure;
        // Outcomes are tried in a fixed order: a failure of the operation, a failing term, a
        // scripted answer, then matching the catalogue.
        if (failingSearches.contains(term))
            co_return Error::failure(QStringLiteral("The search failed."));
        // A scripted answer is returned whole, without applying the types or the limit.
        if (const auto answer = searchAnswers.constFind(term); answer != searchAnswers.cend())
            co_return *answer;
        // Matches a part of the text in either case; an empty term matches everything.
        const auto matches = [&](const QString &text) { return text.contains(term, Qt::CaseInsensitive); };
        AppleMusic::Items found;
        // The limit applies to each kind separately: with a limit of 5, a search for songs and
        // albums can return ten items.
        for (const AppleMusic::Song &song : catalog.songs) {
            if (types.contains(AppleMusic::ItemType::songs) && matches(song.title) && found.songs.size() < limit)
                found.songs << song;
        }
        for (const AppleMusic::Album &album : catalog.albums) {
            if (types.contains(AppleMusic::ItemType::albums) && matches(album.title) && found.albums.size() < limit)
                found.albums << album;
        }
        for (const AppleMusic::Artist &artist : catalog.artists) {
            if (types.contains(AppleMusic::ItemType::artists) && matches(artist.name) && found.artists.size() < limit)
                found.artists << artist;
        }
        for (const AppleMusic::Playlist &playlist : catalog.playlists) {
            if (types.contains(AppleMusic::ItemType::playlists) && matches(playlist.name)
                && found.playlists.size() < limit)
                found.playlists << playlist;
        }
        co_return found;
    }
    QCoro::Task<Result<AppleMusic::Items>> libraryItems(
        AppleMusic::ItemType type, int limit, int offset, CancellationToken) override
    {
        QCoro::Task<> passing = pass(
            Operation::libraryItems, QStringLiteral("libraryItems %1 %2 %3").arg(int(type)).arg(limit).arg(offset));
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::libraryItems))
            co_return *failure;
        AppleMusic::Items page;
        // Fills just the list of the requested kind. An offset past the end gives an empty page,
        // which is how a caller paging through sees the end.
        switch (type) {
        case AppleMusic::ItemType::songs:
            page.songs = library.songs.mid(offset, limit);
            break;
        case AppleMusic::ItemType::albums:
            page.albums = library.albums.mid(offset, limit);
            break;
        case AppleMusic::ItemType::artists:
            page.artists = library.artists.mid(offset, limit);
            break;
        case AppleMusic::ItemType::playlists:
            page.playlists = library.playlists.mid(offset, limit);
            break;
        }
        co_return page;
    }
    QCoro::Task<Result<QList<AppleMusic::Track>>> tracks(
        AppleMusic::Collection collection, bool, CancellationToken cancel) override
    {
        lastCancel = cancel;
        // The collection is a variant whose alternatives all carry an identifier, so one generic
        // visitor serves them.
        const QString id = std::visit([](const auto &item) { return item.id.rawValue; }, collection);
        QCoro::Task<> passing = pass(Operation::tracks, QStringLiteral("tracks ") + id);
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::tracks))
            co_return *failure;
        // An unknown identifier gives an empty list, not a failure.
        co_return collectionTracks.value(id);
    }
    QCoro::Task<Result<AppleMusic::ArtistRelationships>> artistRelationships(
        AppleMusic::Artist artist, bool, CancellationToken cancel) override
    {
        // Shared with tracks, so it holds the token of whichever of the two was asked last.
        lastCancel = cancel;
        QCoro::Task<> passing
            = pass(Operation::artistRelationships, QStringLiteral("artistRelationships ") + artist.id.rawValue);
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::artistRelationships))
            co_return *failure;
        co_return relationships.value(artist.id.rawValue);
    }
    QCoro::Task<Result<QList<AppleMusic::Artist>>> artists(
        AppleMusic::ArtistSubject subject, CancellationToken) override
    {
        const QString id = std::visit([](const auto &item) { return item.id.rawValue; }, subject);
        QCoro::Task<> passing = pass(Operation::artists, QStringLiteral("artists ") + id);
        co_await passing;
        if (const std::optional<Error> failure = failureOf(Operation::artists))
            co_return *failure;
        // Keyed by the subject's own identifier, not the artist's; an unknown one gives an empty
        // list.
        co_return itemArtists.value(id);
    }

    bool hasAccount() const override { return account; }
    AppleMusic::Player &player() override { return manualPlayer; }

private:
    // The common path of the operations: record, then gate, then hold. The call is taken by value,
    // so it outlives the caller's temporary while this is suspended.
    QCoro::Task<> pass(Operation operation, QString call)
    {
        calls << call;
        if (gate) {
            QCoro::Task<> gating = gate(call);
            co_await gating;
        }
        // Looked up after the gate, so a hold set while the call was gated still applies to it.
        if (const auto it = m_holds.find(operation); it != m_holds.end()) {
            // The raw pointer is taken before waiting because the map entry may be gone on
            // resuming, erased by another call that waited on the same timer.
            QTimer *timer = it->second.get();
            co_await qCoro(timer, &QTimer::timeout);
            // Resumed inside the timer's signal: it goes later. Calls that
            // waited together resume together; the first removes the hold.
            if (const auto held = m_holds.find(operation); held != m_holds.end()) {
                held->second.release()->deleteLater();
                m_holds.erase(held);
            }
        }
    }
    std::optional<Error> failureOf(Operation operation) const
    {
        const auto it = failures.find(operation);
        // Returns a copy, so the test may change the map afterwards.
        return it == failures.end() ? std::nullopt : std::optional(it->second);
    }

    // One timer for each held operation, shared by the calls that wait on it. Holding again
    // replaces the timer, so it should not be done while calls are still waiting on the old one.
    std::map<Operation, std::unique_ptr<QTimer>> m_holds;
};

} // namespace velmo::test
