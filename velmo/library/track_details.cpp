/*
 * Converts a track's credits to and from JSON and hashes them; both directions use the same key
 * names, so they must change together.
 */
#include "velmo/library/track_details.h"

#include "platform/json_coding.h"

#include <QHashFunctions>

namespace velmo {

namespace {

namespace Key {
const QString genre = QStringLiteral("genre");
const QString songwriters = QStringLiteral("songwriters");
const QString producers = QStringLiteral("producers");
const QString releaseDate = QStringLiteral("releaseDate");
} // namespace Key

} // namespace

// An absent text and an empty one count alike here, though operator== tells them apart.
bool TrackDetails::isEmpty() const
{
    return genre.value_or(QString()).isEmpty() && songwriters.isEmpty() && producers.isEmpty()
        && releaseDate.value_or(QString()).isEmpty();
}

Result<TrackDetails> TrackDetails::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    TrackDetails details;
    details.genre = reader.optionalString(Key::genre);
    details.songwriters = reader.stringList(Key::songwriters);
    details.producers = reader.stringList(Key::producers);
    details.releaseDate = reader.optionalString(Key::releaseDate);
    // One check covers the four reads above; it has to come before the return, or a partly filled
    // value would get out.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Track details: ") + reader.error());
    return details;
}

QJsonObject TrackDetails::toJson() const
{
    QJsonObject object {
        {Key::songwriters, QJsonArray::fromStringList(songwriters)},
        {Key::producers, QJsonArray::fromStringList(producers)},
    };
    Json::insertIfPresent(object, Key::genre, genre);
    Json::insertIfPresent(object, Key::releaseDate, releaseDate);
    return object;
}

size_t qHash(const TrackDetails &details, size_t seed)
{
    // The presence flag goes in beside the text because an absent genre and an empty one compare
    // unequal, yet value_or() makes the same text of both.
    seed = qHashMulti(seed, details.genre.has_value(), details.genre.value_or(QString()));
    seed = qHashMulti(seed, details.songwriters, details.producers);
    return qHashMulti(seed, details.releaseDate.has_value(), details.releaseDate.value_or(QString()));
}

} // namespace velmo
