#pragma once

#include "velmo/library/artwork_data.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace velmo {

// One item of the desktop's search index. Items never expire.
struct SearchableItem {
    QString identifier;
    QString domain;
    QString title;
    QString contentDescription;
    QStringList keywords;
    // The link the item opens.
    QString contentURL;
    // As stored, not scaled.
    std::optional<ArtworkData> thumbnail;

    friend bool operator==(const SearchableItem &, const SearchableItem &) = default;
};

// The desktop's search index.
class SearchableIndex {
public:
    virtual ~SearchableIndex() = default;
    // Removes every item of `domain`; `completion` runs afterwards, later
    // and on the index's own thread, whether or not that worked.
    virtual void deleteItems(const QString &domain, std::function<void()> completion) = 0;
    virtual void indexItems(const QList<SearchableItem> &items) = 0;
};

} // namespace velmo
