import QtQuick
import Velmo.Shell
import Velmo.MainWindow

// The detail column: the page the model chooses, one component per kind of
// page, and over it the Apple Music artist page when one is asked for. The
// page below stays alive under that page, without clicks or accessibility.
Item {
    id: area

    required property MainWindowView view
    // The toolbar row, handed to the page's header while it goes there.
    required property Item controlsRow
    // Room the window toolbar takes over the page header's trailing end.
    readonly property Item page: pages.item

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
        sourceComponent: PlaceholderPage {
            objectName: "appleMusicArtistPage"
            title: area.view.artistShortcutTitle
            backLabel: area.view.artistShortcutReturnTitle
            onBack: area.view.closeArtistShortcut()
        }
    }

    // Until each page exists, a placeholder with its title and its back control.
    component Page: PlaceholderPage {
        title: area.view.pageTitle
        backLabel: area.view.pageBackLabel
        headerAccessory: area.view.controlsInPageHeader ? area.controlsRow : null
        onBack: area.view.goBack()
    }

    Component { id: librarianPage; Page { objectName: "librarianPage" } }
    Component { id: connectionsPage; Page { objectName: "connectionsPage" } }
    Component { id: hubPage; Page { objectName: "hubPage" } }
    Component { id: emptyLibraryPage; Page { objectName: "emptyLibraryPage" } }
    Component { id: albumPage; Page { objectName: "albumPage" } }
    Component { id: artistPage; Page { objectName: "artistPage" } }
    Component { id: playlistPage; Page { objectName: "playlistPage" } }
    Component { id: shelfPage; Page { objectName: "shelfPage" } }
    Component { id: albumsPage; Page { objectName: "albumsPage" } }
    Component { id: artistsPage; Page { objectName: "artistsPage" } }
    Component { id: songsPage; Page { objectName: "songsPage" } }
    Component { id: playlistsPage; Page { objectName: "playlistsPage" } }
    Component { id: favoritesPage; Page { objectName: "favoritesPage" } }
}
