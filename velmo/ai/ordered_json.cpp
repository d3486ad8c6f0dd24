/*
 * Builds JSON values as a tree that remembers the order of object members, and turns that tree
 * into compact text. An array keeps its elements in `m_elements`; an object keeps its values there
 * too, with the name of each at the same index of `m_keys`, so the two lists must grow together.
 * `toJson` starts one buffer and `write` walks the tree recursively, appending to it. The
 * `JsonSchema` functions sit on top: they start from `typed`, and the array, enumeration and
 * object ones insert what else they need, so a schema is an ordinary value that can be nested in
 * another.
 */
#include "velmo/ai/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmo {

OrderedJson::OrderedJson(bool value) : m_kind(Kind::boolean), m_bool(value)
{ }
OrderedJson::OrderedJson(int value) : m_kind(Kind::integer), m_integer(value)
{ }
OrderedJson::OrderedJson(qint64 value) : m_kind(Kind::integer), m_integer(value)
{ }
OrderedJson::OrderedJson(double value) : m_kind(Kind::number), m_number(value)
{ }
OrderedJson::OrderedJson(QString value) : m_kind(Kind::string), m_string(std::move(value))
{ }
// Needed for string literals: without this overload a `const char *` would convert to `bool`,
// which C++ prefers to a conversion through QString, and "string" would be written as true.
OrderedJson::OrderedJson(const char *value) : OrderedJson(QString::fromUtf8(value))
{ }

OrderedJson OrderedJson::array(std::vector<OrderedJson> elements)
{
    OrderedJson json;
    json.m_kind = Kind::array;
    json.m_elements = std::move(elements);
    return json;
}

OrderedJson OrderedJson::array(const QStringList &texts)
{
    OrderedJson json = array();
    for (const QString &text : texts)
        json.append(text);
    return json;
}

OrderedJson OrderedJson::object()
{
    OrderedJson json;
    json.m_kind = Kind::object;
    return json;
}

// Keeps `m_keys` and `m_elements` in step: a new key is appended to both, a known one only has its
// value replaced. Inserting a=1, b=2, a=3 therefore writes {"a":3,"b":2}. The key is found by a
// linear search, which suits small objects.
OrderedJson &OrderedJson::insert(const QString &key, OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::object);
    const qsizetype index = m_keys.indexOf(key);
    if (index >= 0) {
        m_elements[static_cast<size_t>(index)] = std::move(value);
    } else {
        m_keys.append(key);
        m_elements.push_back(std::move(value));
    }
    return *this;
}

OrderedJson &OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::array);
    m_elements.push_back(std::move(value));
    return *this;
}

QStringList OrderedJson::keys() const
{
    return m_keys;
}

OrderedJson OrderedJson::value(const QString &key) const
{
    // Only an object is searched. A missing key and a member that holds null both come back as a
    // null value, so look in `keys` when the difference matters.
    const qsizetype index = m_kind == Kind::object ? m_keys.indexOf(key) : -1;
    return index >= 0 ? m_elements[static_cast<size_t>(index)] : OrderedJson();
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    write(out);
    return out;
}

namespace {

// A scalar as Qt writes it: escaping and number forms are Qt's.
void writeScalar(QByteArray &out, const QJsonValue &value)
{
    // QJsonDocument takes an array or an object at its top, so the scalar is wrapped in a
    // one-element array and the brackets are cut off again: the text a"b becomes ["a\"b"], of
    // which "a\"b" is kept.
    const QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    out += text.mid(1, text.size() - 2);
}

} // namespace

void OrderedJson::write(QByteArray &out) const
{
    switch (m_kind) {
    case Kind::null:
        out += "null";
        return;
    case Kind::boolean:
        out += m_bool ? "true" : "false";
        return;
    case Kind::integer:
        // Written from the 64-bit integer itself, never by way of a double, which could not hold
        // every value above 2^53 exactly.
        out += QByteArray::number(m_integer);
        return;
    case Kind::number:
        writeScalar(out, m_number);
        return;
    case Kind::string:
        writeScalar(out, m_string);
        return;
    case Kind::array:
        out += '[';
        for (size_t i = 0; i < m_elements.size(); ++i) {
            if (i > 0)
                out += ',';
            m_elements[i].write(out);
        }
        out += ']';
        return;
    case Kind::object:
        out += '{';
        for (qsizetype i = 0; i < m_keys.size(); ++i) {
            if (i > 0)
                out += ',';
            // Names go through the same escaping as string values, so a quote or a control
            // character in a key still gives valid JSON.
            writeScalar(out, m_keys[i]);
            out += ':';
            m_elements[static_cast<size_t>(i)].write(out);
        }
        out += '}';
        return;
    }
}

namespace JsonSchema {

namespace {

// The common start of every schema here: "type" goes in first and so is written first, and an
// empty description leaves its member out altogether.
OrderedJson typed(const char *type, const QString &description)
{
    OrderedJson schema = OrderedJson::object();
    schema.insert(QStringLiteral("type"), type);
    if (!description.isEmpty())
        schema.insert(QStringLiteral("description"), description);
    return schema;
}

} // namespace

OrderedJson string(const QString &description)
{
    return typed("string", description);
}

OrderedJson integer(const QString &description)
{
    return typed("integer", description);
}

OrderedJson number(const QString &description)
{
    return typed("number", description);
}

OrderedJson boolean(const QString &description)
{
    return typed("boolean", description);
}

OrderedJson array(OrderedJson items, const QString &description)
{
    OrderedJson schema = typed("array", description);
    schema.insert(QStringLiteral("items"), std::move(items));
    return schema;
}

OrderedJson enumeration(const QStringList &cases, const QString &description)
{
    OrderedJson schema = typed("string", description);
    schema.insert(QStringLiteral("enum"), OrderedJson::array(cases));
    return schema;
}

// Properties a (required) and b (optional) give "type", then "properties" with a before b, then
// "required" holding only a. A name listed twice keeps its first place but takes the later schema.
OrderedJson object(const std::vector<Property> &properties, const QString &description)
{
    OrderedJson schema = typed("object", description);
    OrderedJson members = OrderedJson::object();
    QStringList required;
    for (const Property &property : properties) {
        members.insert(property.name, property.schema);
        if (property.required)
            required.append(property.name);
    }
    // The model writes the properties in the order the text lists them.
    schema.insert(QStringLiteral("properties"), std::move(members));
    // When nothing is required the member is left out rather than written as an empty array.
    if (!required.isEmpty())
        schema.insert(QStringLiteral("required"), OrderedJson::array(required));
    return schema;
}

} // namespace JsonSchema

} // namespace velmo
