/*
 * Stores a map of typed values as a main JSON file, a backup copy of it and separate files for
 * large values. A save writes large values into new files whose names carry the save's number,
 * then replaces the main file that refers to them, then the backup, and last removes value files
 * that neither names. load() reads the main file, falls back to the backup and then to the value
 * files themselves. It also sets the state the next save builds on, such as the last save number
 * and the names in use, so it has to run before the first write(), and the two must not overlap.
 */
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
#include <QRegularExpression>
#include <QUrl>

Q_LOGGING_CATEGORY(lcDefaultsFiles, "velmo.defaults")

namespace velmo {

namespace {

// Up to 2^53 = 9007199254740992 each whole number has an exact double. 9007199254740993 has none
// and would turn into a neighbour, so encodeValue() writes such numbers as strings.
constexpr qint64 kExactDoubleLimit = qint64(1) << 53;
// Marks an entry of the main file that refers to a value file: {"file": "<name>"}. A dictionary
// with an entry called "file" is not mistaken for one, because it is itself wrapped in
// {"dictionary": ...}.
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
        // Items carry their own types: a list of true and 5 becomes {"array": [{"bool": true},
        // {"integer": 5}]}. One item that cannot be encoded fails the whole list, so no shortened
        // list is ever stored.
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
        // Stored like ordinary data, so after a restart the value is a plain QByteArray.
        if (value.metaType() == QMetaType::fromType<DeferredData>())
            return QJsonObject {{QStringLiteral("data"), Json::fromData(value.value<DeferredData>().bytes())}};
        return std::nullopt;
    }
}

std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    // Also refuses JSON that is no object at all, since toObject() then gives an empty one.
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
        // The string form used beyond 2^53. If v is not a string, toString() is empty and the
        // conversion fails, so the entry counts as unreadable instead of becoming 0.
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
            // As in encoding, one bad item makes the whole list unreadable, at any depth.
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
// file can never be read as another key's), the save that wrote it and the
// size of what follows; then data as it is, any other value in its typed JSON.
struct OwnFile {
    QByteArray header;
    QByteArray payload;
};

// The file of a value too large for the main file; nothing for any other.
std::optional<OwnFile> largeValueFile(const QString &key, const QVariant &value, qsizetype threshold, qint64 generation)
{
    OwnFile file;
    QString type;
    if (value.typeId() == QMetaType::QByteArray || value.metaType() == QMetaType::fromType<DeferredData>()) {
        file.payload
            = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.value<DeferredData>().bytes();
        type = QStringLiteral("data");
    } else if (const std::optional<QJsonValue> encoded = encodeValue(value)) {
        // The array of exactly one element is the shape readOwnFile() checks for.
        file.payload = Json::compact(QJsonArray {*encoded});
        type = QStringLiteral("value");
    }
    // The encoded size counts, not the size in memory, and a value of exactly the threshold stays
    // in the main file. A value that cannot be encoded has an empty payload and ends here too.
    if (file.payload.size() <= threshold)
        return std::nullopt;
    file.header = Json::compact(QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("key"), key},
                      {QStringLiteral("generation"), generation}, {QStringLiteral("type"), type},
                      {QStringLiteral("size"), file.payload.size()}})
        + '\n';
    return file;
}

struct ReadOwnFile {
    QString key;
    qint64 generation = 0;
    QVariant value;
};

std::optional<ReadOwnFile> readOwnFile(const QByteArray &bytes)
{
    // The first line break ends the header. JSON strings hold line breaks only as escapes, so a
    // key containing one cannot end it early; the payload may contain more of them and is taken
    // whole.
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return std::nullopt;
    const std::optional<QJsonDocument> document = Json::parse(bytes.left(lineEnd));
    if (!document || !document->isObject())
        return std::nullopt;
    const QJsonObject header = document->object();
    const QByteArray payload = bytes.mid(lineEnd + 1);
    ReadOwnFile read;
    read.key = header.value(QStringLiteral("key")).toString();
    // A header without a save number counts as save 0, so in a recovery a file from a numbered
    // save wins over it.
    read.generation = Json::toInteger(header.value(QStringLiteral("generation"))).value_or(0);
    // Catches a file cut short: with a size of 5000 in the header and 4096 bytes after it, the
    // value is refused. A missing size is an empty optional, which is unequal to any number, so it
    // is refused as well.
    if (read.key.isEmpty() || Json::toInteger(header.value(QStringLiteral("size"))) != payload.size())
        return std::nullopt;
    const QString type = header.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("data")) {
        read.value = QVariant(payload);
        return read;
    }
    const std::optional<QJsonDocument> value = Json::parse(payload);
    if (type != QLatin1String("value") || !value || !value->isArray() || value->array().size() != 1)
        return std::nullopt;
    std::optional<QVariant> decoded = decodeValue(value->array().first());
    if (!decoded)
        return std::nullopt;
    read.value = std::move(*decoded);
    return read;
}

// The file names a main file gives its values, or nothing when it cannot be
// read.
std::optional<QSet<QString>> namedFiles(const QString &mainPath)
{
    // Only names are collected. The value files are not opened, so a name is returned even if its
    // file is gone.
    const Result<QByteArray> bytes = AtomicFile::read(mainPath);
    const std::optional<QJsonDocument> document = bytes ? Json::parse(*bytes) : std::nullopt;
    if (!document || !document->isObject())
        return std::nullopt;
    QSet<QString> names;
    const QJsonObject stored = document->object().value(QStringLiteral("values")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (entry.size() == 1 && entry.contains(kFileType))
            names.insert(entry.value(kFileType).toString());
    }
    return names;
}

QSet<QString> fileNames(const QHash<QString, QString> &ownFiles)
{
    // Iterating a QHash yields its values, so this is the set of file names, not of keys.
    return QSet<QString>(ownFiles.cbegin(), ownFiles.cend());
}

} // namespace

// The result of one read, kept apart from the members so that load() can discard it and turn to
// another source. Only load() moves it into the members, at its end.
struct UserDefaultsFiles::Stored {
    QVariantMap values;
    // From a key to the name of its file in the values folder.
    QHash<QString, QString> ownFiles;
    // Large values kept in the main file.
    QSet<QString> movingOut;
    // Value files read, the superseded ones of a recovery included.
    QSet<QString> seen;
    qint64 generation = 0;
    // Makes the next save write the main file even if no key has changed.
    bool stale = false;
};

UserDefaultsFiles::UserDefaultsFiles(QString mainPath) : m_mainPath(std::move(mainPath))
{
    // For "defaults.json" the complete base name is "defaults", which gives the folder
    // "defaults.values" and the copy "defaults.backup.json", both beside the main file.
    const QFileInfo info(m_mainPath);
    m_valuesFolder = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".values"));
    m_backupPath = QDir(info.path()).filePath(info.completeBaseName() + QStringLiteral(".backup.json"));
}

// Has to agree with encodeValue(): writeMain() leaves out what that cannot encode, so a type
// accepted only here would be gone after a restart. Lists and maps are checked item by item to any
// depth; empty ones pass.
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

QString UserDefaultsFiles::fileBaseName(const QString &key) const
{
    // The key, made safe as a file name; never a path of its own.
    QString name = QString::fromLatin1(QUrl::toPercentEncoding(key));
    // Encoding lengthens a key: "ä" is two bytes in UTF-8 and becomes "%C3%A4", so 34 of them
    // already make 204 characters. The limit leaves room for the save number and suffix within the
    // 255 bytes that common file systems allow. A digest cannot be turned back into its key, which
    // is one reason the file's header holds the key.
    if (name.size() > 200)
        name = Sha256::hexDigest(key.toUtf8());
    return name;
}

namespace {

// "<base>.value" (written before saves were counted) or "<base>.<save>.value".
bool isValueFileOf(const QString &base, const QString &name)
{
    const QString suffix = QStringLiteral(".value");
    if (!name.startsWith(base) || !name.endsWith(suffix))
        return false;
    // What stands between the base and the suffix: for the base "a.b" and the name "a.b.12.value"
    // this is ".12".
    const QStringView middle = QStringView(name).mid(base.size(), name.size() - base.size() - suffix.size());
    if (middle.isEmpty())
        return true;
    bool ok = false;
    // A failed conversion returns 0, which would pass the comparison, so ok is needed as well and
    // is read after the call that sets it. For the base "a", the name "a.b.12.value" leaves
    // "b.12", which is no number, so keys that begin alike stay apart.
    return middle.startsWith(QLatin1Char('.')) && middle.mid(1).toLongLong(&ok) >= 0 && ok;
}

} // namespace

std::optional<UserDefaultsFiles::Stored> UserDefaultsFiles::readMain(const QString &path) const
{
    const Result<QByteArray> bytes = AtomicFile::read(path);
    std::optional<QJsonDocument> document;
    if (bytes)
        document = Json::parse(*bytes);
    // Only a document unreadable as a whole gives nothing. A single bad entry further down is
    // skipped and marks the result stale, and the other settings survive.
    if (!document || !document->isObject())
        return std::nullopt;
    Stored read;
    read.generation = Json::toInteger(document->object().value(QStringLiteral("generation"))).value_or(0);
    const QJsonObject stored = document->object().value(QStringLiteral("values")).toObject();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString key = it.key();
        const QJsonObject entry = it.value().toObject();
        if (entry.size() == 1 && entry.contains(kFileType)) {
            const QString name = entry.value(kFileType).toString();
            // Checked before the name becomes part of a path: it must be made from this very key.
            if (!isValueFileOf(fileBaseName(key), name)) {
                qCWarning(lcDefaultsFiles) << "ignoring unreadable setting" << key;
                read.stale = true;
                continue;
            }
            const QString valuePath = QDir(m_valuesFolder).filePath(name);
            const Result<QByteArray> content = AtomicFile::read(valuePath);
            std::optional<ReadOwnFile> decoded;
            if (content)
                decoded = readOwnFile(*content);
            // The name alone does not settle whose file it is: "a.12.value" fits the key "a" at
            // save 12 and also the key "a.12" without a save number. The key in the header
            // decides.
            if (!decoded || decoded->key != key) {
                qCWarning(lcDefaultsFiles) << "setting" << key << "unreadable, its file moved aside:" << valuePath;
                // Only a file whose bytes were read but do not fit is moved; after a failed read
                // it stays where it is.
                if (content)
                    (void)AtomicFile::moveAside(valuePath);
                read.stale = true;
                continue;
            }
            read.values.insert(key, decoded->value);
            read.ownFiles.insert(key, name);
            read.seen.insert(name);
            continue;
        }
        if (auto decoded = decodeValue(it.value())) {
            read.values.insert(key, *decoded);
            // Written by a store that kept everything in one file.
            if (largeValueFile(key, *decoded, kOwnFileThreshold, 0))
                read.movingOut.insert(key);
        } else {
            qCWarning(lcDefaultsFiles) << "ignoring unreadable setting" << key;
            read.stale = true;
        }
    }
    return read;
}

// With no readable main file, the values kept in their own files are still
// there: each file's header names its key and save, and the latest wins.
UserDefaultsFiles::Stored UserDefaultsFiles::recoverValueFiles() const
{
    Stored recovered;
    // There is no usable main file at this point, so the next save has to write one.
    recovered.stale = true;
    QHash<QString, qint64> latest;
    const QDir folder(m_valuesFolder);
    for (const QString &name : folder.entryList({QStringLiteral("*.value")}, QDir::Files)) {
        const Result<QByteArray> content = AtomicFile::read(folder.filePath(name));
        std::optional<ReadOwnFile> read;
        if (content)
            read = readOwnFile(*content);
        // A file under another key's name is not trusted.
        if (!read || !isValueFileOf(fileBaseName(read->key), name))
            continue;
        // Noted before the comparison below, so that superseded files are known too and can be
        // removed after the next save.
        recovered.seen.insert(name);
        // The highest number found, even if that file loses below: the next save counts on from
        // here, so its new files do not take the names of these.
        recovered.generation = std::max(recovered.generation, read->generation);
        // Of saves 3 and 7 of a key, 7 stays whichever is listed first. With equal numbers the
        // first one listed stays.
        if (latest.contains(read->key) && latest.value(read->key) >= read->generation)
            continue;
        latest.insert(read->key, read->generation);
        recovered.values.insert(read->key, read->value);
        recovered.ownFiles.insert(read->key, name);
    }
    if (!recovered.values.isEmpty())
        qCWarning(lcDefaultsFiles) << "settings recovered from their own files:" << recovered.values.keys();
    return recovered;
}

QVariantMap UserDefaultsFiles::load()
{
    // Saves replace the main file, never remove it: without one this is a
    // first start, or settings the user removed, and the copy is not read.
    if (!QFileInfo::exists(m_mainPath))
        return {};
    std::optional<Stored> stored = readMain(m_mainPath);
    if (stored) {
        // The copy may still refer to files of the save before, so its names are kept to protect
        // them from removal. An unreadable copy protects none.
        m_backupFiles = namedFiles(m_backupPath).value_or(QSet<QString>());
        // Value files of saves that never reached their commit point (or
        // whose old files a crash kept from being removed): the next save
        // removes them unless a copy names them.
        const QRegularExpression counted(QStringLiteral("\\.\\d+\\.value$"));
        // A name without a number before the suffix is not picked up here, so such a file is left
        // alone unless the main file or its copy names it.
        for (const QString &name : QDir(m_valuesFolder).entryList({QStringLiteral("*.value")}, QDir::Files)) {
            if (counted.match(name).hasMatch())
                stored->seen.insert(name);
        }
    } else {
        stored = QFileInfo::exists(m_backupPath) ? readMain(m_backupPath) : std::nullopt;
        const Result<QByteArray> damaged = AtomicFile::read(m_mainPath);
        const Result<QByteArray> copy = stored ? AtomicFile::read(m_backupPath) : Result<QByteArray>(Error {});
        if (stored) {
            // The damaged file is kept for the user, and the good copy takes
            // its place; the main file's name never stands empty.
            qCWarning(lcDefaultsFiles) << "settings file unreadable, its last good copy restored:" << m_mainPath;
            m_backupFiles = fileNames(stored->ownFiles);
            // The chain stops at the first failure, so the main file is replaced only after its
            // damaged bytes have been stored elsewhere. If a step fails, the stale mark makes the
            // next save write the main file.
            stored->stale = !(
                damaged && copy && AtomicFile::copyAside(m_mainPath, *damaged) && AtomicFile::write(m_mainPath, *copy));
        } else {
            // Neither can be read: both are kept aside, never overwritten.
            qCWarning(lcDefaultsFiles) << "settings file and its copy unreadable, moved aside:" << m_mainPath;
            (void)AtomicFile::moveAside(m_mainPath);
            if (QFileInfo::exists(m_backupPath))
                (void)AtomicFile::moveAside(m_backupPath);
            m_backupFiles.clear();
            stored = recoverValueFiles();
        }
    }
    m_generation = stored->generation;
    m_ownFiles = std::move(stored->ownFiles);
    m_movingOut = std::move(stored->movingOut);
    // The only files that removeUnnamedValueFiles() considers; anything else in the folder stays
    // untouched.
    m_knownFiles = stored->seen + m_backupFiles;
    m_mainStale = stored->stale;
    return std::move(stored->values);
}

Result<void> UserDefaultsFiles::write(const QVariantMap &values, const QSet<QString> &changed)
{
    // Large values still inside the main file are treated as changed, which gives them files of
    // their own at the first save. The set is cleared only on success, so a failed save leaves the
    // move for the next one.
    const Result<void> written = writeKeys(values, changed + m_movingOut);
    if (written)
        m_movingOut.clear();
    else
        qCWarning(lcDefaultsFiles) << written.error().message;
    return written;
}

Result<void> UserDefaultsFiles::writeKeys(const QVariantMap &values, const QSet<QString> &changed)
{
    if (changed.isEmpty() && !m_mainStale)
        return {};
    // m_generation rises only after the main file is written, so a failed save's number is used
    // again.
    const qint64 generation = m_generation + 1;
    // Changed as a copy, so that a save failing on the way leaves m_ownFiles as it was.
    QHash<QString, QString> ownFiles = m_ownFiles;
    QList<std::pair<QString, QByteArray>> newFiles;
    for (const QString &key : changed) {
        // A changed key that is missing from the map has been removed.
        const auto found = values.constFind(key);
        const std::optional<OwnFile> file
            = found == values.constEnd() ? std::nullopt : largeValueFile(key, *found, kOwnFileThreshold, generation);
        if (!file) {
            // The key was removed or its value is small enough for the main file now. Its earlier
            // value file loses its name here and is deleted by the cleanup at the end, once the
            // copy no longer names it either.
            ownFiles.remove(key);
            continue;
        }
        const QString name = QStringLiteral("%1.%2.value").arg(fileBaseName(key)).arg(generation);
        newFiles.append({QDir(m_valuesFolder).filePath(name), file->header + file->payload});
        ownFiles.insert(key, name);
    }
    // Can run after a partly finished writeAll(): QFile::remove merely returns false for a file
    // that is not there.
    const auto removeNewFiles = [&newFiles] {
        for (const auto &[path, bytes] : std::as_const(newFiles))
            QFile::remove(path);
    };
    // The new values first, under names no copy of the main file uses yet.
    if (!newFiles.isEmpty()) {
        if (Result<void> written = AtomicFile::writeAll(newFiles); !written) {
            removeNewFiles();
            return written;
        }
    }
    // The commit point: from here on every changed key reads its new value.
    if (Result<void> written = writeMain(values, ownFiles, generation); !written) {
        removeNewFiles();
        return written;
    }
    m_generation = generation;
    m_ownFiles = std::move(ownFiles);
    m_mainStale = false;
    // Known from now on, so that a later save that supersedes them can remove them.
    for (const auto &[path, bytes] : std::as_const(newFiles))
        m_knownFiles.insert(QFileInfo(path).fileName());
    // Has to follow the assignment of m_ownFiles: compared with the old table, superseded files
    // would be kept and new ones could be deleted.
    removeUnnamedValueFiles();
    AtomicFile::removeLeftovers(m_valuesFolder);
    return {};
}

Result<void> UserDefaultsFiles::writeMain(
    const QVariantMap &values, const QHash<QString, QString> &ownFiles, qint64 generation)
{
    QJsonObject stored;
    // The whole map is written at each save, but a value with its own file only as a reference, so
    // an unchanged large value is neither encoded nor copied.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const auto file = ownFiles.constFind(it.key()); file != ownFiles.cend()) {
            stored.insert(it.key(), QJsonObject {{kFileType, *file}});
        } else if (const std::optional<QJsonValue> encoded = encodeValue(it.value())) {
            stored.insert(it.key(), *encoded);
        }
    }
    const QByteArray bytes = Json::compact(QJsonObject {{QStringLiteral("version"), 1},
        {QStringLiteral("generation"), generation}, {QStringLiteral("values"), stored}});
    // The main file goes first; if that fails, the copy is left as it is.
    if (Result<void> written = AtomicFile::write(m_mainPath, bytes); !written)
        return written;
    // The last good copy, in bytes of its own. Until it is written the older
    // copy stands, and the files it names stay.
    if (AtomicFile::write(m_backupPath, bytes))
        m_backupFiles = fileNames(ownFiles);
    // A failed copy does not fail the save, since the main file already holds the new state.
    return {};
}

// Value files of this store that neither the main file nor its copy names.
void UserDefaultsFiles::removeUnnamedValueFiles()
{
    // After save 12 replaces "a.11.value" with "a.12.value", the older file goes once the copy has
    // been rewritten too. If writing the copy failed, the copy still names the older file and it
    // stays.
    const QSet<QString> named = fileNames(m_ownFiles) + m_backupFiles;
    for (auto it = m_knownFiles.begin(); it != m_knownFiles.end();) {
        const QString path = QDir(m_valuesFolder).filePath(*it);
        // A name is forgotten only when its file is gone. One that could not be deleted stays in
        // the set and is tried again after the next save.
        if (!named.contains(*it) && (QFile::remove(path) || !QFileInfo::exists(path)))
            it = m_knownFiles.erase(it);
        else
            ++it;
    }
}

} // namespace velmo
