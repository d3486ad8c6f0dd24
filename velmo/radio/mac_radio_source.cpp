/*
 * Builds, compares, hashes and serialises a station source, a tagged value whose `kind` decides
 * which of the other fields mean anything. The factories fill the fields of their own case and
 * leave the rest at their defaults; equality, hashing and the JSON writer then read those same
 * fields. Reading JSON ends in a factory or in `seedFromJson`, so a parsed value has the same
 * shape as a built one. A new case therefore has to be added to the name table and to each switch
 * here.
 */
#include "velmo/radio/mac_radio_source.h"

#include "velmo/ai/ordered_json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <array>
#include <cmath>

namespace velmo {

namespace {

// Indexed by the number of `Kind`, in both directions: `toJson` looks a name up by kind and
// `fromJson` turns the index back into a kind. The order must match the enum, or an album would be
// written under another case's name.
const std::array<QString, 5> kCaseNames = {QStringLiteral("track"), QStringLiteral("album"), QStringLiteral("artist"),
    QStringLiteral("theme"), QStringLiteral("decade")};
const QString kPayload = QStringLiteral("_0");

// Accepts a JSON number without a fraction: 1990 and 1990.0 pass, 1990.5 and the string "1990" do
// not. The bound of 1e9 keeps the conversion below within the range of a 32-bit int.
std::optional<int> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 1e9)
        return std::nullopt;
    return int(number);
}

// Track and album share one payload, so the caller passes the kind in. All three members must be
// strings, though an empty string is accepted.
std::optional<MacRadioSource> seedFromJson(MacRadioSource::Kind kind, const QJsonObject &inner)
{
    const QJsonValue stableID = inner.value(QStringLiteral("stableID"));
    const QJsonValue title = inner.value(QStringLiteral("title"));
    const QJsonValue artist = inner.value(QStringLiteral("artist"));
    if (!stableID.isString() || !title.isString() || !artist.isString())
        return std::nullopt;
    MacRadioSource source;
    source.kind = kind;
    source.stableID = stableID.toString();
    source.title = title.toString();
    source.artistName = artist.toString();
    return source;
}

} // namespace

MacRadioSource MacRadioSource::track(QString stableID, QString title, QString artist)
{
    MacRadioSource source;
    source.kind = Kind::track;
    source.stableID = std::move(stableID);
    source.title = std::move(title);
    source.artistName = std::move(artist);
    return source;
}

MacRadioSource MacRadioSource::album(QString stableID, QString title, QString artist)
{
    // The two cases have the same fields, so the track factory fills them and only the kind is
    // replaced.
    MacRadioSource source = track(std::move(stableID), std::move(title), std::move(artist));
    source.kind = Kind::album;
    return source;
}

MacRadioSource MacRadioSource::artist(QString name)
{
    MacRadioSource source;
    source.kind = Kind::artist;
    source.name = std::move(name);
    return source;
}

MacRadioSource MacRadioSource::themed(AIRadioTheme theme)
{
    MacRadioSource source;
    source.kind = Kind::theme;
    source.theme = theme;
    return source;
}

MacRadioSource MacRadioSource::decade(int firstYear, int lastYear)
{
    MacRadioSource source;
    source.kind = Kind::decade;
    source.firstYear = firstYear;
    source.lastYear = lastYear;
    return source;
}

// Sources that differ can share a key: 1990 to 1999 and 1990 to 1995 both give "decade:1990", and
// a retitled track keeps its key because the title is left out.
QString MacRadioSource::id() const
{
    switch (kind) {
    case Kind::track:
        return QStringLiteral("track:") + stableID;
    case Kind::album:
        return QStringLiteral("album:") + stableID;
    case Kind::artist:
        // QString::toLower is the default Unicode mapping, whatever the locale.
        return QStringLiteral("artist:") + name.toLower();
    case Kind::theme:
        return QStringLiteral("theme:") + toText(theme);
    case Kind::decade:
        return QStringLiteral("decade:") + QString::number(firstYear);
    }
    return {};
}

bool operator==(const MacRadioSource &a, const MacRadioSource &b)
{
    if (a.kind != b.kind)
        return false;
    // Fields of other cases are ignored, so a leftover value in one of them does not make two
    // sources differ.
    switch (a.kind) {
    case MacRadioSource::Kind::track:
    case MacRadioSource::Kind::album:
        return a.stableID == b.stableID && a.title == b.title && a.artistName == b.artistName;
    case MacRadioSource::Kind::artist:
        return a.name == b.name;
    case MacRadioSource::Kind::theme:
        return a.theme == b.theme;
    case MacRadioSource::Kind::decade:
        return a.firstYear == b.firstYear && a.lastYear == b.lastYear;
    }
    return false;
}

// Feeds the same fields that `operator==` compares, which keeps equal sources at equal hashes. A
// field hashed here but not compared there would break lookups in a QSet or QHash.
size_t qHash(const MacRadioSource &source, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(source.kind));
    switch (source.kind) {
    case MacRadioSource::Kind::track:
    case MacRadioSource::Kind::album:
        seed = combine(seed, source.stableID);
        seed = combine(seed, source.title);
        return combine(seed, source.artistName);
    case MacRadioSource::Kind::artist:
        return combine(seed, source.name);
    case MacRadioSource::Kind::theme:
        return combine(seed, toText(source.theme));
    case MacRadioSource::Kind::decade:
        seed = combine(seed, source.firstYear);
        return combine(seed, source.lastYear);
    }
    return seed;
}

OrderedJson MacRadioSource::toJson() const
{
    OrderedJson inner = OrderedJson::object();
    switch (kind) {
    case Kind::track:
    case Kind::album:
        inner.insert(QStringLiteral("stableID"), stableID);
        inner.insert(QStringLiteral("title"), title);
        inner.insert(QStringLiteral("artist"), artistName);
        break;
    case Kind::artist:
        inner.insert(kPayload, name);
        break;
    case Kind::theme:
        inner.insert(kPayload, toText(theme));
        break;
    case Kind::decade:
        // The years 1990 and 1999 are written as {"decade":{"_0":[1990,1999]}}.
        inner.insert(kPayload, OrderedJson::array({OrderedJson(firstYear), OrderedJson(lastYear)}));
        break;
    }
    OrderedJson outer = OrderedJson::object();
    outer.insert(kCaseNames[size_t(kind)], std::move(inner));
    return outer;
}

std::optional<MacRadioSource> MacRadioSource::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    std::optional<Kind> found;
    // The search goes on after a hit so that a second case name is noticed: an object with both
    // "track" and "album" is ambiguous and refused. Members with unknown names are passed over.
    for (size_t i = 0; i < kCaseNames.size(); ++i) {
        if (!object.contains(kCaseNames[i]))
            continue;
        if (found)
            return std::nullopt;
        found = Kind(i);
    }
    if (!found)
        return std::nullopt;
    const QJsonValue innerValue = object.value(kCaseNames[size_t(*found)]);
    if (!innerValue.isObject())
        return std::nullopt;
    const QJsonObject inner = innerValue.toObject();
    // Undefined for track and album, which do not read it; for the other cases an undefined value
    // fails the type checks below.
    const QJsonValue payload = inner.value(kPayload);
    switch (*found) {
    case Kind::track:
    case Kind::album:
        return seedFromJson(*found, inner);
    case Kind::artist:
        if (!payload.isString())
            return std::nullopt;
        return artist(payload.toString());
    case Kind::theme: {
        if (!payload.isString())
            return std::nullopt;
        const std::optional<AIRadioTheme> theme = aiRadioThemeFromText(payload.toString());
        if (!theme)
            return std::nullopt;
        return themed(*theme);
    }
    case Kind::decade: {
        if (!payload.isArray() || payload.toArray().size() != 2)
            return std::nullopt;
        const std::optional<int> first = wholeNumber(payload.toArray().at(0));
        const std::optional<int> last = wholeNumber(payload.toArray().at(1));
        // Equal years pass, giving a span of a single year.
        if (!first || !last || *first > *last)
            return std::nullopt;
        return decade(*first, *last);
    }
    }
    return std::nullopt;
}

} // namespace velmo
