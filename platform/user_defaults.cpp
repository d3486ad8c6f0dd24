#include "platform/user_defaults.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcDefaults, "velmo.defaults")

namespace velmo {

namespace {

constexpr qint64 kExactDoubleLimit = qint64(1) << 53;

// Each value is a one-key object naming its type: {"bool": true}.
std::optional<QJsonValue> encodeValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return QJsonObject {{QStringLiteral("bool"), value.toBool()}};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        const qint64 n = value.toLongLong();
        if (n >= -kExactDoubleLimit && n <= kExactDoubleLimit)
            return QJsonObject {{QStringLiteral("integer"), n}};
        return QJsonObject {{QStringLiteral("integer"), QString::number(n)}};
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject {{QStringLiteral("double"), value.toDouble()}};
    case QMetaType::QString:
        return QJsonObject {{QStringLiteral("string"), value.toString()}};
    case QMetaType::QByteArray:
        return QJsonObject {{QStringLiteral("data"), Json::fromData(value.toByteArray())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray items;
        for (const QVariant &item : value.toList()) {
            auto encoded = encodeValue(item);
            if (!encoded)
                return std::nullopt;
            items.append(*encoded);
        }
        return QJsonObject {{QStringLiteral("array"), items}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            auto encoded = encodeValue(it.value());
            if (!encoded)
                return std::nullopt;
            entries.insert(it.key(), *encoded);
        }
        return QJsonObject {{QStringLiteral("dictionary"), entries}};
    }
    default:
        if (value.metaType() == QMetaType::fromType<Date>())
            return QJsonObject {{QStringLiteral("date"), Json::fromDate(value.value<Date>())}};
        return std::nullopt;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    if (object.size() != 1)
        return std::nullopt;
    const QString type = object.begin().key();
    const QJsonValue v = object.begin().value();
    if (type == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (type == QLatin1String("integer")) {
        if (auto n = Json::toInteger(v))
            return QVariant(*n);
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    if (type == QLatin1String("double") && v.isDouble())
        return QVariant(v.toDouble());
    if (type == QLatin1String("string") && v.isString())
        return QVariant(v.toString());
    if (type == QLatin1String("data")) {
        auto data = Json::toData(v);
        return data ? std::optional<QVariant>(QVariant(*data)) : std::nullopt;
    }
    if (type == QLatin1String("date")) {
        auto date = Json::toDate(v);
        return date ? std::optional<QVariant>(QVariant::fromValue(*date)) : std::nullopt;
    }
    if (type == QLatin1String("array") && v.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : v.toArray()) {
            auto decoded = decodeValue(item);
            if (!decoded)
                return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (type == QLatin1String("dictionary") && v.isObject()) {
        QVariantMap map;
        const QJsonObject entries = v.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            auto decoded = decodeValue(it.value());
            if (!decoded)
                return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

QVariant normalised(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QStringList:
        return QVariant(value.toList());
    default:
        return value;
    }
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject *parent) : QObject(parent), m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults()
{
    if (m_dirty)
        (void)synchronize();
}

QString UserDefaults::standardFilePath()
{
    return QDir(AppPaths::configDirectory()).filePath(QStringLiteral("defaults.json"));
}

void UserDefaults::load()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    auto bytes = AtomicFile::read(m_filePath);
    std::optional<QJsonDocument> document;
    if (bytes)
        document = Json::parse(*bytes);
    const QJsonObject values = document ? document->object().value(QStringLiteral("values")).toObject() : QJsonObject();
    if (!document || !document->isObject()) {
        // Keep the unreadable file for the user instead of overwriting it later.
        qCWarning(lcDefaults) << "settings file unreadable, moved aside:" << m_filePath;
        (void)AtomicFile::moveAside(m_filePath);
        return;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto decoded = decodeValue(it.value()))
            m_values.insert(it.key(), *decoded);
        else
            qCWarning(lcDefaults) << "ignoring unreadable setting" << it.key();
    }
}

std::optional<QVariant> UserDefaults::object(const QString &key) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

namespace {
template<typename T> std::optional<T> typed(const std::optional<QVariant> &value, QMetaType type)
{
    if (!value || value->metaType() != type)
        return std::nullopt;
    return value->value<T>();
}
} // namespace

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    return typed<bool>(object(key), QMetaType::fromType<bool>());
}
std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    return typed<qint64>(object(key), QMetaType::fromType<qint64>());
}
std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    if (auto n = integerValue(key))
        return double(*n);
    return typed<double>(object(key), QMetaType::fromType<double>());
}
std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    return typed<QString>(object(key), QMetaType::fromType<QString>());
}
std::optional<QByteArray> UserDefaults::dataValue(const QString &key) const
{
    return typed<QByteArray>(object(key), QMetaType::fromType<QByteArray>());
}
std::optional<Date> UserDefaults::dateValue(const QString &key) const
{
    return typed<Date>(object(key), QMetaType::fromType<Date>());
}
std::optional<QVariantList> UserDefaults::arrayValue(const QString &key) const
{
    return typed<QVariantList>(object(key), QMetaType::fromType<QVariantList>());
}
std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString &key) const
{
    return typed<QVariantMap>(object(key), QMetaType::fromType<QVariantMap>());
}

bool UserDefaults::set(const QString &key, const QVariant &value)
{
    const QVariant stored = normalised(value);
    if (!encodeValue(stored))
        return false;
    const auto it = m_values.constFind(key);
    if (it != m_values.constEnd() && it->metaType() == stored.metaType() && *it == stored)
        return true;
    m_values.insert(key, stored);
    scheduleWrite();
    Q_EMIT valueChanged(key);
    return true;
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    scheduleWrite();
    Q_EMIT valueChanged(key);
}

void UserDefaults::scheduleWrite()
{
    m_dirty = true;
    if (m_writeScheduled)
        return;
    m_writeScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_writeScheduled = false;
        if (m_dirty)
            (void)synchronize();
    });
}

Result<void> UserDefaults::synchronize()
{
    if (!m_dirty)
        return {};
    QJsonObject values;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        values.insert(it.key(), *encodeValue(it.value()));
    QJsonObject root {{QStringLiteral("version"), 1}, {QStringLiteral("values"), values}};
    auto written = AtomicFile::write(m_filePath, Json::compact(root));
    if (!written) {
        qCWarning(lcDefaults) << written.error().message;
        return written;
    }
    m_dirty = false;
    return {};
}

} // namespace velmo
