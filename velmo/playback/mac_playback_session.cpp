/*
 * Converts a saved queue and its position to and from a JSON object. Decoding is all or nothing:
 * one bad member fails the whole session. Since JSON has no infinity or NaN, isEncodable() is the
 * test to make before toJson(), which does not check for itself.
 */
#include "velmo/playback/mac_playback_session.h"

#include "platform/json_coding.h"

#include <cmath>

namespace velmo {

namespace {

QJsonArray stringArray(const QStringList &strings)
{
    return QJsonArray::fromStringList(strings);
}

} // namespace

Result<MacPlaybackSession> MacPlaybackSession::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MacPlaybackSession session;
    session.queueIDs = reader.stringList(QStringLiteral("queueIDs"));
    session.currentTrackID = reader.string(QStringLiteral("currentTrackID"));
    session.elapsed = reader.number(QStringLiteral("elapsed"));
    session.duration = reader.number(QStringLiteral("duration"));
    session.queueTitle = reader.optionalString(QStringLiteral("queueTitle"));
    session.shuffleEnabled = reader.boolean(QStringLiteral("shuffleEnabled"));
    session.unshuffledQueueIDs = reader.optionalStringList(QStringLiteral("unshuffledQueueIDs"));
    session.playCounted = reader.boolean(QStringLiteral("playCounted"));
    session.savedAt = reader.date(QStringLiteral("savedAt"));
    // Only the members themselves are checked, not how they relate. An elapsed time of 500 with a
    // duration of 200 still decodes; player_rules::restoredPosition is written to cope with such a
    // pair.
    if (!reader.ok())
        return Error::failure(reader.error());
    return session;
}

QJsonObject MacPlaybackSession::toJson() const
{
    QJsonObject object {
        {QStringLiteral("queueIDs"), stringArray(queueIDs)},
        {QStringLiteral("currentTrackID"), currentTrackID},
        {QStringLiteral("elapsed"), elapsed},
        {QStringLiteral("duration"), duration},
        {QStringLiteral("shuffleEnabled"), shuffleEnabled},
        {QStringLiteral("playCounted"), playCounted},
        {QStringLiteral("savedAt"), Json::fromDate(savedAt)},
    };
    Json::insertIfPresent(object, QStringLiteral("queueTitle"), queueTitle);
    // Tests for presence, not content: an empty list is still written, as [], and only an absent
    // one is left out.
    if (unshuffledQueueIDs)
        object.insert(QStringLiteral("unshuffledQueueIDs"), stringArray(*unshuffledQueueIDs));
    return object;
}

bool MacPlaybackSession::isEncodable() const
{
    // These three are the only members stored as floating-point numbers; the date is tested
    // through its offset from the reference date.
    return std::isfinite(elapsed) && std::isfinite(duration) && std::isfinite(savedAt.sinceReference());
}

} // namespace velmo
