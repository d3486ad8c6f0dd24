#pragma once

#include "velmo/ai/ai_radio_theme.h"

#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmo {

class OrderedJson;

// Where a station starts: a seed track, an album, an artist, a theme or a
// span of years. Two values are equal only when their case and every field
// of it are; the station key `id` is coarser.
struct MacRadioSource {
    // In this order: hashing feeds the case's number.
    enum class Kind { track, album, artist, theme, decade };

    Kind kind = Kind::artist;
    // track and album: the library identity (the album key for an album).
    QString stableID;
    QString title;
    // track and album: the artist shown.
    QString artistName;
    // artist: the name, unaltered.
    QString name;
    AIRadioTheme theme = AIRadioTheme::sixDegrees;
    // decade: the first and the last year, both included.
    int firstYear = 0;
    int lastYear = 0;

    static MacRadioSource track(QString stableID, QString title, QString artist);
    static MacRadioSource album(QString stableID, QString title, QString artist);
    static MacRadioSource artist(QString name);
    static MacRadioSource themed(AIRadioTheme theme);
    static MacRadioSource decade(int firstYear, int lastYear);

    // The station key: "track:", "album:", "artist:" (the name lower-cased,
    // nothing trimmed), "theme:" or "decade:" (the first year) and the
    // source's identity.
    QString id() const;

    // {"<case>":{…}}: track and album with "stableID", "title", "artist";
    // the others with "_0".
    OrderedJson toJson() const;
    // Nothing unless exactly one case member is there and its payload reads
    // (a known theme, a first year not after the last).
    static std::optional<MacRadioSource> fromJson(const QJsonValue &value);

    friend bool operator==(const MacRadioSource &a, const MacRadioSource &b);
};

size_t qHash(const MacRadioSource &source, size_t seed = 0);

} // namespace velmo
