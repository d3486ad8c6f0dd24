#pragma once

#include <QString>

#include <optional>

namespace velmo {

// What a file name tells of a track when its tags say nothing: "03 - Intro"
// is track 3, "Intro".
struct TrackFileName {
    QString title;
    std::optional<qint64> trackNumber;

    friend bool operator==(const TrackFileName &, const TrackFileName &) = default;

    // `fromFileName` is the name without its extension. A leading number of one
    // to three digits followed by separators ("-", ".", "_", " ") is the track
    // number; the rest, trimmed, is the title. When nothing is left the title
    // is the whole name as given, while the number still counts.
    static TrackFileName titleAndTrackNumber(const QString &fromFileName);
};

} // namespace velmo
