#pragma once

#include "velmo/aihub/mac_ai_librarian_view_model.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"
#include "velmo/artists/apple_music_artist_shortcut.h"
#include "velmo/browse/backdrop_artwork.h"
#include "velmo/browse/context_menus.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/detail/mac_album_detail_model.h"
#include "velmo/detail/mac_artist_detail_model.h"
#include "velmo/detail/mac_playlist_detail_model.h"
#include "velmo/hub/mac_hub_view_model.h"
#include "velmo/mainwindow/library_import_banner.h"
#include "velmo/mainwindow/library_pages.h"
#include "velmo/mainwindow/mac_watched_folder_scan_banner.h"
#include "velmo/mainwindow/main_window_apple_music_page.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/playerviews/sharing_picker.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class MacWatchedFolders;
class PlaylistCoverGenerator;

// What the main window's views show of its model: the sidebar's rows, the
// toolbar row's controls, the page chosen and its title and back control,
// where the controls sit, the search field and the cover size; and the
// actions the views call. Every rule stays in the model and the rule files;
// this object only reads them again when the model announces a change.
class MainWindowView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application hands the main window its view.")
    Q_PROPERTY(MainWindowModel *model READ model CONSTANT)
    Q_PROPERTY(MacWatchedFolderScanBanner *banner READ banner CONSTANT)
    Q_PROPERTY(LibraryImportBanner *importBanner READ importBanner CONSTANT)
    Q_PROPERTY(MainWindowPanels *panels READ panels CONSTANT)
    // The album and track menus and the confirmations; none: no menu opens.
    Q_PROPERTY(ContextMenus *menus READ menus NOTIFY menusChanged)
    // The application's sharing picker; none: nothing can be shared and the
    // album menu offers no share.
    Q_PROPERTY(SharingPickerSlot *sharingPickers READ sharingPickers NOTIFY sharingPickersChanged)
    // The album card whose share sheet is open (a MacNowPlayingShareCardData);
    // none: the sheet is closed.
    Q_PROPERTY(QVariant albumShareCard READ albumShareCard NOTIFY albumShareCardChanged)
    // What the player bar shows; none: the bar's place stays empty.
    Q_PROPERTY(PlayerViewModel *playerBar READ playerBar NOTIFY playerBarChanged)
    // Shown in the player bar's place exactly while an Apple Music song is current.
    Q_PROPERTY(MacAppleMusicPlayerBarModel *appleMusicBar READ appleMusicBar CONSTANT)
    Q_PROPERTY(bool showsAppleMusicBar READ showsAppleMusicBar NOTIFY showsAppleMusicBarChanged)
    Q_PROPERTY(LibraryPages *pages READ pages CONSTANT)
    // The album page's model, made the first time an album shows and kept;
    // its state starts afresh each time the window leaves the album page.
    Q_PROPERTY(MacAlbumDetailModel *albumPage READ albumPage NOTIFY albumPageChanged)
    // The playlist page's model, made the first time a playlist shows and
    // kept; it holds no playlist while the window shows another page.
    Q_PROPERTY(MacPlaylistDetailModel *playlistPage READ playlistPage NOTIFY playlistPageChanged)
    // The artist page's model, made the first time an artist shows and kept;
    // its state starts afresh each time the window leaves the artist page.
    Q_PROPERTY(MacArtistDetailModel *artistPage READ artistPage NOTIFY artistPageChanged)
    Q_PROPERTY(ViewRowsModel *sections READ sections CONSTANT)
    Q_PROPERTY(ViewRowsModel *counts READ counts CONSTANT)
    Q_PROPERTY(ViewRowsModel *devices READ devices CONSTANT)
    Q_PROPERTY(ViewRowsModel *toolbar READ toolbar CONSTANT)
    Q_PROPERTY(QString countsHeader READ countsHeader CONSTANT)
    Q_PROPERTY(QString devicesHeader READ devicesHeader CONSTANT)
    Q_PROPERTY(QStringList albumSorts READ albumSorts CONSTANT)
    Q_PROPERTY(QStringList searchScopes READ searchScopes CONSTANT)
    Q_PROPERTY(QStringList searchScopeSymbols READ searchScopeSymbols CONSTANT)

    Q_PROPERTY(QString detailPage READ detailPage NOTIFY pageChanged)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY pageChanged)
    Q_PROPERTY(QString pageBackLabel READ pageBackLabel NOTIFY pageChanged)
    Q_PROPERTY(QString backdropID READ backdropID NOTIFY pageChanged)
    Q_PROPERTY(QString backdropKind READ backdropKind NOTIFY pageChanged)
    Q_PROPERTY(QString backdropArtworkKey READ backdropArtworkKey NOTIFY pageChanged)
    Q_PROPERTY(bool controlsInPageHeader READ controlsInPageHeader NOTIFY pageChanged)
    Q_PROPERTY(bool windowToolbarHasControls READ windowToolbarHasControls NOTIFY pageChanged)
    Q_PROPERTY(bool showsArtistShortcut READ showsArtistShortcut NOTIFY pageChanged)
    Q_PROPERTY(QString artistShortcutTitle READ artistShortcutTitle NOTIFY pageChanged)
    Q_PROPERTY(QString artistShortcutReturnTitle READ artistShortcutReturnTitle NOTIFY pageChanged)
    // The Apple Music page of the artist asked for (after it went, stopped
    // until the next request); none without its services (then a
    // placeholder shows).
    Q_PROPERTY(AppleMusicArtistShortcut *artistShortcut READ artistShortcut NOTIFY artistShortcutChanged)
    // The Apple Music page shown in the Hub's place while `showsAppleMusicPage`.
    Q_PROPERTY(MacAppleMusicView *appleMusicPage READ appleMusicPage NOTIFY appleMusicPageChanged)
    Q_PROPERTY(bool showsAppleMusicPage READ showsAppleMusicPage NOTIFY appleMusicPageChanged)
    // The AI librarian, made anew each time its page shows and kept until
    // the next time; none without its services (then a placeholder shows).
    Q_PROPERTY(MacAILibrarianViewModel *librarianPage READ librarianPage NOTIFY librarianPageChanged)
    // The Hub, made anew each time its section shows and kept until the next
    // time.
    Q_PROPERTY(MacHubViewModel *hubPage READ hubPage NOTIFY hubPageChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchChanged)
    Q_PROPERTY(QString searchPrompt READ searchPrompt NOTIFY searchChanged)
    Q_PROPERTY(bool showsClearSearch READ showsClearSearch NOTIFY searchChanged)
    Q_PROPERTY(int searchScopeIndex READ searchScopeIndex WRITE setSearchScopeIndex NOTIFY searchChanged)
    Q_PROPERTY(int albumSortIndex READ albumSortIndex WRITE setAlbumSortIndex NOTIFY albumSortChanged)

    Q_PROPERTY(double coverScale READ coverScale WRITE setCoverScale NOTIFY coverScaleChanged)
    Q_PROPERTY(QString coverPercentText READ coverPercentText NOTIFY coverScaleChanged)
    Q_PROPERTY(QString coverSpokenPercent READ coverSpokenPercent NOTIFY coverScaleChanged)
    Q_PROPERTY(bool coverResetEnabled READ coverResetEnabled NOTIFY coverScaleChanged)
    Q_PROPERTY(double coverScaleMinimum READ coverScaleMinimum CONSTANT)
    Q_PROPERTY(double coverScaleMaximum READ coverScaleMaximum CONSTANT)

    // The Connections page and the send and receive sheets; none: their
    // placeholders show.
    Q_PROPERTY(MainWindowPhoneLink *phoneLink READ phoneLink NOTIFY phoneLinkChanged)
    // The library ids the send sheet offers, in library order; read while it
    // is shown.
    Q_PROPERTY(QStringList transferTrackIDs READ transferTrackIDs NOTIFY transferTracksChanged)

public:
    // `folders` feeds the scan banner; none: it never shows. `panels` are
    // the model's file panels, which the window shows; none: no panel shows.
    // `artworkCache` takes the backdrops' covers; none: backdrops without
    // artwork.
    MainWindowView(MainWindowModel &model, MacWatchedFolders *folders, MainWindowPanels *panels = nullptr,
        MacArtworkImageCache *artworkCache = nullptr, QObject *parent = nullptr);

    MainWindowModel *model() const { return &m_model; }
    MacWatchedFolderScanBanner *banner() { return &m_banner; }
    LibraryImportBanner *importBanner() { return &m_importBanner; }
    MainWindowPanels *panels() const { return m_panels; }
    ContextMenus *menus() const { return m_menus; }
    // The menus open albums and send songs through the window, and the track
    // menu reads the window's songs selection.
    void setMenus(ContextMenus *menus);
    SharingPickerSlot *sharingPickers() const { return m_sharingPickers; }
    // The album menu's "Share Album…" opens the window's share sheet.
    void setSharingPickers(SharingPickerSlot *pickers);
    QVariant albumShareCard() const { return m_albumShareCard; }
    Q_INVOKABLE void dismissAlbumShare();
    PlayerViewModel *playerBar() const { return m_playerBar; }
    MacAppleMusicPlayerBarModel *appleMusicBar() const { return m_appleMusicBar; }
    bool showsAppleMusicBar() const;
    MainWindowPhoneLink *phoneLink() const { return m_phoneLink; }
    void setPhoneLink(MainWindowPhoneLink *phoneLink);
    void setPlayerBar(PlayerViewModel *playerBar);
    MacAlbumDetailModel *albumPage() const { return m_albumPage.get(); }
    // The album inspector's companions and the artwork chooser; without them
    // no companion and no "Choose Image File…". An album page built before
    // (an album opened as the window was made) is built again with them.
    void setAlbumCompanions(const MacAlbumCompanionRegistry *companions);
    void setArtworkChooser(AlbumArtworkChooser *chooser);
    // The playlist page's cover button, set before a playlist shows; without
    // it no button.
    void setCoverGenerator(PlaylistCoverGenerator *generator) { m_coverGenerator = generator; }
    MacPlaylistDetailModel *playlistPage() const { return m_playlistPage.get(); }
    MacArtistDetailModel *artistPage() const { return m_artistPage.get(); }
    // What the artist page reads besides the model's services, set before an
    // artist shows; without them the artist page stays a placeholder.
    struct ArtistPageServices {
        OnlineFeatures *online = nullptr;
        UserDefaults *defaults = nullptr;
        // None: no artist notes.
        ArtistNotesService *notes = nullptr;
        // None: no backdrop from the notes photo.
        MacArtistCropAnalyzer *cropAnalyzer = nullptr;
        // The artists' portraits, also the Artists grid's; none: no portraits.
        ArtistPortraitStore *portraits = nullptr;
    };
    void setArtistPageServices(ArtistPageServices services);
    // What the Apple Music artist page looks artists up with, set before a
    // request shows.
    void setArtistShortcutServices(AppleMusicArtistShortcut::Services services);
    AppleMusicArtistShortcut *artistShortcut() const { return m_artistShortcut; }
    MacAppleMusicView *appleMusicPage() const { return m_appleMusicPage.page(); }
    bool showsAppleMusicPage() const { return m_appleMusicPage.isShown(); }
    // What the librarian asks, plays and saves with, set before it shows.
    void setLibrarianServices(MacAILibrarianViewModel::Services services) { m_librarianServices.emplace(services); }
    MacAILibrarianViewModel *librarianPage() const { return m_librarianPage; }
    // What the Hub's cards read and its pages are made with; the library,
    // the player and the settings are the model's when not given. No Hub is
    // made before them; a Hub shown is made again with them.
    void setHubServices(MacHubViewModel::Services services);
    MacHubViewModel *hubPage() const { return m_hubPage; }
    LibraryPages *pages() { return &m_pages; }
    ViewRowsModel *sections() { return &m_sections; }
    ViewRowsModel *counts() { return &m_counts; }
    ViewRowsModel *devices() { return &m_devices; }
    ViewRowsModel *toolbar() { return &m_toolbar; }
    QString countsHeader() const;
    QString devicesHeader() const;
    QStringList albumSorts() const;
    QStringList searchScopes() const;
    QStringList searchScopeSymbols() const;

    QString detailPage() const { return m_page.kind; }
    QString pageTitle() const { return m_page.title; }
    QString pageBackLabel() const { return m_page.backLabel; }
    QString backdropID() const { return m_page.backdropID; }
    // "album", "playlist" or "vinyl" (the window's own field).
    QString backdropKind() const { return m_page.backdropKind; }
    // The album's or playlist's cover key; empty without artwork.
    QString backdropArtworkKey() const { return m_page.backdropArtworkKey; }
    bool controlsInPageHeader() const { return m_page.controlsInPageHeader; }
    bool windowToolbarHasControls() const { return m_page.windowToolbarHasControls; }
    bool showsArtistShortcut() const { return m_page.showsArtistShortcut; }
    QString artistShortcutTitle() const { return m_page.artistShortcutTitle; }
    QString artistShortcutReturnTitle() const { return m_page.artistShortcutReturnTitle; }

    QString searchText() const;
    void setSearchText(const QString &text);
    QString searchPrompt() const;
    bool showsClearSearch() const;
    int searchScopeIndex() const;
    void setSearchScopeIndex(int index);
    int albumSortIndex() const;
    void setAlbumSortIndex(int index);

    double coverScale() const;
    void setCoverScale(double scale);
    QString coverPercentText() const;
    QString coverSpokenPercent() const;
    bool coverResetEnabled() const;
    double coverScaleMinimum() const;
    double coverScaleMaximum() const;
    const QStringList &transferTrackIDs() const { return m_transferTrackIDs; }

    // The settings panel's size in a content of `space`.
    Q_INVOKABLE QSizeF settingsPanelSize(QSizeF space) const;
    // Whether the knob at `knob` follows the stored factor.
    Q_INVOKABLE bool coverKnobFollows(double knob) const;
    Q_INVOKABLE void resetCoverSize();

    Q_INVOKABLE void selectSection(int row);
    // A Devices entry by its kind: "connections", "sendToPhone", "receive", "settings".
    Q_INVOKABLE void activateDevice(const QString &kind);
    // A toolbar button by its kind ("librarian", "coverSize", "shuffle",
    // "importMusic", "newPlaylist", "sendToPhone", "settings").
    Q_INVOKABLE void activateControl(const QString &kind);
    // Return in the search field.
    Q_INVOKABLE void submitSearch();
    Q_INVOKABLE void clearSearch();
    // The back control of the page shown.
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void closeArtistShortcut();
    Q_INVOKABLE void closeSettings();
    // Whether the window takes a drag of these URLs.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl> &urls) const;
    Q_INVOKABLE void importDroppedItems(const QList<QUrl> &urls);
    // The Delete command: removes the selected songs after a confirmation.
    Q_INVOKABLE void removeSelectedSongs();

Q_SIGNALS:
    void pageChanged();
    void searchChanged();
    void albumSortChanged();
    void coverScaleChanged();
    void transferTracksChanged();
    void menusChanged();
    void sharingPickersChanged();
    void albumShareCardChanged();
    void playerBarChanged();
    void showsAppleMusicBarChanged();
    void phoneLinkChanged();
    void albumPageChanged();
    void playlistPageChanged();
    void artistPageChanged();
    void artistShortcutChanged();
    void appleMusicPageChanged();
    void librarianPageChanged();
    void hubPageChanged();

private:
    void connectAlbumShare();
    struct Page {
        QString kind;
        QString title;
        QString backLabel;
        QString backdropID;
        QString backdropKind;
        QString backdropArtworkKey;
        bool controlsInPageHeader = false;
        bool windowToolbarHasControls = false;
        bool showsArtistShortcut = false;
        QString artistShortcutTitle;
        QString artistShortcutReturnTitle;
        friend bool operator==(const Page &, const Page &) = default;
    };

    Page readPage();
    void refreshPage();
    void refreshToolbar();
    void refreshSections();
    void refreshCounts();
    void refreshDevices();
    void refreshTransferTracks();
    // Before the page changes: the album page's model holds the album shown.
    void refreshAlbumPage();
    void rebuildAlbumPage();
    // After it changed: the album page's state starts afresh off it.
    void leaveAlbumPage();
    // The playlist shown, as the library serves it now; none off its page.
    void refreshPlaylistPage();
    // The same two for the artist page.
    void refreshArtistPage();
    void leaveArtistPage();
    // The Apple Music artist page follows the model's request: made as one
    // arrives, handed a new one, and stopped as the page goes.
    void keepArtistShortcut();
    // Before the page changes: a librarian of its own for a page shown anew.
    void refreshLibrarianPage();
    // Before the page changes: a Hub of its own for the section shown anew.
    void refreshHubPage();
    // The window's Apple Music page is the Hub's while the Hub shows it.
    void makeHubPage();
    void dropArtistShortcut();

    MainWindowModel &m_model;
    // Before the view's own handlers: a page's list is fresh when it shows.
    LibraryPages m_pages;
    MacWatchedFolderScanBanner m_banner;
    LibraryImportBanner m_importBanner;
    ViewRowsModel m_sections;
    ViewRowsModel m_counts;
    ViewRowsModel m_devices;
    ViewRowsModel m_toolbar;
    // The backdrop's cover key; none without a cache.
    std::unique_ptr<BackdropArtwork> m_backdropArtwork;
    Page m_page;
    MainWindowPanels *m_panels = nullptr;
    ContextMenus *m_menus = nullptr;
    SharingPickerSlot *m_sharingPickers = nullptr;
    QVariant m_albumShareCard;
    PlayerViewModel *m_playerBar = nullptr;
    MacAppleMusicPlayerBarModel *m_appleMusicBar = nullptr;
    MainWindowPhoneLink *m_phoneLink = nullptr;
    QStringList m_transferTrackIDs;
    MacArtworkImageCache *m_artworkCache = nullptr;
    const MacAlbumCompanionRegistry *m_albumCompanions = nullptr;
    NoAlbumArtworkChooser m_noArtworkChooser;
    AlbumArtworkChooser *m_artworkChooser = nullptr;
    PlaylistCoverGenerator *m_coverGenerator = nullptr;
    std::unique_ptr<MacAlbumDetailModel> m_albumPage;
    std::unique_ptr<MacPlaylistDetailModel> m_playlistPage;
    ArtistPageServices m_artistServices;
    std::unique_ptr<MacArtistDetailModel> m_artistPage;
    AppleMusicArtistShortcut::Services m_shortcutServices;
    QPointer<AppleMusicArtistShortcut> m_artistShortcut;
    // The page went: the shortcut is stopped and made anew for the next request.
    bool m_artistShortcutLeft = false;
    MainWindowAppleMusicPage m_appleMusicPage {m_model};
    std::optional<MacAILibrarianViewModel::Services> m_librarianServices;
    QPointer<MacAILibrarianViewModel> m_librarianPage;
    std::optional<MacHubViewModel::Services> m_hubServices;
    QPointer<MacHubViewModel> m_hubPage;
};

} // namespace velmo
