/*
 * Orders albums and artist names by keys made ahead of the sort, so that each comparison is a byte
 * or number compare and not a locale-aware one. AlbumOrdering keeps its keys in arrays parallel to
 * the album list and sorts row positions, not albums. The rows given to sort() must therefore be
 * valid positions in the list the ordering was built from. sorted() and sortedArtistNames() turn
 * the sorted positions back into lists.
 */
#include "velmo/mainwindow/mac_album_sort.h"

#include "velmo/navigation/raw_values.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace velmo {

QString rawValue(MacAlbumSort sort)
{
    switch (sort) {
    case MacAlbumSort::recentlyAdded:
        return QStringLiteral("Recently Added");
    case MacAlbumSort::title:
        return QStringLiteral("Title");
    case MacAlbumSort::artist:
        return QStringLiteral("Artist");
    case MacAlbumSort::year:
        return QStringLiteral("Year");
    }
    return {};
}

// Looks through kMacAlbumSorts, so an order left out of that array cannot be read back from its
// text.
std::optional<MacAlbumSort> macAlbumSortFromRawValue(const QString &text)
{
    return caseFromRawValue(text, kMacAlbumSorts);
}

// Keys are reused by position: when A, B, C becomes A, C, row 0 keeps its keys and row 1 is made
// anew, because C is not B. The locale is not compared, so `previous` must have been made for the
// same one.
AlbumOrdering::AlbumOrdering(const QList<MacAlbum> &albums, const AlbumOrdering *previous, const QString &localeName)
{
    const Text::StandardCollator collator(localeName);
    const size_t count = size_t(albums.size());
    m_titleKeys.reserve(count);
    m_artistKeys.reserve(count);
    m_dates.reserve(count);
    m_years.reserve(count);
    for (qsizetype i = 0; i < albums.size(); ++i) {
        const MacAlbum &album = albums[i];
        m_titles << album.title;
        m_artists << album.artist;
        if (previous && i < previous->m_titles.size() && previous->m_titles[i] == album.title
            && previous->m_artists[i] == album.artist) {
            m_titleKeys.push_back(previous->m_titleKeys[size_t(i)]);
            m_artistKeys.push_back(previous->m_artistKeys[size_t(i)]);
        } else {
            std::string title;
            collator.appendSortKey(album.title, title);
            m_titleKeys.push_back(std::move(title));
            std::string artist;
            collator.appendSortKey(album.artist, artist);
            m_artistKeys.push_back(std::move(artist));
        }
        // Dates and years are read every time, since they can change while title and artist stay
        // the same.
        m_dates.push_back(album.dateAdded());
        m_years.push_back(album.year());
    }
}

// Dates and years run from newest to oldest, titles and artists upwards by collation key.
void AlbumOrdering::sort(std::vector<qsizetype> &rows, MacAlbumSort sort) const
{
    switch (sort) {
    case MacAlbumSort::recentlyAdded:
        std::stable_sort(rows.begin(), rows.end(),
            [this](qsizetype a, qsizetype b) { return m_dates[size_t(a)] > m_dates[size_t(b)]; });
        break;
    case MacAlbumSort::title:
        std::stable_sort(rows.begin(), rows.end(),
            [this](qsizetype a, qsizetype b) { return std::strcmp(titleKey(a), titleKey(b)) < 0; });
        break;
    case MacAlbumSort::artist:
        std::stable_sort(rows.begin(), rows.end(),
            [this](qsizetype a, qsizetype b) { return std::strcmp(artistKey(a), artistKey(b)) < 0; });
        break;
    case MacAlbumSort::year:
        std::stable_sort(rows.begin(), rows.end(),
            [this](qsizetype a, qsizetype b) { return m_years[size_t(a)] > m_years[size_t(b)]; });
        break;
    }
}

QList<MacAlbum> AlbumOrdering::sorted(const QList<MacAlbum> &albums, MacAlbumSort sort)
{
    const AlbumOrdering ordering(albums);
    std::vector<qsizetype> rows(size_t(albums.size()));
    // Starting from 0, 1, 2 makes ties keep the list's order: albums of 1999, 2005 and 1999 sorted
    // by year give rows 1, 0, 2.
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    ordering.sort(rows, sort);
    QList<MacAlbum> result;
    result.reserve(albums.size());
    for (qsizetype row : rows)
        result.append(albums[row]);
    return result;
}

QStringList sortedArtistNames(QStringList names, const QString &localeName)
{
    const Text::StandardCollator collator(localeName);
    std::string keys;
    // All keys share one buffer, and strcmp needs each to end in a zero byte. Offsets are kept
    // instead of pointers because the buffer may move as it grows; keys taking 5 and 8 bytes start
    // at 0 and 5.
    std::vector<size_t> offsets;
    offsets.reserve(size_t(names.size()));
    for (const QString &name : names) {
        offsets.push_back(keys.size());
        collator.appendSortKey(name, keys);
    }
    std::vector<qsizetype> rows(size_t(names.size()));
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
        return std::strcmp(keys.data() + offsets[size_t(a)], keys.data() + offsets[size_t(b)]) < 0;
    });
    QStringList result;
    result.reserve(names.size());
    for (qsizetype row : rows)
        result.append(names[row]);
    return result;
}

} // namespace velmo
