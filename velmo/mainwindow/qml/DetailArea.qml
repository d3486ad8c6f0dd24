import QtQuick
import Velmo.Design
import Velmo.Browse
import Velmo.MainWindow
import Velmo.Detail
import Velmo.PhoneLink
import Velmo.Artists
import Velmo.AppleMusic
import Velmo.AIHub
import Velmo.Hub

// The detail column: the page the model chooses, one component per kind of
// page, and over it the Apple Music artist page when one is asked for. The
// page below stays alive under that page, without clicks or accessibility.
Item {
    id: area

    required property MainWindowView view
    // The toolbar row, handed to the page's header while it goes there.
    required property Item controlsRow
    // The window's backdrop, which library pages fade their content into.
    property Item backdrop: null
    // The window toolbar's band over the top of the column.
    property real toolbarHeight: 52
    readonly property Item page: pages.item

    // A right click on an album tile or a song row: the menu's host opens it.
    signal albumMenuRequested(string albumKey)
    signal trackMenuRequested(string libraryID)

    Item {
        id: below
        objectName: "detail.below"
        anchors.fill: parent
        opacity: area.view.showsArtistShortcut ? 0 : 1
        enabled: !area.view.showsArtistShortcut
        Accessible.ignored: area.view.showsArtistShortcut

        Loader {
            id: pages
            objectName: "detail.pages"
            anchors.fill: parent
            sourceComponent: ({
                "librarian": librarianPage,
                "connections": connectionsPage,
                "hub": hubPage,
                "emptyLibrary": emptyLibraryPage,
                "album": albumPage,
                "artist": artistPage,
                "playlist": playlistPage,
                "shelf": shelfPage,
                "albums": albumsPage,
                "artists": artistsPage,
                "songs": songsPage,
                "playlists": playlistsPage,
                "favorites": favoritesPage
            })[area.view.detailPage] ?? null
        }
    }

    Loader {
        objectName: "detail.artistShortcut"
        anchors.fill: parent
        active: area.view.showsArtistShortcut
        sourceComponent: area.view.artistShortcut ? artistShortcutPage : artistShortcutPlaceholder
    }
    Component {
        id: artistShortcutPage
        AppleMusicArtistShortcutPage {
            objectName: "appleMusicArtistPage"
            model: area.view.artistShortcut
        }
    }
    // Without the lookup's services: the request's artist and the way back.
    Component {
        id: artistShortcutPlaceholder
        PlaceholderPage {
            objectName: "appleMusicArtistPage"
            title: area.view.artistShortcutTitle
            backTitle: area.view.artistShortcutReturnTitle
            onBack: area.view.closeArtistShortcut()
        }
    }

    // Until each page exists, a placeholder with its title and its back control.
    component Page: PlaceholderPage {
        title: area.view.pageTitle
        backTitle: area.view.pageBackLabel
        topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
        headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        onBack: area.view.goBack()
    }

    // The library pages: the persistent header over their scrolling content.
    component List: LibraryPage {
        title: area.view.pageTitle
        backdrop: area.backdrop
        headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
    }

    // The AI librarian, or its placeholder while the window has no librarian.
    Component {
        id: librarianPage
        Loader {
            objectName: "librarianPage"
            sourceComponent: area.view.librarianPage ? librarianView : librarianPlaceholder
        }
    }
    Component {
        id: librarianView
        MacAILibrarianView {
            model: area.view.librarianPage
            backdrop: area.backdrop
            back: function() { area.view.goBack() }
            backTitle: area.view.pageBackLabel
            topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        }
    }
    Component { id: librarianPlaceholder; Page { } }
    // The Connections page under the window's header, or its placeholder
    // while the window has no phone link.
    Component {
        id: connectionsPage
        Loader {
            objectName: "connectionsPage"
            sourceComponent: area.view.phoneLink ? connectionsView : connectionsPlaceholder
        }
    }
    Component {
        id: connectionsView
        Item {
            MacConnectionsView {
                id: connections
                anchors.fill: parent
                model: area.view.phoneLink.connections
            }
            PersistentHeader {
                flickable: connections.flickable
                title: "Connections"
                subtitle: "Choose where audio plays and manage nearby Velmo devices from one place."
                backdrop: area.backdrop
                headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
            }
        }
    }
    Component { id: connectionsPlaceholder; List { } }
    // The Hub, with the window's Apple Music page among its pages.
    Component {
        id: hubPage
        MacHubView {
            model: area.view.hubPage
            appleMusicPage: appleMusicBrowser
            backdrop: area.backdrop
            topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        }
    }
    Component {
        id: appleMusicBrowser
        // Below the window toolbar's band, which holds the search field here.
        AppleMusicBrowserPage {
            model: area.view.appleMusicPage
            topInset: area.toolbarHeight
        }
    }
    Component {
        id: emptyLibraryPage
        EmptyLibraryView {
            objectName: "emptyLibraryPage"
            importAction: function() { area.view.activateControl("importMusic") }
        }
    }
    Component {
        id: albumPage
        MacAlbumDetailView {
            objectName: "albumPage"
            model: area.view.albumPage
            topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
        }
    }
    Component {
        id: playlistPage
        MacPlaylistDetailView {
            objectName: "playlistPage"
            model: area.view.playlistPage
            topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
        }
    }
    // The artist page, or its placeholder while the window has no artist page.
    Component {
        id: artistPage
        Loader {
            sourceComponent: area.view.artistPage ? artistView : artistPlaceholder
        }
    }
    Component {
        id: artistView
        MacArtistDetailView {
            objectName: "artistPage"
            model: area.view.artistPage
            topInset: area.view.windowToolbarHasControls ? area.toolbarHeight : 0
        }
    }
    Component { id: artistPlaceholder; Page { objectName: "artistPage" } }
    Component {
        id: shelfPage
        ShelfPage {
            objectName: "shelfPage"
            model: area.view.pages.shelf
            backdrop: area.backdrop
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
            onAlbumMenuRequested: (albumKey) => area.albumMenuRequested(albumKey)
        }
    }
    Component {
        id: albumsPage
        AlbumsPage {
            objectName: "albumsPage"
            model: area.view.pages.albums
            subtitle: area.view.pages.albumsSubtitle
            backdrop: area.backdrop
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
            onAlbumMenuRequested: (albumKey) => area.albumMenuRequested(albumKey)
        }
    }
    Component {
        id: artistsPage
        ArtistsPage {
            objectName: "artistsPage"
            model: area.view.pages.artists
            subtitle: area.view.pages.artistsSubtitle
            backdrop: area.backdrop
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        }
    }
    Component {
        id: playlistsPage
        PlaylistsPage {
            objectName: "playlistsPage"
            model: area.view.pages.playlists
            subtitle: area.view.pages.playlistsSubtitle
            backdrop: area.backdrop
            headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        }
    }
    component Songs: SongsPage {
        model: area.view.pages.songs
        title: area.view.pages.songsTitle
        subtitle: area.view.pages.songsSubtitle
        emptyTitle: area.view.pages.songsEmptyTitle
        emptyMessage: area.view.pages.songsEmptyMessage
        backdrop: area.backdrop
        headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        onTrackMenuRequested: (libraryID) => area.trackMenuRequested(libraryID)
    }
    Component { id: songsPage; Songs { objectName: "songsPage" } }
    Component { id: favoritesPage; Songs { objectName: "favoritesPage" } }
}
