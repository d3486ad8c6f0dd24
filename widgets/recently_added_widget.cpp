/*
 * Turns the albums of "recent.json" into the cover grid of the Recently Added widget. The provider
 * makes one dated entry from the file or from samples, RecentDisplay::of cuts it down to the cells
 * and columns of a family, and toVariantMap hands these on with the fixed texts. Snapshot and
 * timeline treat a file without albums differently.
 */
#include "widgets/recently_added_widget.h"

#include "shared/mac_deep_link.h"
#include "velmo/design/symbol_table.h"
#include "widgets/widget_files.h"

namespace velmo {

namespace {

QList<RecentAlbumSnapshot> readAlbums()
{
    const std::optional<QByteArray> bytes = readSnapshotFile(QStringLiteral("recent.json"));
    // A missing file, unreadable JSON and an empty list all come out as an empty list, so callers
    // have one case to check.
    return (bytes ? RecentAlbumSnapshot::listFromJson(*bytes) : std::nullopt).value_or(QList<RecentAlbumSnapshot>());
}

} // namespace

QList<RecentAlbumSnapshot> RecentProvider::sampleAlbums()
{
    QList<RecentAlbumSnapshot> albums;
    for (int i = 0; i < 4; ++i) {
        albums.append({QStringLiteral("s%1").arg(i), QStringLiteral("Album %1").arg(i + 1), QStringLiteral("Artist"),
            std::nullopt});
    }
    return albums;
}

RecentEntry RecentProvider::placeholder(Date now)
{
    return {now, sampleAlbums()};
}

RecentEntry RecentProvider::snapshot(Date now)
{
    QList<RecentAlbumSnapshot> albums = readAlbums();
    // A snapshot falls back to the samples, so it never comes out bare; the timeline below keeps
    // the empty list, which leads to the empty state.
    return {now, albums.isEmpty() ? sampleAlbums() : std::move(albums)};
}

Timeline<RecentEntry> RecentProvider::timeline(Date now)
{
    return {{RecentEntry {now, readAlbums()}}, ReloadPolicy::never};
}

RecentDisplay RecentDisplay::of(const RecentEntry &entry, WidgetFamily family)
{
    // Four cells make one row in the medium family and two rows of two in the others.
    RecentDisplay display {{}, family == WidgetFamily::medium ? 4 : 2, libraryDeepLinkURL};
    // The count is limited to the list's size because first() must not be asked for more than
    // there is: six albums give four cells, three give three.
    for (const RecentAlbumSnapshot &album : entry.albums.first(qMin(entry.albums.size(), kMaximumAlbums)))
        display.cells.append({album.id, albumDeepLinkURL(album.id), album.artworkFile});
    return display;
}

QVariantMap RecentDisplay::toVariantMap() const
{
    QVariantList cellMaps;
    for (const Cell &cell : cells) {
        cellMaps.append(QVariantMap {
            {QStringLiteral("id"), cell.id},
            {QStringLiteral("link"), cell.link},
            {QStringLiteral("artworkFile"), cell.artworkFile ? QVariant(*cell.artworkFile) : QVariant()},
        });
    }
    // The header and the empty text are sent whatever the cells are, which leaves the choice
    // between grid and empty state to the reader of the map.
    return {
        {QStringLiteral("cells"), cellMaps},
        {QStringLiteral("columns"), columns},
        {QStringLiteral("link"), link},
        {QStringLiteral("headerSymbol"), symbolName("square.stack.fill")},
        {QStringLiteral("headerText"), QStringLiteral("Recently Added")},
        {QStringLiteral("emptyText"), QStringLiteral("Add music to Velmo")},
    };
}

} // namespace velmo
