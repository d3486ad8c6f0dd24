/*
 * Converts the figures of a mix to and from a JSON object and hashes them. Reading and writing
 * share one set of key names, so what `toJson` writes is found again by `fromJson`, and the hash
 * is built to agree with the defaulted equality.
 */
#include "velmo/ai/curation_quality.h"

#include "platform/json_coding.h"

#include <QHashFunctions>

namespace velmo {

namespace {

namespace Key {
// Renaming a key makes JSON written under the old name unreadable, because a missing key is an
// error.
const QString playableRate = QStringLiteral("playableRate");
const QString constraintPrecision = QStringLiteral("constraintPrecision");
const QString artistCoverage = QStringLiteral("artistCoverage");
const QString duplicateSongs = QStringLiteral("duplicateSongs");
const QString adjacentSameArtist = QStringLiteral("adjacentSameArtist");
const QString patternViolations = QStringLiteral("patternViolations");
} // namespace Key

} // namespace

Result<CurationQuality> CurationQuality::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    CurationQuality quality;
    quality.playableRate = reader.number(Key::playableRate);
    quality.constraintPrecision = reader.number(Key::constraintPrecision);
    quality.artistCoverage = reader.number(Key::artistCoverage);
    quality.duplicateSongs = reader.integer(Key::duplicateSongs);
    quality.adjacentSameArtist = reader.integer(Key::adjacentSameArtist);
    quality.patternViolations = reader.integer(Key::patternViolations);
    // The reader is asked once, after all six reads, so a partly filled `quality` is dropped here
    // and does not reach the caller.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Curation quality: ") + reader.error());
    return quality;
}

QJsonObject CurationQuality::toJson() const
{
    return {
        {Key::playableRate, playableRate},
        {Key::constraintPrecision, constraintPrecision},
        {Key::artistCoverage, artistCoverage},
        {Key::duplicateSongs, duplicateSongs},
        {Key::adjacentSameArtist, adjacentSameArtist},
        {Key::patternViolations, patternViolations},
    };
}

size_t qHash(const CurationQuality &quality, size_t seed)
{
    // 0 and -0 are equal, so they hash alike.
    const auto rate = [](double value) { return value == 0 ? 0.0 : value; };
    // The first result seeds the second call, so all six figures end in one hash. A field added to
    // the struct but not here would keep the hash valid and only cause more collisions.
    seed
        = qHashMulti(seed, rate(quality.playableRate), rate(quality.constraintPrecision), rate(quality.artistCoverage));
    return qHashMulti(seed, quality.duplicateSongs, quality.adjacentSameArtist, quality.patternViolations);
}

} // namespace velmo
