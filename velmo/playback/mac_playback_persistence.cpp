/*
 * Keeps the playback state in the user defaults: session, repeat mode, play counts, last-played
 * times and listening events, each under its own key. Loading treats the entries independently, so
 * a damaged one falls back to its empty or default value and leaves the others intact. Within an
 * entry it is all or nothing. The save methods write the forms the loaders accept, and the event
 * list is cut to its limit in both directions.
 */
#include "velmo/playback/mac_playback_persistence.h"

#include "platform/json_coding.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

bool isInteger(const QVariant &value)
{
    // A double is refused even when it holds a whole number, and so is a bool.
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::Int || type == QMetaType::UInt;
}

std::optional<MacPlaybackSession> loadSession(const UserDefaults &defaults)
{
    const std::optional<QByteArray> data = defaults.dataValue(MacPlaybackPersistence::kSessionKey);
    if (!data)
        return std::nullopt;
    // Bytes that do not parse, a document that is not an object and a session that fromJson
    // rejects all count as having no session.
    const std::optional<QJsonDocument> document = Json::parse(*data);
    if (!document || !document->isObject())
        return std::nullopt;
    Result<MacPlaybackSession> session = MacPlaybackSession::fromJson(document->object());
    if (!session)
        return std::nullopt;
    return std::move(session).value();
}

// The whole map, or nothing at all when one value is not an integer.
PlayCountMap loadPlayCounts(const UserDefaults &defaults)
{
    const std::optional<QVariantMap> stored = defaults.dictionaryValue(MacPlaybackPersistence::kPlayCountsKey);
    if (!stored)
        return {};
    PlayCountMap counts;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (!isInteger(it.value()))
            return {};
        counts.insert(it.key(), it.value().toLongLong());
    }
    return counts;
}

// Likewise, from seconds since 1970; integers count as numbers.
LastPlayedMap loadLastPlayed(const UserDefaults &defaults)
{
    const std::optional<QVariantMap> stored = defaults.dictionaryValue(MacPlaybackPersistence::kLastPlayedKey);
    if (!stored)
        return {};
    LastPlayedMap lastPlayed;
    for (auto it = stored->cbegin(); it != stored->cend(); ++it) {
        if (!isInteger(it.value()) && it.value().typeId() != QMetaType::Double)
            return {};
        lastPlayed.insert(it.key(), Date::fromUnix(it.value().toDouble()));
    }
    return lastPlayed;
}

QList<MacListeningEvent> newest(QList<MacListeningEvent> events)
{
    // New events are appended at the end, so the oldest stand in front: a list three over the
    // limit loses its first three.
    if (events.size() > MacPlaybackPersistence::kListeningEventLimit)
        events.remove(0, events.size() - MacPlaybackPersistence::kListeningEventLimit);
    return events;
}

QList<MacListeningEvent> loadEvents(const UserDefaults &defaults)
{
    const std::optional<QByteArray> data = defaults.dataValue(MacPlaybackPersistence::kListeningEventsKey);
    if (!data)
        return {};
    const std::optional<QJsonDocument> document = Json::parse(*data);
    if (!document || !document->isArray())
        return {};
    QList<MacListeningEvent> events;
    const QJsonArray array = document->array();
    events.reserve(array.size());
    for (const QJsonValue &value : array) {
        Result<MacListeningEvent> event = MacListeningEvent::fromJson(value);
        // One unreadable event empties the whole history instead of leaving a gap in it.
        if (!event)
            return {};
        events.append(std::move(event).value());
    }
    return newest(std::move(events));
}

} // namespace

MacPlaybackStoredState MacPlaybackPersistence::load()
{
    MacPlaybackStoredState state;
    state.session = loadSession(m_defaults);
    // An absent text and an unrecognised one both end as `off`.
    state.repeatMode = repeatModeFromText(m_defaults.stringValue(kRepeatModeKey).value_or(QString()))
                           .value_or(DesktopRepeatMode::off);
    state.playCounts = loadPlayCounts(m_defaults);
    state.lastPlayed = loadLastPlayed(m_defaults);
    state.listeningEvents = loadEvents(m_defaults);
    return state;
}

void MacPlaybackPersistence::saveSession(const std::optional<MacPlaybackSession> &session)
{
    // A session that cannot be written must not leave an older one behind.
    if (!session || !session->isEncodable()) {
        m_defaults.remove(kSessionKey);
        return;
    }
    m_defaults.set(kSessionKey, Json::compact(session->toJson()));
}

void MacPlaybackPersistence::saveListening(
    const PlayCountMap &playCounts, const LastPlayedMap &lastPlayed, const QList<MacListeningEvent> &events)
{
    QVariantMap counts;
    for (auto it = playCounts.cbegin(); it != playCounts.cend(); ++it)
        counts.insert(it.key(), it.value());
    m_defaults.set(kPlayCountsKey, counts);

    QVariantMap times;
    // Stored as seconds since 1970, which loadLastPlayed turns back with Date::fromUnix.
    for (auto it = lastPlayed.cbegin(); it != lastPlayed.cend(); ++it)
        times.insert(it.key(), it.value().sinceUnix());
    m_defaults.set(kLastPlayedKey, times);

    // recordPlay trims its list already; cutting again here bounds the stored list whoever calls.
    const QList<MacListeningEvent> kept = newest(events);
    // JSON has no NaN or infinity, so a single event with such a date removes the stored list; the
    // counts and times written above stay. An empty list passes the test and is stored as an empty
    // array.
    const bool encodable = std::all_of(kept.cbegin(), kept.cend(),
        [](const MacListeningEvent &event) { return std::isfinite(event.playedAt.sinceReference()); });
    if (!encodable) {
        m_defaults.remove(kListeningEventsKey);
        return;
    }
    // 25,000 events take a good part of a second to encode: the store's
    // writer does it, not the window's thread.
    m_defaults.setData(kListeningEventsKey, [kept] {
        // This may run after saveListening has returned, so it works only on `kept`, captured by
        // value. QList shares its data until one side changes, so the capture itself copies no
        // events.
        QJsonArray array;
        for (const MacListeningEvent &event : kept)
            array.append(event.toJson());
        return Json::compact(array);
    });
}

void MacPlaybackPersistence::saveRepeatMode(DesktopRepeatMode mode)
{
    // Saved as text, not as the enum's number, so reordering the cases leaves stored settings
    // readable.
    m_defaults.set(kRepeatModeKey, toText(mode));
}

} // namespace velmo
