#pragma once

#include "velmo/integration/searchable_index.h"

#include <QObject>
#include <QString>

#include <optional>

namespace velmo {

// The application's own search index, kept in memory for the desktop's
// search provider. Each item's artwork goes, once, to a file of the artwork
// folder named by its SHA-256; files no item names go at each addition.
// Main thread only.
class DesktopSearchIndex : public QObject, public SearchableIndex {
    Q_OBJECT

public:
    // `artworkFolder` empty: the cache folder's "search-artwork".
    explicit DesktopSearchIndex(QString artworkFolder = QString(), QObject *parent = nullptr);

    // The completion follows from the event loop.
    void deleteItems(const QString &domain, std::function<void()> completion) override;
    void indexItems(const QList<SearchableItem> &items) override;

    // In the order they were added.
    const QList<SearchableItem> &items() const { return m_items; }
    // The file of the item's artwork, when it has one and it was written.
    std::optional<QString> artworkFile(const SearchableItem &item) const;

Q_SIGNALS:
    void itemsChanged();

private:
    QString m_artworkFolder;
    QList<SearchableItem> m_items;
};

} // namespace velmo
