#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmo {

// Reads one object of a model's answer into a record, by the rules every
// answer type keeps: a missing or null optional member is absent; a missing
// required member, a member of the wrong type or one bad array element fails
// the whole object; other members are ignored; values stay as they came.
// Once failed, every read gives nothing and `ok` stays false.
class StrictJsonReader {
public:
    explicit StrictJsonReader(QJsonObject object) : m_object(std::move(object)) { }

    bool ok() const { return m_ok; }

    std::optional<QString> optionalString(const QString &key);
    std::optional<qint64> optionalInteger(const QString &key);
    std::optional<double> optionalNumber(const QString &key);
    std::optional<bool> optionalBool(const QString &key);
    std::optional<QStringList> optionalStrings(const QString &key);
    std::optional<QList<qint64>> optionalIntegers(const QString &key);

    // An array whose elements `element` reads; nothing from it fails the
    // whole object.
    template<typename T>
    std::optional<QList<T>> optionalArray(
        const QString &key, const std::function<std::optional<T>(const QJsonValue &)> &element)
    {
        const std::optional<QJsonArray> array = member<QJsonArray>(key, false);
        if (!array)
            return std::nullopt;
        QList<T> values;
        values.reserve(array->size());
        for (const QJsonValue &value : *array) {
            std::optional<T> read = element(value);
            if (!read) {
                m_ok = false;
                return std::nullopt;
            }
            values.append(std::move(*read));
        }
        return values;
    }

    // Required members: a missing or null one fails the object.
    QString requiredString(const QString &key);
    qint64 requiredInteger(const QString &key);
    double requiredNumber(const QString &key);
    bool requiredBool(const QString &key);

    // Elements read alone, for `optionalArray`.
    static std::optional<QString> string(const QJsonValue &value);
    static std::optional<qint64> integer(const QJsonValue &value);
    static std::optional<double> number(const QJsonValue &value);
    static std::optional<bool> boolean(const QJsonValue &value);
    // A nested object read with the same rules by `read`.
    template<typename T>
    static std::optional<T> object(const QJsonValue &value, const std::function<T(StrictJsonReader &)> &read)
    {
        if (!value.isObject())
            return std::nullopt;
        StrictJsonReader reader(value.toObject());
        T record = read(reader);
        if (!reader.ok())
            return std::nullopt;
        return record;
    }

private:
    // The member as a `T`: nothing when missing or null (a failure when
    // `required`) or of another type (a failure).
    template<typename T> std::optional<T> member(const QString &key, bool required);

    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace velmo
