/*
 * Holds searchable items in memory and mirrors their thumbnails as files. indexItems merges items
 * in, writes the covers that are missing and then sweeps the folder, while deleteItems touches
 * only the list. Covers therefore outlive a deletion until the next addition, and items put back
 * right away find their files still there.
 */
#include "velmo/integration/desktop_search_index.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace velmo {

DesktopSearchIndex::DesktopSearchIndex(QString artworkFolder, QObject *parent)
    : QObject(parent),
      m_artworkFolder(artworkFolder.isEmpty()
              ? QDir(AppPaths::cacheDirectory()).filePath(QStringLiteral("search-artwork"))
              : std::move(artworkFolder))
{ }

void DesktopSearchIndex::deleteItems(const QString &domain, std::function<void()> completion)
{
    const qsizetype removed = m_items.removeIf([&domain](const SearchableItem &item) { return item.domain == domain; });
    if (removed > 0)
        Q_EMIT itemsChanged();
    // Queued even when nothing was removed, so the caller has returned from deleteItems before its
    // completion runs; it is dropped if this object is destroyed first.
    QMetaObject::invokeMethod(this, std::move(completion), Qt::QueuedConnection);
}

void DesktopSearchIndex::indexItems(const QList<SearchableItem> &items)
{
    for (const SearchableItem &item : items) {
        m_items.removeIf([&item](const SearchableItem &old) {
            return old.domain == item.domain && old.identifier == item.identifier;
        });
        m_items.append(item);
    }
    // Gathered over the whole list, not just the new items, or the sweep below would delete the
    // covers of the others.
    QSet<QString> named;
    for (const SearchableItem &item : std::as_const(m_items)) {
        if (!item.thumbnail || item.thumbnail->isEmpty())
            continue;
        const QString name = item.thumbnail->sha256();
        named.insert(name);
        const QString path = QDir(m_artworkFolder).filePath(name);
        // Named by its content: a file there already holds these bytes.
        if (!QFileInfo::exists(path)) {
            if (const std::optional<QByteArray> bytes = item.thumbnail->checkedBytes())
                (void)AtomicFile::write(path, *bytes);
        }
    }
    const QDir folder(m_artworkFolder);
    // Whatever else lies in this folder is deleted too, hidden files included, so it must hold
    // nothing but these covers.
    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (!named.contains(file))
            QFile::remove(folder.filePath(file));
    }
    Q_EMIT itemsChanged();
}

std::optional<QString> DesktopSearchIndex::artworkFile(const SearchableItem &item) const
{
    if (!item.thumbnail || item.thumbnail->isEmpty())
        return std::nullopt;
    const QString path = QDir(m_artworkFolder).filePath(item.thumbnail->sha256());
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

} // namespace velmo
