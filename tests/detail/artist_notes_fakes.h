/*
 * Stands in for the artist notes and the radio, so tests need neither network nor sound. A photo
 * or biography request is logged, waits while its artist is held, copies a missing value from
 * remote to cache if the network is allowed, and answers from the cache. The tables and the held
 * set go by cacheKey(), the log by the name as given. The radio coordinator only records what it
 * is asked to start.
 */
#pragma once

#include "tests/support/silent_radio.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/radio/mac_radio_coordinator.h"

#include <qcoro/qcorotimer.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <chrono>

namespace velmo::test {

// Artist notes the test arranges: what the caches hold, what the "network"
// would bring, and artists whose requests wait until released.
class FakeArtistNotes : public ArtistNotesService {
public:
    // A refused lookup is still logged and held, and gets no answer even if the photo is cached.
    QCoro::Task<std::optional<QByteArray>> photo(QString artist, bool networkAllowed, bool lookUpAllowed) override
    {
        const QString key = cacheKey(artist);
        calls << QStringLiteral("photo:%1:%2").arg(artist, networkAllowed ? u"online" : u"offline");
        co_await waitWhileHeld(key);
        if (!lookUpAllowed || !canLookUp(artist))
            co_return std::nullopt;
        if (networkAllowed && !cache.value(key).imageData && remote.value(key).imageData)
            cache[key].imageData = remote.value(key).imageData;
        std::optional<QByteArray> answer = cache.value(key).imageData;
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> biography(QString artist, bool networkAllowed) override
    {
        const QString key = cacheKey(artist);
        calls << QStringLiteral("bio:%1:%2").arg(artist, networkAllowed ? u"online" : u"offline");
        co_await waitWhileHeld(key);
        if (networkAllowed && !cache.value(key).bio && remote.value(key).bio)
            cache[key].bio = remote.value(key).bio;
        std::optional<QString> answer = cache.value(key).bio;
        co_return answer;
    }

    // Takes a finished cache key, not an artist name, and neither logs nor waits.
    QCoro::Task<std::optional<ArtistInfo>> cachedInfo(QString key) override
    {
        std::optional<ArtistInfo> answer;
        if (cache.contains(key))
            answer = cache.value(key);
        co_return answer;
    }

    QHash<QString, ArtistInfo> cache;
    QHash<QString, ArtistInfo> remote;
    QSet<QString> held;
    QStringList calls;

private:
    // Polls every 5 ms, so a release needs a running event loop to be noticed.
    QCoro::Task<> waitWhileHeld(QString key)
    {
        while (held.contains(key))
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
};

// As the first base it is built before MacRadioCoordinator, whose constructor is handed the
// player; a plain member would be built too late.
struct SilentRadioPlayerHolder {
    SilentRadioPlayer silentPlayer;
};

// A coordinator whose state the test sets, noting the stations asked for.
class FakeRadioCoordinator : private SilentRadioPlayerHolder, public MacRadioCoordinator {
public:
    FakeRadioCoordinator()
        : MacRadioCoordinator(
            silentPlayer, [] { return QList<MacTrack>(); }, std::make_unique<NoRadioSession>(),
            [](MacRadioSource, QSet<QString>, QSet<QString>, int, CancellationToken)
                -> QCoro::Task<AIResult<MacRadioLoadResult>> { co_return AIError(AIError::Case::noResults); })
    { }

    using MacRadioCoordinator::setActivity;
    using MacRadioCoordinator::setErrorText;

    // Doesn't call the base, so state changes only when the test sets it.
    void start(const MacRadioSource &source, const QString &title) override { started << qMakePair(source, title); }

    QList<QPair<MacRadioSource, QString>> started;
};

} // namespace velmo::test
