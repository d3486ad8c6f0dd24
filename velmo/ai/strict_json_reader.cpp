/*
 * Reads JSON values by their exact type; text is never parsed as a number, nor a number taken as a
 * flag. The named reads go through `member`, directly or by way of `optionalArray`, and share one
 * flag, `m_ok`, which a failure clears for good. The static readers look at one value and leave
 * the flag alone, so their caller decides what a failure means. Since a required read returns a
 * plain default after a failure, `ok` must be checked before the finished record is used.
 */
#include "velmo/ai/strict_json_reader.h"

#include <QVariant>

#include <cmath>

namespace velmo {

std::optional<QString> StrictJsonReader::string(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> StrictJsonReader::integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The parser keeps an integer that fits 64 bits exactly; a number read
    // as a double counts when it is whole and within 64 bits (2.5 is not).
    const QVariant exact = value.toVariant();
    if (exact.typeId() == QMetaType::LongLong)
        return exact.toLongLong();
    const double number = value.toDouble();
    // The upper bound is excluded because 2^63 is one more than the largest qint64, while -2^63 is
    // itself a valid one. Past these checks the cast below is exact: 3.0 gives 3, whereas 2.5,
    // 1e20 and infinity give nothing.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<double> StrictJsonReader::number(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> StrictJsonReader::boolean(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

template<typename T> std::optional<T> StrictJsonReader::member(const QString &key, bool required)
{
    if (!m_ok)
        return std::nullopt;
    const QJsonValue value = m_object.value(key);
    // QJsonObject returns an undefined value for a key it lacks, so this covers both a missing
    // member and an explicit null.
    if (value.isUndefined() || value.isNull()) {
        if (required)
            m_ok = false;
        return std::nullopt;
    }
    // Stays empty when the type does not match, which the check after the chain turns into a
    // failure, even for an optional member.
    std::optional<T> read;
    if constexpr (std::is_same_v<T, QString>)
        read = string(value);
    else if constexpr (std::is_same_v<T, qint64>)
        read = integer(value);
    else if constexpr (std::is_same_v<T, double>)
        read = number(value);
    else if constexpr (std::is_same_v<T, bool>)
        read = boolean(value);
    else if constexpr (std::is_same_v<T, QJsonArray>) {
        if (value.isArray())
            read = value.toArray();
    }
    if (!read)
        m_ok = false;
    return read;
}

std::optional<QString> StrictJsonReader::optionalString(const QString &key)
{
    return member<QString>(key, false);
}

std::optional<qint64> StrictJsonReader::optionalInteger(const QString &key)
{
    return member<qint64>(key, false);
}

std::optional<double> StrictJsonReader::optionalNumber(const QString &key)
{
    return member<double>(key, false);
}

std::optional<bool> StrictJsonReader::optionalBool(const QString &key)
{
    return member<bool>(key, false);
}

std::optional<QStringList> StrictJsonReader::optionalStrings(const QString &key)
{
    return optionalArray<QString>(key, &StrictJsonReader::string);
}

std::optional<QList<qint64>> StrictJsonReader::optionalIntegers(const QString &key)
{
    return optionalArray<qint64>(key, &StrictJsonReader::integer);
}

QString StrictJsonReader::requiredString(const QString &key)
{
    // An empty string here may be a real value or the mark of a failure; only `ok` tells them
    // apart. The same holds for the 0 and false of the other required reads.
    return member<QString>(key, true).value_or(QString());
}

qint64 StrictJsonReader::requiredInteger(const QString &key)
{
    return member<qint64>(key, true).value_or(0);
}

double StrictJsonReader::requiredNumber(const QString &key)
{
    return member<double>(key, true).value_or(0);
}

bool StrictJsonReader::requiredBool(const QString &key)
{
    return member<bool>(key, true).value_or(false);
}

// `optionalArray` reads its array here from every file.
template std::optional<QJsonArray> StrictJsonReader::member<QJsonArray>(const QString &, bool);

} // namespace velmo
