#pragma once

#include "platform/result.h"

#include <QJsonObject>

namespace velmo {

// Figures about a finished mix.
struct CurationQuality {
    double playableRate = 0;
    double constraintPrecision = 0;
    double artistCoverage = 0;
    qint64 duplicateSongs = 0;
    qint64 adjacentSameArtist = 0;
    qint64 patternViolations = 0;

    // The rates compare as numbers, so a value that is not a number equals
    // nothing, not even itself.
    friend bool operator==(const CurationQuality &, const CurationQuality &) = default;

    // Every key is required.
    static Result<CurationQuality> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const CurationQuality &quality, size_t seed = 0);

} // namespace velmo
