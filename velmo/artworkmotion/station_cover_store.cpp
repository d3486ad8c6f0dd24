/*
 * Keeps the station covers in memory and mirrors them to one JSON file. The file is read once, in
 * the constructor, and each save rewrites it whole from a changed copy of the covers. A file that
 * did not load sets a flag, which makes the next save move it aside first.
 */
#include "velmo/artworkmotion/station_cover_store.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"

#include <QDir>
#include <QFileInfo>

namespace velmo {

QString StationCoverStore::defaultPath()
{
    return QDir(AppPaths::applicationSupportDirectory()).filePath(QString::fromLatin1(kFileName));
}

StationCoverStore::StationCoverStore(QString filePath, QObject *parent) : QObject(parent), m_path(std::move(filePath))
{
    if (!m_path.isEmpty())
        load();
}

void StationCoverStore::load()
{
    const QFileInfo info(m_path);
    // exists() follows links and is false for a dangling one, so the second test makes such a link
    // count as a file that did not load, not as a missing one.
    if (!info.exists() && !info.isSymLink())
        return;
    // Everything below leaves a file that did not load, which a save then
    // puts aside rather than overwrite.
    m_damaged = true;
    const Result<QByteArray> bytes = AtomicFile::read(m_path);
    if (!bytes)
        return;
    const std::optional<QJsonDocument> document = Json::parse(*bytes);
    if (!document || !document->isObject())
        return;
    const QJsonObject object = document->object();
    QHash<QString, QByteArray> covers;
    covers.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::optional<QByteArray> cover = Json::toData(it.value());
        // One value that is not Base64 discards the whole file.
        if (!cover)
            return;
        covers.insert(it.key(), std::move(*cover));
    }
    // Set only once every entry has decoded, so a partly read file never supplies covers.
    m_damaged = false;
    m_covers = std::move(covers);
}

QByteArray StationCoverStore::encode(const QHash<QString, QByteArray> &covers)
{
    QJsonObject object;
    for (auto it = covers.begin(); it != covers.end(); ++it)
        object.insert(it.key(), Json::fromData(it.value()));
    return Json::compact(object);
}

Result<void> StationCoverStore::save(std::optional<QByteArray> bytes, const QString &key)
{
    // The change is made on a copy, so an early return below leaves m_covers as it was.
    QHash<QString, QByteArray> covers = m_covers;
    if (bytes)
        covers.insert(key, std::move(*bytes));
    else
        covers.remove(key);
    if (!m_path.isEmpty()) {
        if (m_damaged && QFileInfo::exists(m_path)) {
            const Result<QString> aside = AtomicFile::moveAside(m_path);
            if (!aside)
                return aside.error();
        }
        m_damaged = false;
        if (Result<void> written = AtomicFile::write(m_path, encode(covers)); !written)
            return written;
    }
    // Saving the same bytes again, or removing a key that has no cover, still writes the file but
    // emits nothing.
    const bool changed = covers != m_covers;
    m_covers = std::move(covers);
    if (changed)
        Q_EMIT coversChanged();
    return {};
}

} // namespace velmo
