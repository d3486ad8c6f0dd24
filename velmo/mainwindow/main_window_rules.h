#pragma once

#include "velmo/applemusic/mac_apple_music_source.h"
#include "velmo/mainwindow/mac_browse_destination.h"
#include "velmo/mainwindow/mac_search_scope.h"
#include "velmo/navigation/mac_library_section.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmo {

// The main window's decisions as functions of values: which page the detail
// area shows, which controls the toolbar row holds, what the sidebar lists.

// The page of the detail area.
enum class DetailPage {
    librarian,
    connections,
    hub,
    emptyLibrary,
    album,
    artist,
    playlist,
    shelf,
    albums,
    artists,
    songs,
    playlists,
    favorites
};

struct DetailPageInputs {
    std::optional<MacBrowseDestination::Kind> destination {};
    std::optional<MacLibrarySection> section {};
    bool libraryIsEmpty = false;
    // The destination's album, artist or playlist exists.
    bool hasSelectedAlbum = false;
    bool hasSelectedArtist = false;
    bool hasSelectedPlaylist = false;
};

// The first that applies: the librarian, the connections, the Hub, the empty
// library, the album, the artist, the playlist, the section's list page (the
// Shelf without a section).
DetailPage chooseDetailPage(const DetailPageInputs &inputs);

// The section's title; "Library" without one.
QString sectionTitle(const std::optional<MacLibrarySection> &section);

// The texts of the Songs and Favorites pages.
struct SongsPageTexts {
    QString title;
    QString subtitle;
    QString emptyTitle;
    QString emptyMessage;

    friend bool operator==(const SongsPageTexts &, const SongsPageTexts &) = default;
};
SongsPageTexts songsPageTexts(MacLibrarySection section);

// One control of the toolbar row.
struct ToolbarControl {
    enum class Kind {
        searchSource,
        searchField,
        librarian,
        albumSort,
        coverSize,
        shuffle,
        importMusic,
        newPlaylist,
        sendToPhone,
        settings
    };

    Kind kind = Kind::searchField;
    QString symbol;
    // The help text, which is also the tooltip's text.
    QString help;
    QString accessibilityLabel;
    QString accessibilityHint;
    // The key sequence, in portable text; empty without one.
    QString shortcut;
    // The menu bar owns the sequence: the tooltip names it, the button does
    // not take it.
    bool shortcutBelongsToMenu = false;
    bool enabled = true;

    // The help text, with the shortcut after it.
    QString tooltip() const;

    friend bool operator==(const ToolbarControl &, const ToolbarControl &) = default;
};

struct ToolbarInputs {
    bool appleMusicReady = false;
    bool hasBrowseDestination = false;
    std::optional<MacLibrarySection> section {};
    MacSearchScope searchScope = MacSearchScope::localLibrary;
    bool filteredTracksEmpty = false;
    bool libraryIsEmpty = false;
    bool isImporting = false;
    bool selectionIsEmpty = true;
};

// The row's controls in order; a control that does not apply is left out.
QList<ToolbarControl> toolbarControls(const ToolbarInputs &inputs);

// The search field's placeholder.
QString searchPrompt(MacSearchScope scope, MacAppleMusicSource source);

// The sidebar.
struct SidebarSectionRow {
    MacLibrarySection section = MacLibrarySection::shelf;
    QString title;
    QString icon;
    bool selected = false;

    friend bool operator==(const SidebarSectionRow &, const SidebarSectionRow &) = default;
};

struct SidebarCountRow {
    QString label;
    // The count as an integer of the user's locale, grouped.
    QString count;

    friend bool operator==(const SidebarCountRow &, const SidebarCountRow &) = default;
};

struct SidebarDeviceRow {
    enum class Kind { connections, sendToPhone, receive, settings };

    Kind kind = Kind::connections;
    QString title;
    QString subtitle;
    QString icon;
    bool selected = false;
    bool enabled = true;
    // For the accessibility tree; empty where none is asked for.
    QString identifier;

    friend bool operator==(const SidebarDeviceRow &, const SidebarDeviceRow &) = default;
};

inline const QString kSidebarCountsHeader = QStringLiteral("On this computer");
inline const QString kSidebarDevicesHeader = QStringLiteral("Devices");

// The seven section rows in the sidebar's order; with the Apple Music artist
// page shown only the Hub is selected, with a page open none.
QList<SidebarSectionRow> sidebarSectionRows(
    const std::optional<MacLibrarySection> &section, bool hasBrowseDestination, bool showsArtistShortcut);

struct SidebarCounts {
    qint64 songs = 0;
    qint64 albums = 0;
    qint64 playlists = 0;
    qint64 favorites = 0;
};
QList<SidebarCountRow> sidebarCountRows(const SidebarCounts &counts);

struct SidebarDeviceInputs {
    QString outputDeviceName {};
    qint64 trackCount = 0;
    bool receiverIsRunning = false;
    bool showsConnections = false;
    bool showingSettings = false;
};
QList<SidebarDeviceRow> sidebarDeviceRows(const SidebarDeviceInputs &inputs);

// An integer in the user's locale, with grouping.
QString formattedCount(qint64 count);

} // namespace velmo
