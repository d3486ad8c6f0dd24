/*
 * Turns values into their JSON forms and back, refusing a value of the wrong kind instead of
 * coercing it. The free converters report a refusal as an empty optional, and ObjectReader builds
 * on them. Its typed readers come from one macro and pass through read(), which looks up the key,
 * runs the converter and records a failure in the reader. A caller can read the fields in a row
 * but must check ok() before using them, since a failed required read returns a default that looks
 * like real data.
 */
#include "platform/json_coding.h"

#include <QJsonParseError>

#include <cmath>

namespace velmo::Json {

// QJsonObject keeps its keys sorted, so the order of insertion does not change the bytes.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray compact(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QJsonValue fromDate(Date date)
{
    return date.sinceReference();
}

QJsonValue fromData(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<Date> toDate(const QJsonValue &value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return Date::fromReference(value.toDouble());
}

std::optional<QByteArray> toData(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    // Without the abort flag, characters outside the Base64 alphabet would be skipped and damaged
    // text would still decode. An empty string is valid and gives an empty array.
    auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<qint64> toInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // An integral number in range (3.0 counts); a fraction does not.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18)
        return std::nullopt;
    // Above 2^53 d may be rounded, so the stored integer is preferred: 9007199254740993 comes back
    // whole, though d holds 9007199254740992. The 9.2e18 bound lies just under 2^63 and keeps the
    // cast defined.
    return value.toInteger(qint64(d));
}

std::optional<QUuid> parseUuid(const QString &text)
{
    // Groups of 8, 4, 4, 4 and 12 digits plus four hyphens make 36, which puts the hyphens at 8,
    // 13, 18 and 23.
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return std::nullopt;
        } else if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 127) {
            return std::nullopt;
        }
    }
    const QUuid uuid = QUuid::fromString(text);
    // fromString gives a null UUID for text it cannot read, so null is a failure unless the text
    // itself spells it.
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

// `error` may be null; it is written only on failure.
std::optional<QJsonDocument> parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    return document;
}

ObjectReader ObjectReader::of(const QJsonValue &value)
{
    // toObject() gives an empty object for any other type, so later reads are harmless and the
    // failure recorded here stays the one reported.
    ObjectReader reader(value.toObject());
    if (!value.isObject())
        reader.fail(QStringLiteral("expected an object"));
    return reader;
}

bool ObjectReader::has(const QString &key) const
{
    const auto it = m_object.constFind(key);
    return it != m_object.constEnd() && !it->isNull();
}

// The message must not be empty, because ok() takes an empty error to mean success.
void ObjectReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
}

// An empty result for an optional key means either absent or of the wrong type; only ok() tells
// them apart.
template<typename T, typename Convert>
std::optional<T> ObjectReader::read(const QString &key, bool required, const char *typeName, Convert convert)
{
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd() || it->isNull()) {
        if (required)
            fail(QStringLiteral("missing key \"%1\"").arg(key));
        return std::nullopt;
    }
    std::optional<T> converted = convert(*it);
    // Both arguments go in with one arg() call, so a "%2" inside the key is not taken for a
    // placeholder.
    if (!converted)
        fail(QStringLiteral("key \"%1\" is not %2").arg(key, QLatin1String(typeName)));
    return converted;
}

namespace {

std::optional<QString> asString(const QJsonValue &v)
{
    return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}
std::optional<double> asNumber(const QJsonValue &v)
{
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}
std::optional<bool> asBool(const QJsonValue &v)
{
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}
std::optional<QUuid> asUuid(const QJsonValue &v)
{
    return v.isString() ? parseUuid(v.toString()) : std::nullopt;
}
std::optional<QJsonObject> asObject(const QJsonValue &v)
{
    return v.isObject() ? std::optional<QJsonObject>(v.toObject()) : std::nullopt;
}
std::optional<QJsonArray> asArray(const QJsonValue &v)
{
    return v.isArray() ? std::optional<QJsonArray>(v.toArray()) : std::nullopt;
}
// One item that is not a string refuses the whole list; an empty array gives an empty list.
std::optional<QStringList> asStringList(const QJsonValue &v)
{
    if (!v.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &item : v.toArray()) {
        if (!item.isString())
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

} // namespace

// The fallback is returned only after read() has recorded a failure. For {"n": 2.5}, integer("n")
// records that key "n" is not an integer and returns 0.
#define VELMO_READER_PAIR(Type, name, optionalName, typeName, convert, fallback)                                       \
    Type ObjectReader::name(const QString &key)                                                                        \
    {                                                                                                                  \
        return read<Type>(key, true, typeName, convert).value_or(fallback);                                            \
    }                                                                                                                  \
    std::optional<Type> ObjectReader::optionalName(const QString &key)                                                 \
    {                                                                                                                  \
        return read<Type>(key, false, typeName, convert);                                                              \
    }

VELMO_READER_PAIR(QString, string, optionalString, "a string", asString, QString())
VELMO_READER_PAIR(qint64, integer, optionalInteger, "an integer", toInteger, 0)
VELMO_READER_PAIR(double, number, optionalNumber, "a number", asNumber, 0.0)
VELMO_READER_PAIR(bool, boolean, optionalBoolean, "a Boolean", asBool, false)
VELMO_READER_PAIR(Date, date, optionalDate, "a date", toDate, Date())
VELMO_READER_PAIR(QByteArray, data, optionalData, "Base64 data", toData, QByteArray())
VELMO_READER_PAIR(QUuid, uuid, optionalUuid, "a UUID", asUuid, QUuid())
VELMO_READER_PAIR(QJsonObject, object, optionalObject, "an object", asObject, QJsonObject())
VELMO_READER_PAIR(QJsonArray, array, optionalArray, "an array", asArray, QJsonArray())
VELMO_READER_PAIR(QStringList, stringList, optionalStringList, "a list of strings", asStringList, QStringList())

#undef VELMO_READER_PAIR

} // namespace velmo::Json
