#include "platform/user_defaults_files.h"

#include "platform/atomic_file.h"
#include "platform/date.h"
#include "platform/deferred_data.h"
#include "platform/json_coding.h"
#include "platform/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDefaultsFiles, "velmo.defaults")

namespace velmo {

namespace {

constexpr qint64 kExactDoubleLimit = qint64(1) << 53;
const QString kFileType = QStringLiteral("file");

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
        if (value.metaType() == QMetaType::fromType<DeferredData>())
            return QJsonObject {{QStringLiteral("data"), Json::fromData(value.value<DeferredData>().bytes())}};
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

// A value's own file: a header line with the key it belongs to (so that a
// file can never be read as another key's) and the size of what follows;
// then data as it is, any other value in its typed JSON.
struct OwnFile {
    QByteArray header;
    QByteArray payload;
};

// The file of a value too large for the main file; nothing for any other.
std::optional<OwnFile> largeValueFile(const QString &key, const QVariant &value, qsizetype threshold)
{
    OwnFile file;
    QString type;
    if (value.typeId() == QMetaType::QByteArray || value.metaType() == QMetaType::fromType<DeferredData>()) {
        file.payload
            = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.value<DeferredData>().bytes();
        type = QStringLiteral("data");
    } else if (const std::optional<QJsonValue> encoded = encodeValue(value)) {
        file.payload = Json::compact(QJsonArray {*encoded});
        type = QStringLiteral("value");
    }
    if (file.payload.size() <= threshold)
        return std::nullopt;
    file.header = Json::compact(QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("key"), key},
                      {QStringLiteral("type"), type}, {QStringLiteral("size"), file.payload.size()}})
        + '\n';
    return file;
}

std::optional<QVariant> readOwnFile(const QByteArray &bytes, const QString &key)
{
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    const std::optional<QJsonDocument> document = Json::parse(bytes.left(lineEnd));
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject header = document->object();
    const QByteArray payload = bytes.mid(lineEnd + 1);
    if (header.value(QStringLiteral("key")).toString() != key
        || Json::toInteger(header.value(QStringLiteral("size"))) != payload.size())
        return std::nullopt;
    const QString type = header.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("data"))
        return QVariant(payload);
    const std::optional<QJsonDocument> value = Json::parse(payload);
    if (type != QLatin1String("value") || !value || !value->isArray() || value->array().size() != 1)
        return std::nullopt;
    return decodeValue(value->array().first());
}

} // namespace

UserDefaultsFiles::UserDefaultsFiles(QString mainPath) : m_mainPath(std::move(mainPath))
{
    const QFileInfo info(m_mainPath);
    m_valuesFolder = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".values"));
}

bool UserDefaultsFiles::isStorable(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
        return true;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), [](const QVariant &item) { return isStorable(item); });
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), [](const QVariant &item) { return isStorable(item); });
    }
    default:
        return value.metaType() == QMetaType::fromType<Date>()
            || value.metaType() == QMetaType::fromType<DeferredData>();
    }
}

QString UserDefaultsFiles::ownFilePath(const QString &key) const
{
    // The key, made safe as a file name; never a path of its own.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(key));
    if (name.size() > 200)
        name = Sha256::hexDigest(key.toUtf8());
    return QDir(m_valuesFolder).filePath(name + QStringLiteral(".value"));
}

QVariantMap UserDefaultsFiles::load()
{
    QVariantMap values;
    if (!QFileInfo::exists(m_mainPath))
        return values;
    const Result<QByteArray> bytes = AtomicFile::read(m_mainPath);
    std::optional<QJsonDocument> document;
    if (bytes)
        document = Json::parse(*bytes);
    if (!document || !document->isObject()) {
        // Keep the unreadable file for the user instead of overwriting it later.
        qCWarning(lcDefaultsFiles) << "settings file unreadable, moved aside:" << m_mainPath;
        (void)AtomicFile::moveAside(m_mainPath);
        return values;
    }
    const QJsonObject stored = document->object().value(QStringLiteral("values")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString key = it.key();
        const QJsonObject entry = it.value().toObject();
        if (entry.size() == 1 && entry.contains(kFileType)) {
            const QString path = ownFilePath(key);
            if (entry.value(kFileType).toString() != QFileInfo(path).fileName()) {
                qCWarning(lcDefaultsFiles) << "ignoring unreadable setting" << key;
                m_mainStale = true;
                continue;
            }
            const Result<QByteArray> content = AtomicFile::read(path);
            std::optional<QVariant> decoded;
            if (content)
                decoded = readOwnFile(*content, key);
            if (!decoded) {
                qCWarning(lcDefaultsFiles) << "setting" << key << "unreadable, its file moved aside:" << path;
                if (content)
                    (void)AtomicFile::moveAside(path);
                m_mainStale = true;
                continue;
            }
            values.insert(key, *decoded);
            m_ownFileKeys.insert(key);
            continue;
        }
        if (auto decoded = decodeValue(it.value())) {
            values.insert(key, *decoded);
            // Written by a store that kept everything in one file.
            if (largeValueFile(key, *decoded, kOwnFileThreshold))
                m_movingOut.insert(key);
        } else {
            qCWarning(lcDefaultsFiles) << "ignoring unreadable setting" << key;
            m_mainStale = true;
        }
    }
    return values;
}

Result<void> UserDefaultsFiles::write(const QVariantMap &values, const QSet<QString> &changed)
{
    const Result<void> written = writeKeys(values, changed + m_movingOut);
    if (written)
        m_movingOut.clear();
    else
        qCWarning(lcDefaultsFiles) << written.error().message;
    return written;
}

Result<void> UserDefaultsFiles::writeKeys(const QVariantMap &values, const QSet<QString> &changed)
{
    for (const QString &key : changed) {
        const auto found = values.constFind(key);
        const QString path = ownFilePath(key);
        if (found == values.constEnd()) {
            if (m_ownFileKeys.remove(key))
                m_obsoleteFiles.insert(path);
            m_mainStale = true;
            continue;
        }
        if (const std::optional<OwnFile> file = largeValueFile(key, *found, kOwnFileThreshold)) {
            // The new value's file first: until the main file names it, the
            // old value (inline) is the one read.
            const Result<void> written = AtomicFile::writeWith(path, [&file](QIODevice &out) {
                return out.write(file->header) == file->header.size()
                    && out.write(file->payload) == file->payload.size();
            });
            if (!written)
                return written;
            m_obsoleteFiles.remove(path);
            if (!m_ownFileKeys.contains(key)) {
                m_ownFileKeys.insert(key);
                m_mainStale = true;
            }
        } else {
            if (m_ownFileKeys.remove(key))
                m_obsoleteFiles.insert(path);
            m_mainStale = true;
        }
    }
    if (m_mainStale) {
        if (Result<void> written = writeMain(values); !written)
            return written;
        m_mainStale = false;
    }
    // Only now that the main file no longer names them.
    for (auto it = m_obsoleteFiles.begin(); it != m_obsoleteFiles.end();) {
        if (QFile::remove(*it) || !QFileInfo::exists(*it))
            it = m_obsoleteFiles.erase(it);
        else
            ++it;
    }
    return {};
}

Result<void> UserDefaultsFiles::writeMain(const QVariantMap &values)
{
    QJsonObject stored;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (m_ownFileKeys.contains(it.key())) {
            stored.insert(it.key(), QJsonObject {{kFileType, QFileInfo(ownFilePath(it.key())).fileName()}});
        } else if (const std::optional<QJsonValue> encoded = encodeValue(it.value())) {
            stored.insert(it.key(), *encoded);
        }
    }
    const QJsonObject root {{QStringLiteral("version"), 1}, {QStringLiteral("values"), stored}};
    return AtomicFile::write(m_mainPath, Json::compact(root));
}

} // namespace velmo
