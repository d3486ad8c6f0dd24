/*
 * Keeps a bounded list of listens as JSON under one settings key. Appending reads and decodes the
 * whole stored list, adds the new listen at the end, trims the front and writes everything back.
 * Decoding is all or nothing, so one bad record makes the stored value count as damaged, and
 * appending then copies it to another key before starting afresh.
 */
#include "velmo/applemusic/apple_music_listen_log.h"

#include "platform/user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace velmo {

AppleMusicListenLog::AppleMusicListenLog(UserDefaults &defaults, QString key, qsizetype limit)
    : m_defaults(defaults), m_key(std::move(key)), m_limit(limit)
{ }

namespace {

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue &value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in an array and the
    // brackets are cut off again, leaving strings quoted and escaped.
    const QByteArray array = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QByteArray AppleMusicListenLog::encode(const QList<AppleMusicListen> &listens)
{
    // By hand: a JSON object would sort the keys, and readers expect the
    // record's own order.
    QByteArray text = "[";
    for (const AppleMusicListen &listen : listens) {
        // Before the first record the text is just the opening bracket, so the comma goes only
        // between records.
        if (text.size() > 1)
            text += ',';
        text += "{\"songID\":" + jsonText(listen.songID) + ",\"title\":" + jsonText(listen.title)
            + ",\"artist\":" + jsonText(listen.artist) + ",\"album\":" + jsonText(listen.album) + ",\"duration\":"
            + jsonText(listen.duration) + ",\"playedAt\":" + jsonText(listen.playedAt.sinceReference()) + '}';
    }
    return text + ']';
}

std::optional<QList<AppleMusicListen>> AppleMusicListenLog::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<AppleMusicListen> listens;
    const QJsonArray array = document.array();
    listens.reserve(array.size());
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        const QJsonValue songID = object.value(QStringLiteral("songID")), title = object.value(QStringLiteral("title")),
                         artist = object.value(QStringLiteral("artist")), album = object.value(QStringLiteral("album")),
                         duration = object.value(QStringLiteral("duration")),
                         playedAt = object.value(QStringLiteral("playedAt"));
        // A value that is not an object turns into an empty one above and is turned down here.
        // Unknown extra keys are ignored, but a missing key or a wrong type rejects the whole
        // list.
        if (!value.isObject() || !songID.isString() || !title.isString() || !artist.isString() || !album.isString()
            || !duration.isDouble() || !playedAt.isDouble())
            return std::nullopt;
        listens.append({songID.toString(), title.toString(), artist.toString(), album.toString(), duration.toDouble(),
            Date::fromReference(playedAt.toDouble())});
    }
    return listens;
}

std::optional<QList<AppleMusicListen>> AppleMusicListenLog::read() const
{
    const std::optional<QByteArray> data = m_defaults.dataValue(m_key);
    return data ? decode(*data) : std::nullopt;
}

bool AppleMusicListenLog::append(const AppleMusicListen &listen, Date now)
{
    // JSON has no form for infinity or NaN: Qt writes null, which decode would reject together
    // with all other records.
    if (!std::isfinite(listen.duration) || !std::isfinite(listen.playedAt.sinceReference()))
        return false;
    QList<AppleMusicListen> listens;
    // An absent key simply starts an empty list. A present value that gives no data or does not
    // decode takes the path that sets it aside.
    if (m_defaults.contains(m_key)) {
        const std::optional<QByteArray> data = m_defaults.dataValue(m_key);
        std::optional<QList<AppleMusicListen>> stored = data ? decode(*data) : std::nullopt;
        if (stored) {
            listens = std::move(*stored);
        } else {
            // Up to a whole log of listens: kept aside, never dropped.
            const QString aside = m_key + QStringLiteral(".damaged-")
                + now.toDateTime().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            // Copies the raw stored object, whatever its type, because the set below overwrites
            // the original key.
            m_defaults.set(aside, *m_defaults.object(m_key));
        }
    }
    listens.append(listen);
    // The oldest records are at the front: with a limit of 500, a list of 501 loses its first one.
    if (listens.size() > m_limit)
        listens.remove(0, listens.size() - m_limit);
    m_defaults.set(m_key, encode(listens));
    return true;
}

} // namespace velmo
