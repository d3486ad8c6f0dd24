/*
 * Turns the JSON body of a release group search into plain values, all or nothing. The body is
 * parsed and its list taken out, then each entry is decoded by itself, and the first entry that
 * fails ends the decoding without a result.
 */
#include "velmo/online/music_brainz_release_group.h"

#include "platform/json_coding.h"

namespace velmo {

namespace {

std::optional<MBReleaseGroup> decodeReleaseGroup(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MBReleaseGroup group;
    group.id = reader.string(QStringLiteral("id"));
    group.title = reader.string(QStringLiteral("title"));
    group.firstReleaseDate = reader.optionalString(QStringLiteral("first-release-date"));
    // An absent credit list leaves the field unset, while an empty one sets it to an empty list.
    if (const std::optional<QJsonArray> credits = reader.optionalArray(QStringLiteral("artist-credit"))) {
        QList<MBArtistCredit> names;
        for (const QJsonValue &credit : *credits) {
            Json::ObjectReader creditReader = Json::ObjectReader::of(credit);
            const QString name = creditReader.string(QStringLiteral("name"));
            if (!creditReader.ok())
                return std::nullopt;
            names.append({name});
        }
        group.artistCredit = names;
    }
    // The reader remembers a failed read, so one check after all the fields covers them together.
    if (!reader.ok())
        return std::nullopt;
    return group;
}

} // namespace

std::optional<QList<MBReleaseGroup>> decodeReleaseGroupSearch(const QByteArray &body)
{
    const std::optional<QJsonDocument> document = Json::parse(body);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    const QJsonArray values = reader.array(QStringLiteral("release-groups"));
    if (!reader.ok())
        return std::nullopt;
    QList<MBReleaseGroup> groups;
    groups.reserve(values.size());
    for (const QJsonValue &value : values) {
        // With ten entries and a bad third one, the two already decoded are dropped too.
        std::optional<MBReleaseGroup> group = decodeReleaseGroup(value);
        if (!group)
            return std::nullopt;
        groups.append(std::move(*group));
    }
    return groups;
}

} // namespace velmo
