#pragma once

#include "platform/date.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The JSON conventions of the application's files: compact output, dates as
// seconds since 2001-01-01 UTC, byte strings as Base64, UUIDs as upper-case
// text, absent optional fields left out, unknown keys ignored.
namespace velmo::Json {

QByteArray compact(const QJsonObject &object);
QByteArray compact(const QJsonArray &array);

QJsonValue fromDate(Date date);
QJsonValue fromData(const QByteArray &data);
QString uuidText(const QUuid &uuid);

// Strict readers: nothing for a value of another type.
std::optional<Date> toDate(const QJsonValue &value);
std::optional<QByteArray> toData(const QJsonValue &value);
std::optional<qint64> toInteger(const QJsonValue &value);
// Accepts the 36-character hyphenated form in either case.
std::optional<QUuid> parseUuid(const QString &text);

// Parses a whole document; nothing when it is not valid JSON.
std::optional<QJsonDocument> parse(const QByteArray &bytes, QString *error = nullptr);

inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QString> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<int> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<qint64> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<double> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<bool> &value)
{
    if (value)
        object.insert(key, *value);
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<Date> &value)
{
    if (value)
        object.insert(key, fromDate(*value));
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QByteArray> &value)
{
    if (value)
        object.insert(key, fromData(*value));
}
inline void insertIfPresent(QJsonObject &object, const QString &key, const std::optional<QUuid> &value)
{
    if (value)
        object.insert(key, uuidText(*value));
}

// Decodes one object the way a strict record decoder does: a required key
// that is missing, or any present key of the wrong type, fails the record.
// An optional key that is absent or null reads as nothing. The first failure
// is kept; later reads return defaults so decoders can read straight through.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonObject &object) : m_object(object) { }
    // Fails at once unless `value` is an object.
    static ObjectReader of(const QJsonValue &value);

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const;
    void fail(const QString &message);

    QString string(const QString &key);
    std::optional<QString> optionalString(const QString &key);
    qint64 integer(const QString &key);
    std::optional<qint64> optionalInteger(const QString &key);
    double number(const QString &key);
    std::optional<double> optionalNumber(const QString &key);
    bool boolean(const QString &key);
    std::optional<bool> optionalBoolean(const QString &key);
    Date date(const QString &key);
    std::optional<Date> optionalDate(const QString &key);
    QByteArray data(const QString &key);
    std::optional<QByteArray> optionalData(const QString &key);
    QUuid uuid(const QString &key);
    std::optional<QUuid> optionalUuid(const QString &key);
    QJsonObject object(const QString &key);
    std::optional<QJsonObject> optionalObject(const QString &key);
    QJsonArray array(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);
    QStringList stringList(const QString &key);
    std::optional<QStringList> optionalStringList(const QString &key);

private:
    template<typename T, typename Convert>
    std::optional<T> read(const QString &key, bool required, const char *typeName, Convert convert);

    QJsonObject m_object;
    QString m_error;
};

} // namespace velmo::Json
