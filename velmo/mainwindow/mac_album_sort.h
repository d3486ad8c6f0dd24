#pragma once

#include "platform/date.h"
#include "platform/text_folding.h"
#include "velmo/library/mac_album.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// The orders of the Shelf's and the Albums page's albums, in case order.
enum class MacAlbumSort { recentlyAdded, title, artist, year };

inline constexpr std::array<MacAlbumSort, 4> kMacAlbumSorts {
    MacAlbumSort::recentlyAdded, MacAlbumSort::title, MacAlbumSort::artist, MacAlbumSort::year};

// "Recently Added", "Title", "Artist", "Year": also the picker's labels.
QString rawValue(MacAlbumSort sort);
// Exact, canonically equivalent.
std::optional<MacAlbumSort> macAlbumSortFromRawValue(const QString &text);

// The sort keys of one album list, made once (the collation keys of titles
// and artists, the latest date added, the year) and then used by every order
// until the list changes. Each order is a stable sort: ties keep the order
// the rows come in. Not for two threads at once.
class AlbumOrdering {
public:
    AlbumOrdering() = default;
    // The keys of `previous` are taken over for the albums whose title and
    // artist at the same position did not change.
    explicit AlbumOrdering(const QList<MacAlbum> &albums, const AlbumOrdering *previous = nullptr,
        const QString &localeName = Text::currentLocaleName());

    qsizetype size() const { return qsizetype(m_dates.size()); }
    // `rows` (positions into the album list) in the order `sort` names.
    void sort(std::vector<qsizetype> &rows, MacAlbumSort sort) const;
    // The whole list in that order.
    static QList<MacAlbum> sorted(const QList<MacAlbum> &albums, MacAlbumSort sort);

private:
    const char *titleKey(qsizetype row) const { return m_titleKeys[size_t(row)].c_str(); }
    const char *artistKey(qsizetype row) const { return m_artistKeys[size_t(row)].c_str(); }

    // What the keys were made from.
    QStringList m_titles;
    QStringList m_artists;
    std::vector<std::string> m_titleKeys;
    std::vector<std::string> m_artistKeys;
    // An album without tracks: the earliest possible date.
    std::vector<Date> m_dates;
    std::vector<qint64> m_years;
};

// Names in the file manager's order, stably (names that compare equal keep
// their order).
QStringList sortedArtistNames(QStringList names, const QString &localeName = Text::currentLocaleName());

} // namespace velmo
