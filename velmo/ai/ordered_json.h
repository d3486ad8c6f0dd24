#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace velmo {

// A JSON value whose objects keep their members in the order they were
// inserted (QJsonObject sorts them), written compactly. Schemas of model
// answers are built with it, since their property order is the order the
// model is asked to write them in.
class OrderedJson {
public:
    OrderedJson() = default; // null
    OrderedJson(bool value);
    OrderedJson(int value);
    OrderedJson(qint64 value);
    OrderedJson(double value);
    OrderedJson(QString value);
    OrderedJson(const char *value);

    static OrderedJson array(std::vector<OrderedJson> elements = {});
    static OrderedJson array(const QStringList &texts);
    static OrderedJson object();

    // An object's member: a new key goes last, a known one keeps its place.
    OrderedJson &insert(const QString &key, OrderedJson value);
    // An array's next element.
    OrderedJson &append(OrderedJson value);

    bool isObject() const { return m_kind == Kind::object; }
    bool isArray() const { return m_kind == Kind::array; }
    QStringList keys() const;
    // A member of an object; null when it has none by that name.
    OrderedJson value(const QString &key) const;
    const std::vector<OrderedJson> &elements() const { return m_elements; }

    // Compact UTF-8 text, members in their order.
    QByteArray toJson() const;

private:
    enum class Kind { null, boolean, integer, number, string, array, object };
    void write(QByteArray &out) const;

    Kind m_kind = Kind::null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_number = 0;
    QString m_string;
    // An array's elements, or an object's values beside `m_keys`.
    std::vector<OrderedJson> m_elements;
    QStringList m_keys;
};

// The JSON Schema of a model's answer, each property as declared.
namespace JsonSchema {

OrderedJson string(const QString &description = {});
OrderedJson integer(const QString &description = {});
OrderedJson number(const QString &description = {});
OrderedJson boolean(const QString &description = {});
OrderedJson array(OrderedJson items, const QString &description = {});
// A string that is one of `cases`.
OrderedJson enumeration(const QStringList &cases, const QString &description = {});

struct Property {
    QString name;
    OrderedJson schema;
    bool required = false;
};
// An object schema with the properties in the order given; the required ones
// are listed as such.
OrderedJson object(const std::vector<Property> &properties, const QString &description = {});

} // namespace JsonSchema

} // namespace velmo
