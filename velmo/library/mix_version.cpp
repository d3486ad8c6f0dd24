/*
 * Reads, writes and hashes one earlier state of a mix, leaving the tracks and the recipe to their
 * own JSON code. Reading is all or nothing, and errors from the nested parts get this type's
 * prefix in front.
 */
#include "velmo/library/mix_version.h"

#include "platform/json_coding.h"

#include <QHashFunctions>

namespace velmo {

namespace {

namespace Key {
const QString createdAt = QStringLiteral("createdAt");
const QString tracks = QStringLiteral("tracks");
const QString recipe = QStringLiteral("recipe");
} // namespace Key

} // namespace

Result<MixVersion> MixVersion::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    MixVersion version;
    version.createdAt = reader.date(Key::createdAt);
    for (const QJsonValue &item : reader.array(Key::tracks)) {
        // The first track that cannot be read ends the whole read, with its own message rather
        // than the reader's.
        auto track = Track::fromJson(item);
        if (!track)
            return Error::failure(QStringLiteral("Mix version: ") + track.error().message);
        version.tracks.append(std::move(track).value());
    }
    // Checked here so that an absent recipe is reported as a missing key, before
    // MixRecipe::fromJson is handed an undefined value.
    if (!reader.has(Key::recipe))
        reader.fail(QStringLiteral("missing key \"recipe\""));
    if (!reader.ok())
        return Error::failure(QStringLiteral("Mix version: ") + reader.error());
    auto recipe = MixRecipe::fromJson(reader.object().value(Key::recipe));
    if (!recipe)
        return Error::failure(QStringLiteral("Mix version: ") + recipe.error().message);
    version.recipe = std::move(recipe).value();
    return version;
}

QJsonObject MixVersion::toJson() const
{
    QJsonArray trackObjects;
    for (const Track &track : tracks)
        trackObjects.append(track.toJson());
    return {
        {Key::createdAt, Json::fromDate(createdAt)},
        {Key::tracks, trackObjects},
        {Key::recipe, recipe.toJson()},
    };
}

size_t qHash(const MixVersion &version, size_t seed)
{
    seed = qHashMulti(seed, version.createdAt.sinceReference(), version.tracks.size(), version.tracks);
    // The seed carries the hash of the date and tracks into the recipe's hash.
    return qHash(version.recipe, seed);
}

} // namespace velmo
