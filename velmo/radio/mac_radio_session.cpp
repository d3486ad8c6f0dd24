/*
 * Turns a station session into JSON bytes and back, and hashes it. Reading is all or nothing: each
 * member is fetched and checked first, and a session is filled in only once they have all passed.
 * Writing and hashing both take care that the iteration order of the heard sets does not show in
 * the result.
 */
#include "velmo/radio/mac_radio_session.h"

#include "velmo/ai/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace velmo {

namespace {

// A single element that is not a string rejects the whole list. An empty array is valid and gives
// an empty list, which is distinct from nothing.
std::optional<QStringList> strings(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

// Sorted, so that equal sessions write equal bytes.
OrderedJson sortedArray(const QSet<QString> &set)
{
    QStringList texts(set.cbegin(), set.cend());
    std::sort(texts.begin(), texts.end());
    return OrderedJson::array(texts);
}

} // namespace

QByteArray MacRadioSession::toJson() const
{
    OrderedJson object = OrderedJson::object();
    object.insert(QStringLiteral("source"), source.toJson());
    object.insert(QStringLiteral("title"), title);
    object.insert(QStringLiteral("vibe"), vibe);
    object.insert(QStringLiteral("trackIDs"), OrderedJson::array(trackIDs));
    object.insert(QStringLiteral("heardTrackIDs"), sortedArray(heardTrackIDs));
    object.insert(QStringLiteral("heardSongKeys"), sortedArray(heardSongKeys));
    if (currentTrackID)
        object.insert(QStringLiteral("currentTrackID"), *currentTrackID);
    object.insert(QStringLiteral("updatedAt"), updatedAt.sinceReference());
    return object.toJson();
}

std::optional<MacRadioSession> MacRadioSession::fromJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing member comes back as an undefined value, which fails the same type tests as a
    // wrong one, so the checks below cover both cases.
    std::optional<MacRadioSource> source = MacRadioSource::fromJson(object.value(QStringLiteral("source")));
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue vibe = object.value(QStringLiteral("vibe"));
    std::optional<QStringList> trackIDs = strings(object.value(QStringLiteral("trackIDs")));
    const std::optional<QStringList> heardTrackIDs = strings(object.value(QStringLiteral("heardTrackIDs")));
    const std::optional<QStringList> heardSongKeys = strings(object.value(QStringLiteral("heardSongKeys")));
    const QJsonValue current = object.value(QStringLiteral("currentTrackID"));
    const QJsonValue updatedAt = object.value(QStringLiteral("updatedAt"));
    if (!source || !title.isString() || !vibe.isString() || !trackIDs || !heardTrackIDs || !heardSongKeys
        || !updatedAt.isDouble())
        return std::nullopt;
    // Absent, null and string are accepted here; a number, for example, rejects the whole session
    // instead of being dropped.
    if (!current.isUndefined() && !current.isNull() && !current.isString())
        return std::nullopt;

    MacRadioSession session;
    // The optionals are dereferenced without further tests from here on, which relies on the early
    // returns above.
    session.source = std::move(*source);
    session.title = title.toString();
    session.vibe = vibe.toString();
    session.trackIDs = std::move(*trackIDs);
    session.heardTrackIDs = QSet<QString>(heardTrackIDs->cbegin(), heardTrackIDs->cend());
    session.heardSongKeys = QSet<QString>(heardSongKeys->cbegin(), heardSongKeys->cend());
    if (current.isString())
        session.currentTrackID = current.toString();
    // The counterpart of sinceReference() in toJson; the two must keep using the same reference
    // point and unit.
    session.updatedAt = Date::fromReference(updatedAt.toDouble());
    return session;
}

// Takes in the same members that equality compares, so equal sessions hash equally. A member added
// to the struct can be left out here without breaking that, but would then not help to tell
// sessions apart.
size_t qHash(const MacRadioSession &session, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, session.source);
    seed = combine(seed, session.title);
    seed = combine(seed, session.vibe);
    seed = combine(seed, session.trackIDs);
    // Combined regardless of order, since two equal sets may iterate differently and an ordered
    // hash would then differ for equal sessions.
    seed = combine(seed, qHashRangeCommutative(session.heardTrackIDs.cbegin(), session.heardTrackIDs.cend()));
    seed = combine(seed, qHashRangeCommutative(session.heardSongKeys.cbegin(), session.heardSongKeys.cend()));
    seed = combine(seed, session.currentTrackID.value_or(QString()));
    // An absent current track and an empty one both feed an empty string in the line before; this
    // flag separates them.
    seed = combine(seed, bool(session.currentTrackID));
    return combine(seed, session.updatedAt.sinceReference());
}

} // namespace velmo
