/*
 * Decides what the main window shows, as functions from plain inputs to values: the detail page,
 * texts, toolbar controls and sidebar rows. The functions keep no state of their own, so a caller
 * has to ask again whenever an input changes. Order carries meaning: in the page choice the first
 * matching test wins, and in the lists the order of appending is the order of the result.
 */
#include "velmo/mainwindow/main_window_rules.h"

#include "platform/number_format.h"
#include "velmo/design/symbol_table.h"

namespace velmo {

// The tests run from the strongest claim to the weakest, so moving one changes which page wins.
// With the connections destination, an empty library and a selected album, the result is still the
// connections page.
DetailPage chooseDetailPage(const DetailPageInputs &inputs)
{
    using Kind = MacBrowseDestination::Kind;
    if (inputs.destination == Kind::librarian)
        return DetailPage::librarian;
    if (inputs.destination == Kind::connections)
        return DetailPage::connections;
    // Tested before the empty library, so the hub can be shown without a single local track.
    if (inputs.section == MacLibrarySection::hub)
        return DetailPage::hub;
    if (inputs.libraryIsEmpty)
        return DetailPage::emptyLibrary;
    // A selection covers its section's page: the songs section with a selected album gives the
    // album page. If several are set, the album wins over the artist, and the artist over the
    // playlist.
    if (inputs.hasSelectedAlbum)
        return DetailPage::album;
    if (inputs.hasSelectedArtist)
        return DetailPage::artist;
    if (inputs.hasSelectedPlaylist)
        return DetailPage::playlist;
    // No section counts as the shelf.
    switch (inputs.section.value_or(MacLibrarySection::shelf)) {
    case MacLibrarySection::shelf:
        return DetailPage::shelf;
    case MacLibrarySection::hub:
        return DetailPage::hub;
    case MacLibrarySection::albums:
        return DetailPage::albums;
    case MacLibrarySection::artists:
        return DetailPage::artists;
    case MacLibrarySection::songs:
        return DetailPage::songs;
    case MacLibrarySection::playlists:
        return DetailPage::playlists;
    case MacLibrarySection::favorites:
        return DetailPage::favorites;
    }
    // Reached only by a section value that the switch does not name.
    return DetailPage::shelf;
}

QString sectionTitle(const std::optional<MacLibrarySection> &section)
{
    return section ? rawValue(*section) : QStringLiteral("Library");
}

SongsPageTexts songsPageTexts(MacLibrarySection section)
{
    // Every section other than favorites gets the songs texts, so this does not check that the
    // section is a list of songs.
    if (section == MacLibrarySection::favorites) {
        return {QStringLiteral("Favorites"), QStringLiteral("The songs you have kept close."),
            QStringLiteral("No favorites yet"),
            QStringLiteral("Favorite a song from its context menu or Now Playing.")};
    }
    return {QStringLiteral("Songs"), QStringLiteral("Every song in your library."), QStringLiteral("No matching songs"),
        QStringLiteral("Try a different search.")};
}

QString ToolbarControl::tooltip() const
{
    // "Shuffle library" with "Ctrl+Shift+S" becomes "Shuffle library (Ctrl+Shift+S)". Both
    // arguments go into one `arg` call, so a percent sign followed by a digit in the help is not
    // taken for a placeholder.
    return shortcut.isEmpty() ? help : QStringLiteral("%1 (%2)").arg(help, shortcut);
}

namespace {

// Sets only what the controls have in common; shortcut, enabled state and accessibility texts keep
// their defaults until the caller changes them.
ToolbarControl control(ToolbarControl::Kind kind, const QString &symbol, const QString &help = {})
{
    ToolbarControl made;
    made.kind = kind;
    made.symbol = symbol;
    made.help = help;
    return made;
}

} // namespace

QList<ToolbarControl> toolbarControls(const ToolbarInputs &inputs)
{
    using Kind = ToolbarControl::Kind;
    using Section = MacLibrarySection;
    QList<ToolbarControl> controls;
    if (inputs.appleMusicReady) {
        ToolbarControl source = control(Kind::searchSource, symbolName(inputs.searchScope));
        source.help
            = QStringLiteral("Search %1. Choose another source from this menu.").arg(rawValue(inputs.searchScope));
        source.accessibilityLabel = QStringLiteral("Search source");
        controls << source;
    }
    controls << control(Kind::searchField, symbolName("magnifyingglass"));
    // True only when a section is set and no browse destination covers it. The tests below
    // dereference the section, and checking this first is what makes that valid.
    const bool listPage = !inputs.hasBrowseDestination && inputs.section;
    if (listPage && *inputs.section != Section::shelf && *inputs.section != Section::hub) {
        ToolbarControl librarian = control(Kind::librarian, symbolName("sparkles"), QStringLiteral("AI Librarian"));
        librarian.accessibilityLabel = QStringLiteral("AI Librarian");
        librarian.accessibilityHint = QStringLiteral("Ask questions about your music library");
        controls << librarian;
    }
    // Together with the tests around it, this gives albums the librarian and the sort control, the
    // shelf the sort control and the cover size, songs the librarian alone, and the hub none of
    // the three.
    if (listPage && (*inputs.section == Section::shelf || *inputs.section == Section::albums))
        controls << control(Kind::albumSort, symbolName("arrow.up.arrow.down"), QStringLiteral("Sort albums"));
    if (listPage && *inputs.section == Section::shelf) {
        controls << control(Kind::coverSize, symbolName("rectangle.expand.vertical"), QStringLiteral("Cover Size"));
    }
    ToolbarControl shuffle = control(Kind::shuffle, symbolName("shuffle"), QStringLiteral("Shuffle library"));
    shuffle.shortcut = QStringLiteral("Ctrl+Shift+S");
    // Follows the filtered tracks, not the library: a search without matches disables shuffle even
    // when the library has songs.
    shuffle.enabled = !inputs.filteredTracksEmpty;
    controls << shuffle;
    // An unset section compares unequal and so gets the import button. The browse destination is
    // not considered, so the playlists section keeps its button while one is open.
    if (inputs.section == Section::playlists) {
        ToolbarControl newPlaylist = control(Kind::newPlaylist, symbolName("plus"), QStringLiteral("New playlist"));
        newPlaylist.shortcut = QStringLiteral("Ctrl+N");
        // `tooltip` does not look at this flag, so the text still reads "New playlist (Ctrl+N)".
        newPlaylist.shortcutBelongsToMenu = true;
        controls << newPlaylist;
    } else {
        ToolbarControl import = control(Kind::importMusic, symbolName("plus"), QStringLiteral("Import music"));
        import.shortcut = QStringLiteral("Ctrl+O");
        import.shortcutBelongsToMenu = true;
        import.enabled = !inputs.isImporting;
        controls << import;
    }
    ToolbarControl send = control(Kind::sendToPhone, symbolName("iphone.and.arrow.forward"),
        inputs.selectionIsEmpty ? QStringLiteral("Send library to iPhone")
                                : QStringLiteral("Send selection to iPhone"));
    // The selection changes only the help text; whether the button works depends on the library
    // alone.
    send.enabled = !inputs.libraryIsEmpty;
    controls << send;
    controls << control(Kind::settings, symbolName("gearshape"), QStringLiteral("Settings"));
    return controls;
}

QString searchPrompt(MacSearchScope scope, MacAppleMusicSource source)
{
    // The source plays no part in a local search, so it is looked at only after this test.
    if (scope == MacSearchScope::localLibrary)
        return QStringLiteral("Search music on this computer");
    return source == MacAppleMusicSource::library ? QStringLiteral("Search your Apple Music library")
                                                  : QStringLiteral("Search the Apple Music catalog");
}

QList<SidebarSectionRow> sidebarSectionRows(
    const std::optional<MacLibrarySection> &section, bool hasBrowseDestination, bool showsArtistShortcut)
{
    QList<SidebarSectionRow> rows;
    for (MacLibrarySection each : kSidebarSections) {
        // The artist shortcut marks the hub, whatever the section and destination are: with albums
        // as the section, the hub row is selected and the albums row is not. Without it, an open
        // destination leaves no row selected.
        const bool selected
            = showsArtistShortcut ? each == MacLibrarySection::hub : section == each && !hasBrowseDestination;
        rows.append({each, rawValue(each), symbolName(each), selected});
    }
    return rows;
}

QList<SidebarCountRow> sidebarCountRows(const SidebarCounts &counts)
{
    return {{QStringLiteral("Songs"), formattedCount(counts.songs)},
        {QStringLiteral("Albums"), formattedCount(counts.albums)},
        {QStringLiteral("Playlists"), formattedCount(counts.playlists)},
        {QStringLiteral("Favorites"), formattedCount(counts.favorites)}};
}

QList<SidebarDeviceRow> sidebarDeviceRows(const SidebarDeviceInputs &inputs)
{
    using Kind = SidebarDeviceRow::Kind;
    // Zero tracks get a text of their own, and the same count disables the send row below.
    const QString available = inputs.trackCount == 0
        ? QStringLiteral("No music available")
        : formattedCount(inputs.trackCount) + QStringLiteral(" songs available");
    // The values are matched to the row's fields by position. The first flag is true while the
    // row's own view is showing and stays false for sending and receiving; the second is false
    // only for sending without tracks.
    return {
        {Kind::connections, QStringLiteral("Connections"), inputs.outputDeviceName, symbolName("airplayaudio"),
            inputs.showsConnections, true, {}},
        {Kind::sendToPhone, QStringLiteral("Send to iPhone"), available, symbolName("iphone.and.arrow.forward"), false,
            inputs.trackCount > 0, {}},
        {Kind::receive, QStringLiteral("Receive on this computer"),
            inputs.receiverIsRunning ? QStringLiteral("Ready to receive") : QStringLiteral("Receiver is off"),
            inputs.receiverIsRunning ? symbolName("wifi.circle.fill") : symbolName("macbook.and.iphone"), false, true,
            {}},
        {Kind::settings, QStringLiteral("Settings"), QStringLiteral("App preferences"), symbolName("gearshape"),
            inputs.showingSettings, true, QStringLiteral("mac.sidebar.settings")},
    };
}

// The sidebar's counts and the send row both format through here, so their numbers look alike.
QString formattedCount(qint64 count)
{
    return integerText(count);
}

} // namespace velmo
