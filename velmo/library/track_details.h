#pragma once

#include "platform/result.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The credits of one track, as the AI look-up found them.
struct TrackDetails {
    std::optional<QString> genre;
    QStringList songwriters;
    QStringList producers;
    std::optional<QString> releaseDate;

    friend bool operator==(const TrackDetails &, const TrackDetails &) = default;

    // Nothing worth showing: no genre, people or release date.
    bool isEmpty() const;

    // "songwriters" and "producers" are required; the others may be missing.
    static Result<TrackDetails> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const TrackDetails &details, size_t seed = 0);

} // namespace velmo
