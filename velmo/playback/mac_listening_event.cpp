/*
 * Translates one listening event to and from a JSON object. Both directions spell out the same
 * seven keys and have to change together, or events already stored would no longer read back.
 */
#include "velmo/playback/mac_listening_event.h"

#include "platform/json_coding.h"

namespace velmo {

Result<MacListeningEvent> MacListeningEvent::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MacListeningEvent event;
    event.id = reader.uuid(QStringLiteral("id"));
    event.trackID = reader.string(QStringLiteral("trackID"));
    event.title = reader.string(QStringLiteral("title"));
    event.artist = reader.string(QStringLiteral("artist"));
    event.albumTitle = reader.string(QStringLiteral("albumTitle"));
    event.durationSeconds = reader.integer(QStringLiteral("durationSeconds"));
    event.playedAt = reader.date(QStringLiteral("playedAt"));
    // The reads above are not checked one by one; the reader is asked once here, before the event
    // is handed out, so a partly filled event does not reach the caller.
    if (!reader.ok())
        return Error::failure(reader.error());
    return event;
}

QJsonObject MacListeningEvent::toJson() const
{
    return {
        {QStringLiteral("id"), Json::uuidText(id)},
        {QStringLiteral("trackID"), trackID},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("albumTitle"), albumTitle},
        {QStringLiteral("durationSeconds"), durationSeconds},
        {QStringLiteral("playedAt"), Json::fromDate(playedAt)},
    };
}

} // namespace velmo
