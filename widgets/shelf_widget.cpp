/*
 * Shows the albums of "shelf.json" one after another in the Shelf widget. The provider spreads
 * them over a timeline with one entry per album, or makes a single empty entry when there are
 * none. ShelfDisplay::of turns an entry into a layout, a cover size and a link for the family, and
 * toVariantMap passes that on under string keys.
 */
#include "widgets/shelf_widget.h"

#include "shared/mac_deep_link.h"
#include "velmo/design/symbol_table.h"
#include "widgets/widget_files.h"

namespace velmo {

namespace {

QList<RecentAlbumSnapshot> readAlbums()
{
    const std::optional<QByteArray> bytes = readSnapshotFile(QStringLiteral("shelf.json"));
    // Whatever goes wrong with the file, the result is an empty list, which the callers take for
    // "no albums".
    return (bytes ? RecentAlbumSnapshot::listFromJson(*bytes) : std::nullopt).value_or(QList<RecentAlbumSnapshot>());
}

QString layoutId(ShelfDisplay::Layout layout)
{
    // Without a default the compiler can warn when a new layout has no name here; the return after
    // the switch covers values outside the enum.
    switch (layout) {
    case ShelfDisplay::Layout::empty:
        return QStringLiteral("empty");
    case ShelfDisplay::Layout::small:
        return QStringLiteral("small");
    case ShelfDisplay::Layout::medium:
        return QStringLiteral("medium");
    case ShelfDisplay::Layout::large:
        return QStringLiteral("large");
    }
    return {};
}

} // namespace

RecentAlbumSnapshot ShelfProvider::sampleAlbum()
{
    return {QStringLiteral("sample"), QStringLiteral("Sample Album"), QStringLiteral("Sample Artist"), std::nullopt};
}

ShelfEntry ShelfProvider::placeholder(Date now)
{
    return {now, sampleAlbum()};
}

ShelfEntry ShelfProvider::snapshot(Date now)
{
    const QList<RecentAlbumSnapshot> albums = readAlbums();
    // The sample stands in for an empty shelf only here; the timeline shows the empty state
    // instead.
    return {now, albums.isEmpty() ? sampleAlbum() : albums.constFirst()};
}

Timeline<ShelfEntry> ShelfProvider::timeline(Date now)
{
    const QList<RecentAlbumSnapshot> albums = readAlbums();
    // With no album there is nothing to move on to, so the policy asks for no rebuild by date.
    if (albums.isEmpty())
        return {{ShelfEntry {now, std::nullopt}}, ReloadPolicy::never};
    // Three albums get the dates now, now + 7200 s and now + 14400 s. The atEnd policy then has
    // the timeline built again from the file, so the round starts over with whatever it holds by
    // then.
    Timeline<ShelfEntry> timeline {{}, ReloadPolicy::atEnd};
    for (qsizetype i = 0; i < albums.size(); ++i)
        timeline.entries.append({now.addingSeconds(double(i) * kEntryInterval), albums.at(i)});
    return timeline;
}

ShelfDisplay ShelfDisplay::of(const ShelfEntry &entry, WidgetFamily family)
{
    // Handled before the family is looked at: the empty state is the same in every size and links
    // to the shelf, as there is no album to open.
    if (!entry.album)
        return {Layout::empty, 0, {}, {}, std::nullopt, shelfDeepLinkURL};
    const RecentAlbumSnapshot &album = *entry.album;
    // Starts as the small layout, so a family that neither branch below names keeps the 82 cover.
    ShelfDisplay display {Layout::small, 82, album.title, album.artist, album.artworkFile, albumDeepLinkURL(album.id)};
    if (family == WidgetFamily::medium) {
        display.layout = Layout::medium;
        display.coverSize = 98;
    } else if (family == WidgetFamily::large) {
        display.layout = Layout::large;
        display.coverSize = 184;
    }
    return display;
}

QVariantMap ShelfDisplay::toVariantMap() const
{
    return {
        {QStringLiteral("layout"), layoutId(layout)},
        {QStringLiteral("coverSize"), coverSize},
        {QStringLiteral("title"), title},
        {QStringLiteral("artist"), artist},
        {QStringLiteral("artworkFile"), artworkFile ? QVariant(*artworkFile) : QVariant()},
        {QStringLiteral("link"), link},
        {QStringLiteral("headerSymbol"), symbolName("square.stack.3d.up.fill")},
        {QStringLiteral("headerText"), QStringLiteral("From Your Shelf")},
        {QStringLiteral("emptySymbol"), symbolName("square.stack.3d.up")},
        {QStringLiteral("emptyText"), QStringLiteral("Add music to Velmo")},
    };
}

} // namespace velmo
