/*
 * Stands between the main window's model and its views. Model signals run the refresh methods,
 * which turn model state into rows for the sidebar and toolbar, a Page value, and longer-lived
 * page objects for the album, artist, playlist, librarian and Hub; user actions come back as
 * indexes, texts or kind strings and are passed on to the model. The refresh order matters,
 * because m_page still names the previous page until refreshPage runs, and some steps compare it
 * with the model's new page while others need the new value. Page objects are updated in place
 * where possible, and several of those replaced are deleted later, since the views may still be
 * reading them.
 */
#include "velmo/mainwindow/main_window_view.h"

#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/design/symbol_table.h"
#include "velmo/mainwindow/main_window_view_rules.h"

#include <QUrl>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

// The window's sheets show the mix request sheet of Velmo.AI: every program
// that shows the main window has its types.
Q_IMPORT_QML_PLUGIN(Velmo_AIPlugin)

namespace velmo {

namespace {

// The strings are more than labels: this class compares m_page.kind with "album", "artist",
// "librarian" and "hub" to tell entering a page from staying on it or leaving it. Changing one
// here means changing those comparisons too. The switch has no default, so a compiler that checks
// enum switches can point out a page that was added but not named.
QString pageKind(DetailPage page)
{
    switch (page) {
    case DetailPage::librarian:
        return QStringLiteral("librarian");
    case DetailPage::connections:
        return QStringLiteral("connections");
    case DetailPage::hub:
        return QStringLiteral("hub");
    case DetailPage::emptyLibrary:
        return QStringLiteral("emptyLibrary");
    case DetailPage::album:
        return QStringLiteral("album");
    case DetailPage::artist:
        return QStringLiteral("artist");
    case DetailPage::playlist:
        return QStringLiteral("playlist");
    case DetailPage::shelf:
        return QStringLiteral("shelf");
    case DetailPage::albums:
        return QStringLiteral("albums");
    case DetailPage::artists:
        return QStringLiteral("artists");
    case DetailPage::songs:
        return QStringLiteral("songs");
    case DetailPage::playlists:
        return QStringLiteral("playlists");
    case DetailPage::favorites:
        return QStringLiteral("favorites");
    }
    return {};
}

// The string goes out in a toolbar row's "kind" and comes back through activateControl, so both
// must spell it alike. The two kinds that share a place are joined later by slotOf, not here.
QString controlKind(ToolbarControl::Kind kind)
{
    using Kind = ToolbarControl::Kind;
    switch (kind) {
    case Kind::searchSource:
        return QStringLiteral("searchSource");
    case Kind::searchField:
        return QStringLiteral("searchField");
    case Kind::librarian:
        return QStringLiteral("librarian");
    case Kind::albumSort:
        return QStringLiteral("albumSort");
    case Kind::coverSize:
        return QStringLiteral("coverSize");
    case Kind::shuffle:
        return QStringLiteral("shuffle");
    case Kind::importMusic:
        return QStringLiteral("importMusic");
    case Kind::newPlaylist:
        return QStringLiteral("newPlaylist");
    case Kind::sendToPhone:
        return QStringLiteral("sendToPhone");
    case Kind::settings:
        return QStringLiteral("settings");
    }
    return {};
}

// The row's places: one each, "add" holding Import music or New playlist.
const QStringList &toolbarSlots()
{
    // The order here is the order of the toolbar rows. There are nine places for ten control
    // kinds, because Import music and New playlist share "add".
    static const QStringList slots {QStringLiteral("searchSource"), QStringLiteral("searchField"),
        QStringLiteral("librarian"), QStringLiteral("albumSort"), QStringLiteral("coverSize"),
        QStringLiteral("shuffle"), QStringLiteral("add"), QStringLiteral("sendToPhone"), QStringLiteral("settings")};
    return slots;
}

// What a place shows while its control is absent, so that it never draws an
// empty symbol on its way in.
QString restingSymbol(const QString &slot)
{
    // Keyed by place, not by control kind, so the entry is "add" and there is none for
    // "importMusic" or "newPlaylist". A place added to toolbarSlots needs an entry here as well,
    // or value() gives it an empty symbol.
    static const QHash<QString, QString> symbols {{QStringLiteral("searchSource"), symbolName("macbook")},
        {QStringLiteral("searchField"), symbolName("magnifyingglass")},
        {QStringLiteral("librarian"), symbolName("sparkles")},
        {QStringLiteral("albumSort"), symbolName("arrow.up.arrow.down")},
        {QStringLiteral("coverSize"), symbolName("rectangle.expand.vertical")},
        {QStringLiteral("shuffle"), symbolName("shuffle")}, {QStringLiteral("add"), symbolName("plus")},
        {QStringLiteral("sendToPhone"), symbolName("iphone.and.arrow.forward")},
        {QStringLiteral("settings"), symbolName("gearshape")}};
    return symbols.value(slot);
}

// Maps a control kind to its place: "newPlaylist" gives "add", while "shuffle" has a place of its
// own and gives "shuffle".
QString slotOf(const QString &kind)
{
    return kind == QLatin1String("importMusic") || kind == QLatin1String("newPlaylist") ? QStringLiteral("add") : kind;
}

// activateDevice compares against these same strings when a device row is activated, so the two
// have to change together.
QString deviceKind(SidebarDeviceRow::Kind kind)
{
    using Kind = SidebarDeviceRow::Kind;
    switch (kind) {
    case Kind::connections:
        return QStringLiteral("connections");
    case Kind::sendToPhone:
        return QStringLiteral("sendToPhone");
    case Kind::receive:
        return QStringLiteral("receive");
    case Kind::settings:
        return QStringLiteral("settings");
    }
    return {};
}

} // namespace

// The name lists given to the row models must match the keys that the refresh methods write into
// each row. The model is held by reference and has to outlive this view. A null artworkCache is
// allowed and means that the pages get no backdrop artwork.
MainWindowView::MainWindowView(MainWindowModel &model, MacWatchedFolders *folders, MainWindowPanels *panels,
    MacArtworkImageCache *artworkCache, QObject *parent)
    : QObject(parent),
      m_model(model),
      m_pages(model, artworkCache),
      m_sections({"section", "title", "symbol", "selected"}),
      m_counts({"label", "count"}),
      m_devices({"kind", "title", "subtitle", "symbol", "selected", "available", "identifier"}),
      m_toolbar(
          {"slot", "kind", "shown", "symbol", "tooltip", "accessibleName", "accessibleHint", "shortcut", "available"}),
      m_panels(panels),
      m_artworkCache(artworkCache)
{
    if (artworkCache)
        m_backdropArtwork = std::make_unique<BackdropArtwork>(*artworkCache);
    m_banner.follow(folders);
    m_importBanner.follow(&model.library());
    m_appleMusicBar = new MacAppleMusicPlayerBarModel(model.appleMusic(), this);
    connect(&model.appleMusic(), &MacAppleMusicPlayer::currentSongChanged, this,
        &MainWindowView::showsAppleMusicBarChanged);
    // The page objects come before readPage, which takes a playlist's songs from m_playlistPage
    // when it can. m_page is assigned directly, without pageChanged, as nothing can be connected
    // to this object yet. No Hub is made here even when the Hub is the page, because its services
    // arrive later through setHubServices.
    refreshAlbumPage();
    refreshPlaylistPage();
    refreshArtistPage();
    refreshHubPage();
    m_page = readPage();
    refreshToolbar();
    refreshSections();
    refreshCounts();
    refreshDevices();

    // The order is essential. The librarian and Hub steps compare the old m_page.kind with the
    // model's new page to notice that the page is being entered, so they come before refreshPage.
    // The two leave steps ask whether the new m_page is still theirs, so they come after it.
    const auto state = [this] {
        refreshAlbumPage();
        refreshPlaylistPage();
        refreshArtistPage();
        refreshLibrarianPage();
        refreshHubPage();
        refreshPage();
        leaveAlbumPage();
        leaveArtistPage();
        refreshToolbar();
        refreshSections();
        refreshDevices();
    };
    // One loop can connect these signals because they share a signature: a braced list needs a
    // single element type. A signal with other parameters needs its own connect call.
    for (const auto signal : {&MainWindowModel::sectionChanged, &MainWindowModel::browseDestinationChanged,
             &MainWindowModel::artistShortcutChanged, &MainWindowModel::selectedTrackIDsChanged,
             &MainWindowModel::showingSettingsChanged})
        connect(&m_model, signal, this, state);
    // The counts are left out of the shared handler, so a change of page or selection does not
    // rebuild them; content and favorites changes do.
    connect(&m_model, &MainWindowModel::contentChanged, this, [this, state] {
        state();
        refreshCounts();
    });
    connect(&m_model, &MainWindowModel::favoritesChanged, this, &MainWindowView::refreshCounts);
    // Favorites shown: its songs changed.
    connect(&m_model, &MainWindowModel::favoritesChanged, this, &MainWindowView::refreshPlaylistPage);
    // Four model signals become one searchChanged for the views. The toolbar is rebuilt first,
    // since its controls depend on the search scope and on whether the filtered tracks are empty,
    // so it is up to date when the views react.
    for (const auto signal : {&MainWindowModel::searchChanged, &MainWindowModel::appleMusicSearchChanged,
             &MainWindowModel::searchScopeChanged, &MainWindowModel::appleMusicSourceChanged}) {
        connect(&m_model, signal, this, [this] {
            refreshToolbar();
            Q_EMIT searchChanged();
        });
    }
    connect(&m_model, &MainWindowModel::albumSortChanged, this, &MainWindowView::albumSortChanged);
    connect(&m_model, &MainWindowModel::shelfArtworkScaleChanged, this, &MainWindowView::coverScaleChanged);
    // What would be sent can change with the sheet, the selection or the library, so each of them
    // leads to a new reading. refreshTransferTracks compares the result with the last one, which
    // keeps repeated calls quiet.
    for (const auto signal : {&MainWindowModel::showingTransferChanged, &MainWindowModel::selectedTrackIDsChanged,
             &MainWindowModel::contentChanged})
        connect(&m_model, signal, this, &MainWindowView::refreshTransferTracks);
    refreshTransferTracks();
    connect(&m_appleMusicPage, &MainWindowAppleMusicPage::pageChanged, this, &MainWindowView::appleMusicPageChanged);
    // readPage decides where the controls go by whether the Apple Music page shows, so the page
    // value has to be read again even though the model itself did not change.
    connect(&m_appleMusicPage, &MainWindowAppleMusicPage::pageChanged, this, &MainWindowView::refreshPage);
    // The page's own back action, or the window leaving the Hub.
    connect(&m_appleMusicPage, &MainWindowAppleMusicPage::pageChanged, this, [this] {
        // The destination test matters: another destination open in the Hub must not be closed
        // because the Apple Music page went away.
        if (!m_appleMusicPage.isShown() && m_hubPage && m_hubPage->destination() == MacHubDestination::appleMusic)
            m_hubPage->closeDestination();
    });
    // Passes a new request to the Hub that exists now. A Hub made later gets the current request
    // in makeHubPage, so nothing has to be kept here when there is none.
    connect(&m_model, &MainWindowModel::hubRootRequestChanged, this, [this] {
        if (m_hubPage)
            m_hubPage->setRootRequest(m_model.hubRootRequest());
    });
    connect(&m_model, &MainWindowModel::appleMusicRootRequestChanged, this, [this] {
        if (m_hubPage)
            m_hubPage->setAppleMusicRootRequest(m_model.appleMusicRootRequest());
    });
}

// Makes the album page object the first time an album shows and updates that same object for later
// albums, so albumPageChanged is sent on creation and not on each album. When another page shows
// it returns early and leaves the object alone; leaveAlbumPage resets it once m_page has moved on.
void MainWindowView::refreshAlbumPage()
{
    if (m_model.detailPage() != DetailPage::album)
        return;
    std::optional<MacAlbum> album = m_model.selectedAlbum();
    if (!album)
        return;
    // The back label is set along with the album, because the same album can be reached by
    // different ways, such as from an artist's page.
    if (m_albumPage) {
        m_albumPage->setAlbum(std::move(*album));
        m_albumPage->setBackLabel(m_model.albumBackLabel());
        m_albumPage->selectionDidChange();
        return;
    }
    // The page works through these callbacks instead of knowing the window model. They ask the
    // model at the time of the call, so the selection is the current one and not that of the
    // moment the page was made.
    MacAlbumDetailServices services;
    services.library = &m_model.library();
    services.player = &m_model.player();
    services.selectedIDs = [this] { return m_model.selectedTrackIDs(); };
    services.setSelectedIDs = [this](QSet<QString> ids) { m_model.setSelectedTrackIDs(std::move(ids)); };
    services.back = [this] { m_model.goBackFromAlbum(); };
    services.openAlbum = [this](const MacAlbum &other) { m_model.openAlbum(other); };
    services.send = [this](const QList<MacTrack> &tracks) { m_model.sendTracksToPhone(tracks); };
    services.menus = m_menus ? &m_menus->services() : nullptr;
    services.companions = m_albumCompanions;
    services.artworkChooser = m_artworkChooser ? m_artworkChooser : &m_noArtworkChooser;
    services.artworkCache = m_artworkCache;
    m_albumPage
        = std::make_unique<MacAlbumDetailModel>(std::move(services), std::move(*album), m_model.albumBackLabel());
    Q_EMIT albumPageChanged();
}

// The companions are handed over when the page is built, so a page that exists has to be built
// anew to get them. The same holds for the artwork chooser below.
void MainWindowView::setAlbumCompanions(const MacAlbumCompanionRegistry *companions)
{
    m_albumCompanions = companions;
    rebuildAlbumPage();
}

void MainWindowView::setArtworkChooser(AlbumArtworkChooser *chooser)
{
    m_artworkChooser = chooser;
    rebuildAlbumPage();
}

// Replaces an existing album page with one that has the current services. Does nothing without a
// page, since the next refreshAlbumPage will use the new services anyway.
void MainWindowView::rebuildAlbumPage()
{
    if (!m_albumPage)
        return;
    // The views may still hold the old page until they hear of the new one.
    std::unique_ptr<MacAlbumDetailModel> old = std::move(m_albumPage);
    // m_albumPage is empty after the move, so this takes the creating path and sends
    // albumPageChanged itself. It makes no page when the album is not on screen; then the signal
    // is sent here, so that the views let go of the old page.
    refreshAlbumPage();
    if (!m_albumPage)
        Q_EMIT albumPageChanged();
    // Letting the unique_ptr delete the page would destroy it at once. deleteLater waits for the
    // event loop, after the views have had the signal.
    old.release()->deleteLater();
}

// Must run after refreshPage, when m_page.kind names the page now shown. The object is reset and
// kept, so the pointer that the views hold stays valid and refreshAlbumPage can reuse it.
void MainWindowView::leaveAlbumPage()
{
    if (m_albumPage && m_page.kind != QLatin1String("album"))
        m_albumPage->reset();
}

// Goes by the selected playlist and not by the detail page, so it needs no separate leave step:
// without a playlist it resets the object straight away. It also has to run before refreshPage,
// because readPage takes the backdrop's songs from this page's rows.
void MainWindowView::refreshPlaylistPage()
{
    const std::optional<Playlist> playlist = m_model.selectedPlaylist();
    if (!playlist) {
        if (m_playlistPage)
            m_playlistPage->reset();
        return;
    }
    if (!m_playlistPage) {
        MacPlaylistDetailServices services;
        services.library = &m_model.library();
        services.playlistLibrary = &m_model.playlistLibrary();
        services.player = &m_model.player();
        services.selectedIDs = [this] { return m_model.selectedTrackIDs(); };
        services.setSelectedIDs = [this](QSet<QString> ids) { m_model.setSelectedTrackIDs(std::move(ids)); };
        services.back = [this] { m_model.closeBrowseDestination(); };
        // Looks up the playlist when the action is taken. One page object serves one playlist
        // after another, so an id captured when the page was made could belong to a playlist shown
        // earlier.
        services.deletePlaylist = [this] {
            if (const std::optional<Playlist> shown = m_model.selectedPlaylist())
                m_model.deletePlaylist(shown->id);
        };
        services.send = [this](const QList<MacTrack> &tracks) { m_model.sendTracksToPhone(tracks); };
        services.menus = m_menus ? &m_menus->services() : nullptr;
        services.panels = m_panels;
        services.coverGenerator = m_coverGenerator;
        services.artworkCache = m_artworkCache;
        m_playlistPage = std::make_unique<MacPlaylistDetailModel>(std::move(services));
        // The playlist is set before the signal, so that views which read the new page at once
        // find it filled.
        m_playlistPage->setPlaylist(*playlist);
        Q_EMIT playlistPageChanged();
        return;
    }
    m_playlistPage->setPlaylist(*playlist);
    m_playlistPage->selectionDidChange();
}

// Works like refreshAlbumPage, with one more condition: without the online and defaults services
// no artist page is made or updated, and the call returns without a signal.
void MainWindowView::refreshArtistPage()
{
    if (m_model.detailPage() != DetailPage::artist || !m_artistServices.online || !m_artistServices.defaults)
        return;
    std::optional<MacArtistSummary> artist = m_model.selectedArtist();
    if (!artist)
        return;
    if (m_artistPage) {
        m_artistPage->setArtist(std::move(*artist));
        m_artistPage->selectionDidChange();
        return;
    }
    MacArtistDetailServices services;
    services.library = &m_model.library();
    services.player = &m_model.player();
    services.online = m_artistServices.online;
    services.defaults = m_artistServices.defaults;
    services.selectedIDs = [this] { return m_model.selectedTrackIDs(); };
    services.setSelectedIDs = [this](QSet<QString> ids) { m_model.setSelectedTrackIDs(std::move(ids)); };
    services.back = [this] { m_model.closeBrowseDestination(); };
    services.openAlbum = [this](const MacAlbum &album) {
        if (m_artistPage)
            m_model.openAlbumFromArtist(album, m_artistPage->name());
    };
    services.send = [this](const QList<MacTrack> &tracks) { m_model.sendTracksToPhone(tracks); };
    services.menus = m_menus ? &m_menus->services() : nullptr;
    services.artworkCache = m_artworkCache;
    services.notes = m_artistServices.notes;
    services.cropAnalyzer = m_artistServices.cropAnalyzer;
    services.portraits = m_artistServices.portraits;
    m_artistPage = std::make_unique<MacArtistDetailModel>(std::move(services), std::move(*artist));
    Q_EMIT artistPageChanged();
}

// Stores the services and passes the portraits on to the artists list and the Apple Music page. It
// builds no artist page itself; refreshArtistPage uses the stored services when it next has to
// make one.
void MainWindowView::setArtistPageServices(ArtistPageServices services)
{
    m_artistServices = services;
    m_pages.artists()->setPortraits(services.portraits, services.online);
    m_appleMusicPage.setPortraits(services.portraits);
}

// The artist counterpart of leaveAlbumPage, with the same need to run after refreshPage.
void MainWindowView::leaveArtistPage()
{
    if (m_artistPage && m_page.kind != QLatin1String("artist"))
        m_artistPage->reset();
}

// The list is empty while the transfer sheet is closed, so closing the sheet after it held songs
// counts as a change. The comparison includes order: the same songs in another order are sent out
// as a new list.
void MainWindowView::refreshTransferTracks()
{
    QStringList ids;
    if (m_model.showingTransfer()) {
        const QList<MacTrack> tracks = m_model.transferTracks();
        ids.reserve(tracks.size());
        for (const MacTrack &track : tracks)
            ids << track.libraryID;
    }
    if (ids == m_transferTrackIDs)
        return;
    m_transferTrackIDs = std::move(ids);
    Q_EMIT transferTracksChanged();
}

QString MainWindowView::countsHeader() const
{
    return kSidebarCountsHeader;
}

QString MainWindowView::devicesHeader() const
{
    return kSidebarDevicesHeader;
}

// The positions in this list are the indexes that albumSortIndex and setAlbumSortIndex use, as all
// three go by kMacAlbumSorts.
QStringList MainWindowView::albumSorts() const
{
    QStringList texts;
    for (MacAlbumSort sort : kMacAlbumSorts)
        texts << rawValue(sort);
    return texts;
}

QStringList MainWindowView::searchScopes() const
{
    QStringList texts;
    for (MacSearchScope scope : kMacSearchScopes)
        texts << rawValue(scope);
    return texts;
}

// Runs over the same array as searchScopes, so the symbol at an index belongs to the scope text at
// that index.
QStringList MainWindowView::searchScopeSymbols() const
{
    QStringList symbols;
    for (MacSearchScope scope : kMacSearchScopes)
        symbols << symbolName(scope);
    return symbols;
}

// Describes the current page as one value that refreshPage can compare with the last. It is not a
// pure read: it also points m_backdropArtwork at the selected album or playlist, since the artwork
// key can be asked for only after that.
MainWindowView::Page MainWindowView::readPage()
{
    Page page;
    const DetailPage detail = m_model.detailPage();
    page.kind = pageKind(detail);
    switch (detail) {
    case DetailPage::librarian:
        page.title = QStringLiteral("AI Librarian");
        page.backLabel = sectionTitle(m_model.section());
        break;
    case DetailPage::connections:
        page.title = QStringLiteral("Connections");
        break;
    case DetailPage::emptyLibrary:
        page.title = QStringLiteral("Your Shelf is empty");
        break;
    case DetailPage::album:
        // Counts on the detail page being the album just when selectedAlbum() has a value. The
        // artist and playlist cases below count on the same for theirs.
        page.title = m_model.selectedAlbum()->title;
        page.backLabel = m_model.albumBackLabel();
        break;
    case DetailPage::artist:
        page.title = m_model.selectedArtist()->name;
        page.backLabel = sectionTitle(m_model.section());
        break;
    case DetailPage::playlist:
        page.title = m_model.selectedPlaylist()->name;
        page.backLabel = sectionTitle(m_model.section());
        break;
    case DetailPage::songs:
    case DetailPage::favorites:
        page.title = m_model.songsPageTexts().title;
        break;
    case DetailPage::hub:
    case DetailPage::shelf:
    case DetailPage::albums:
    case DetailPage::artists:
    case DetailPage::playlists:
        // The title follows the page and not m_model.section(). The Shelf also shows when no
        // section is set, and sectionTitle would then give "Library" instead of the Shelf's own
        // title.
        page.title = sectionTitle(detail == DetailPage::shelf ? std::optional(MacLibrarySection::shelf)
                : detail == DetailPage::hub                   ? std::optional(MacLibrarySection::hub)
                : detail == DetailPage::albums                ? std::optional(MacLibrarySection::albums)
                : detail == DetailPage::artists               ? std::optional(MacLibrarySection::artists)
                                                              : std::optional(MacLibrarySection::playlists));
        break;
    }
    // The backdrop is chosen apart from the page kind: a selected album first, then a selected
    // playlist, otherwise the vinyl. An artist page therefore has the vinyl. The artwork key stays
    // empty when there is no artwork cache.
    if (const auto album = m_model.selectedAlbum()) {
        page.backdropID = QStringLiteral("album:") + album->key;
        page.backdropKind = QStringLiteral("album");
        if (m_backdropArtwork) {
            m_backdropArtwork->setAlbum(*album);
            page.backdropArtworkKey = m_backdropArtwork->artworkKey();
        }
    } else if (const auto playlist = m_model.selectedPlaylist()) {
        // The prefix keeps playlist and album ids apart. The id is written without braces and in
        // capitals, so one that starts with 1b4e28ba gives "playlist:1B4E28BA" and so on.
        page.backdropID = QStringLiteral("playlist:") + playlist->id.toString(QUuid::WithoutBraces).toUpper();
        page.backdropKind = QStringLiteral("playlist");
        if (m_backdropArtwork) {
            // The playlist page's rows are its songs already.
            const bool shown = m_playlistPage && m_playlistPage->playlist().id == playlist->id;
            // The id comparison keeps another playlist's rows out of this backdrop. When the page
            // object is missing or holds a different playlist, the model is asked for the songs.
            m_backdropArtwork->setPlaylist(
                *playlist, shown ? m_playlistPage->rows() : m_model.selectedPlaylistTracks());
            page.backdropArtworkKey = m_backdropArtwork->artworkKey();
        }
    } else {
        page.backdropID = QStringLiteral("vinyl");
        page.backdropKind = QStringLiteral("vinyl");
    }
    page.controlsInPageHeader = m_model.showsControlsInPageHeader();
    page.windowToolbarHasControls = !m_model.windowToolbarControls().isEmpty();
    // The Apple Music page has no header of its own: the window toolbar holds the controls.
    if (showsAppleMusicPage()) {
        page.controlsInPageHeader = false;
        page.windowToolbarHasControls = !m_model.toolbarControls().isEmpty();
    }
    if (const auto &request = m_model.artistShortcut()) {
        page.showsArtistShortcut = true;
        page.artistShortcutTitle = request->artist;
        page.artistShortcutReturnTitle = m_model.artistShortcutReturnTitle();
    }
    return page;
}

// The artist shortcut is made ready before the page is announced, so views that switch to it find
// it there, and is stopped after the announcement, when they have been told to leave. pageChanged
// is sent only when some part of the page differs.
void MainWindowView::refreshPage()
{
    keepArtistShortcut();
    Page page = readPage();
    if (page != m_page) {
        m_page = std::move(page);
        Q_EMIT pageChanged();
    }
    dropArtistShortcut();
}

// Each entry to the librarian gets a new view model. m_page.kind still holds the page before, so
// "librarian" there means that the window is staying on it and the present view model is kept.
void MainWindowView::refreshLibrarianPage()
{
    if (!m_librarianServices || m_model.detailPage() != DetailPage::librarian
        || m_page.kind == QLatin1String("librarian"))
        return;
    // The page that went may still read the old one as it goes.
    if (m_librarianPage)
        m_librarianPage->deleteLater();
    m_librarianPage = new MacAILibrarianViewModel(*m_librarianServices, this);
    Q_EMIT librarianPageChanged();
}

// Builds the Hub at once when it is the page already, replacing one that exists. Otherwise the
// services wait for refreshHubPage.
void MainWindowView::setHubServices(MacHubViewModel::Services services)
{
    m_hubServices = std::move(services);
    if (m_model.detailPage() == DetailPage::hub)
        makeHubPage();
}

void MainWindowView::refreshHubPage()
{
    if (m_model.detailPage() != DetailPage::hub) {
        // An open page left unseen would go on following the library.
        if (m_hubPage)
            m_hubPage->closeDestination();
        return;
    }
    // Makes a Hub on entering the page, or when the page shows but has no Hub object yet. While
    // the window stays on the Hub the object is kept, along with whatever it has open.
    if (!m_hubServices || (m_hubPage && m_page.kind == QLatin1String("hub")))
        return;
    makeHubPage();
}

// Needs m_hubServices to be set; both callers see to that before the call.
void MainWindowView::makeHubPage()
{
    // A new Hub shows its grid: an Apple Music page left open by the one
    // that goes would take the grid's place.
    m_appleMusicPage.close();
    // Works on a copy, so the model's library, player and defaults filled in below do not end up
    // in the stored services. A service that the caller did give is kept.
    MacHubViewModel::Services services = *m_hubServices;
    if (!services.library)
        services.library = &m_model.library();
    if (!services.player)
        services.player = &m_model.player();
    if (!services.defaults)
        services.defaults = &m_model.defaults();
    // Set here in any case, replacing a callback that came with the services: the Apple Music page
    // belongs to this view, and the Hub can open or close it only through this.
    services.showAppleMusic = [this](bool shown) {
        if (shown)
            m_appleMusicPage.open();
        else
            m_appleMusicPage.close();
    };
    // Each request opens the Apple Music page once, whichever Hub shows.
    const int handledAppleMusicRequest = m_hubPage ? m_hubPage->handledAppleMusicRequest() : 0;
    // The page that went may still read the old one as it goes.
    if (m_hubPage)
        m_hubPage->deleteLater();
    // The new Hub takes over the number its predecessor had handled, or 0 when it is the first. If
    // the old one had handled request 3, this one starts from 3 and is then given the model's
    // current request, so it can tell a repeated request from a new one.
    m_hubPage = new MacHubViewModel(std::move(services), m_model.hubRootRequest(), handledAppleMusicRequest, this);
    m_hubPage->setAppleMusicRootRequest(m_model.appleMusicRootRequest());
    Q_EMIT hubPageChanged();
}

void MainWindowView::setArtistShortcutServices(AppleMusicArtistShortcut::Services services)
{
    m_shortcutServices = std::move(services);
}

// Sees that a shortcut object exists for the model's request. A live one takes the new request in
// place; one already left was cancelled and is replaced. Without a request, or without the service
// or defaults, nothing changes.
void MainWindowView::keepArtistShortcut()
{
    const std::optional<AppleMusicArtistRequest> &request = m_model.artistShortcut();
    if (!request || !m_shortcutServices.service || !m_shortcutServices.defaults)
        return;
    if (m_artistShortcut && !m_artistShortcutLeft) {
        m_artistShortcut->setRequest(*request, m_model.artistShortcutReturnTitle());
        return;
    }
    // Only an object that was left gets here, since a live one returned above.
    if (m_artistShortcut)
        m_artistShortcut->deleteLater();
    m_artistShortcutLeft = false;
    m_artistShortcut = new AppleMusicArtistShortcut(
        m_shortcutServices, *request, m_model.artistShortcutReturnTitle(), [this] { m_model.closeArtistShortcut(); },
        this);
    Q_EMIT artistShortcutChanged();
}

// Stops the shortcut once the model has no request any more. The flag makes this happen once for
// each object and tells keepArtistShortcut not to reuse it.
void MainWindowView::dropArtistShortcut()
{
    if (!m_artistShortcut || m_artistShortcutLeft || m_model.artistShortcut())
        return;
    // Its page may still read it as it goes: it stays, stopped, until the
    // next request.
    m_artistShortcut->cancel();
    m_artistShortcutLeft = true;
}

// Gives one row for each place, present or not, so the number of rows and their positions stay the
// same and a control comes and goes by "shown" alone.
void MainWindowView::refreshToolbar()
{
    const QList<ToolbarControl> controls = m_model.toolbarControls();
    QList<QVariantMap> rows;
    for (const QString &slot : toolbarSlots()) {
        // The row as it stands while the control is absent. Its kind is the place's name, so an
        // empty "add" has the kind "add", which activateControl does not act on.
        QVariantMap row {{QStringLiteral("slot"), slot}, {QStringLiteral("kind"), slot},
            {QStringLiteral("shown"), false}, {QStringLiteral("symbol"), restingSymbol(slot)},
            {QStringLiteral("tooltip"), QString()}, {QStringLiteral("accessibleName"), QString()},
            {QStringLiteral("accessibleHint"), QString()}, {QStringLiteral("shortcut"), QString()},
            {QStringLiteral("available"), false}};
        // Takes the first control that fits the place. If the model listed both Import music and
        // New playlist, the earlier one would get "add".
        const auto found = std::find_if(controls.begin(), controls.end(),
            [&](const ToolbarControl &control) { return slotOf(controlKind(control.kind)) == slot; });
        if (found != controls.end()) {
            const ToolbarControl &control = *found;
            row[QStringLiteral("kind")] = controlKind(control.kind);
            row[QStringLiteral("shown")] = true;
            row[QStringLiteral("symbol")] = control.symbol;
            row[QStringLiteral("tooltip")] = control.tooltip();
            // A control without a label of its own is read out with its help text, so a shown
            // button is not left nameless as long as it has help.
            row[QStringLiteral("accessibleName")]
                = control.accessibilityLabel.isEmpty() ? control.help : control.accessibilityLabel;
            row[QStringLiteral("accessibleHint")] = control.accessibilityHint;
            // Left empty when the menu bar has the sequence. Qt treats a sequence claimed twice as
            // ambiguous and would trigger neither in the usual way. The tooltip still names it, as
            // it is made from the control itself.
            row[QStringLiteral("shortcut")] = control.shortcutBelongsToMenu ? QString() : control.shortcut;
            row[QStringLiteral("available")] = control.enabled;
        }
        rows << row;
    }
    m_toolbar.setRows(std::move(rows));
}

// selectSection receives a row number and looks it up in kSidebarSections, so the model has to
// list its rows in that same order.
void MainWindowView::refreshSections()
{
    QList<QVariantMap> rows;
    for (const SidebarSectionRow &row : m_model.sidebarSectionRows()) {
        rows << QVariantMap {{QStringLiteral("section"), rawValue(row.section)}, {QStringLiteral("title"), row.title},
            {QStringLiteral("symbol"), row.icon}, {QStringLiteral("selected"), row.selected}};
    }
    m_sections.setRows(std::move(rows));
}

// The counts arrive as finished text, already grouped for the user's locale, and are not numbers
// to calculate with.
void MainWindowView::refreshCounts()
{
    QList<QVariantMap> rows;
    for (const SidebarCountRow &row : m_model.sidebarCountRows())
        rows << QVariantMap {{QStringLiteral("label"), row.label}, {QStringLiteral("count"), row.count}};
    m_counts.setRows(std::move(rows));
}

// The row's enabled flag goes out under the name "available", as in the toolbar rows.
void MainWindowView::refreshDevices()
{
    QList<QVariantMap> rows;
    for (const SidebarDeviceRow &row : m_model.sidebarDeviceRows()) {
        rows << QVariantMap {{QStringLiteral("kind"), deviceKind(row.kind)}, {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle}, {QStringLiteral("symbol"), row.icon},
            {QStringLiteral("selected"), row.selected}, {QStringLiteral("available"), row.enabled},
            {QStringLiteral("identifier"), row.identifier}};
    }
    m_devices.setRows(std::move(rows));
}

QString MainWindowView::searchText() const
{
    return m_model.activeSearchText();
}

void MainWindowView::setSearchText(const QString &text)
{
    m_model.setActiveSearchText(text);
}

QString MainWindowView::searchPrompt() const
{
    return m_model.searchPrompt();
}

bool MainWindowView::showsClearSearch() const
{
    return m_model.showsClearSearch();
}

// A scope that is not in the list gives the list's length, one past the last valid index.
// setSearchScopeIndex would ignore that value.
int MainWindowView::searchScopeIndex() const
{
    return int(
        std::find(kMacSearchScopes.begin(), kMacSearchScopes.end(), m_model.searchScope()) - kMacSearchScopes.begin());
}

// Out-of-range indexes are ignored, among them the -1 that a selector commonly reports when
// nothing is chosen. The test comes before the cast to size_t, which would turn -1 into a huge
// index.
void MainWindowView::setSearchScopeIndex(int index)
{
    if (index >= 0 && index < int(kMacSearchScopes.size()))
        m_model.setSearchScope(kMacSearchScopes[size_t(index)]);
}

int MainWindowView::albumSortIndex() const
{
    return int(std::find(kMacAlbumSorts.begin(), kMacAlbumSorts.end(), m_model.albumSort()) - kMacAlbumSorts.begin());
}

// Has the same range test as setSearchScopeIndex, for the same reason.
void MainWindowView::setAlbumSortIndex(int index)
{
    if (index >= 0 && index < int(kMacAlbumSorts.size()))
        m_model.setAlbumSort(kMacAlbumSorts[size_t(index)]);
}

double MainWindowView::coverScale() const
{
    return m_model.shelfArtworkScale();
}

// Values beyond the limits are brought to the nearest limit and not refused, so a drag past the
// end settles there.
void MainWindowView::setCoverScale(double scale)
{
    m_model.setShelfArtworkScale(std::clamp(scale, kCoverScaleMinimum, kCoverScaleMaximum));
}

QString MainWindowView::coverPercentText() const
{
    return coverSizePercentText(coverScale());
}

QString MainWindowView::coverSpokenPercent() const
{
    return coverSizeSpokenPercent(coverScale());
}

bool MainWindowView::coverResetEnabled() const
{
    return coverSizeResetEnabled(coverScale());
}

double MainWindowView::coverScaleMinimum() const
{
    return kCoverScaleMinimum;
}

double MainWindowView::coverScaleMaximum() const
{
    return kCoverScaleMaximum;
}

QSizeF MainWindowView::settingsPanelSize(QSizeF space) const
{
    // The namespace is needed: inside the class the plain name finds this method first, and it
    // would call itself without end.
    return velmo::settingsPanelSize(space);
}

bool MainWindowView::coverKnobFollows(double knob) const
{
    return coverSizeKnobFollows(knob, coverScale());
}

void MainWindowView::resetCoverSize()
{
    // Writes the value without the clamp in setCoverScale, so the limits have to include 1.0.
    m_model.setShelfArtworkScale(1.0);
}

// The row is a position in kSidebarSections; a number outside it does nothing.
void MainWindowView::selectSection(int row)
{
    if (row >= 0 && row < int(kSidebarSections.size()))
        m_model.selectSection(kSidebarSections[size_t(row)]);
}

// Takes the strings that deviceKind gives; any other is ignored. Phone transfer and settings use
// different model calls here than the toolbar's buttons do in activateControl, so a change to one
// way in does not carry over to the other.
void MainWindowView::activateDevice(const QString &kind)
{
    if (kind == QLatin1String("connections"))
        m_model.showConnections();
    else if (kind == QLatin1String("sendToPhone"))
        m_model.showTransferSheet();
    else if (kind == QLatin1String("receive"))
        m_model.showReceiverSheet();
    else if (kind == QLatin1String("settings"))
        m_model.showSettingsOverlay();
}

// Takes a control's kind, not its place, so the "add" button has to send "importMusic" or
// "newPlaylist". The search source, search field and album sort have no branch: their changes
// arrive through the index and text setters.
void MainWindowView::activateControl(const QString &kind)
{
    if (kind == QLatin1String("librarian"))
        m_model.openLibrarian();
    else if (kind == QLatin1String("coverSize"))
        m_model.toggleCoverSizeControl();
    else if (kind == QLatin1String("shuffle"))
        m_model.shuffleLibrary();
    else if (kind == QLatin1String("importMusic"))
        m_model.importMusic();
    else if (kind == QLatin1String("newPlaylist"))
        m_model.startNewPlaylist();
    else if (kind == QLatin1String("sendToPhone"))
        m_model.setShowingTransfer(true);
    else if (kind == QLatin1String("settings"))
        m_model.setShowingSettings(true);
}

// Applies the scope that is already set. No text is passed, because setSearchText has given it to
// the model before.
void MainWindowView::submitSearch()
{
    m_model.applySearchScope(m_model.searchScope());
}

void MainWindowView::clearSearch()
{
    m_model.clearSearch();
}

void MainWindowView::goBack()
{
    // Goes by the page last announced to the views. An album has its own way back, since it may
    // have been opened from an artist's page and not from a section.
    if (m_page.kind == QLatin1String("album"))
        m_model.goBackFromAlbum();
    else
        m_model.closeBrowseDestination();
}

void MainWindowView::closeArtistShortcut()
{
    m_model.closeArtistShortcut();
}

void MainWindowView::closeSettings()
{
    m_model.closeSettings();
}

// Uses the same filter as importDroppedItems, so a drop that is accepted has at least one path to
// import.
bool MainWindowView::acceptsDrop(const QList<QUrl> &urls) const
{
    return !localFilePaths(urls).isEmpty();
}

void MainWindowView::importDroppedItems(const QList<QUrl> &urls)
{
    const QStringList paths = localFilePaths(urls);
    if (!paths.isEmpty())
        m_model.importDroppedItems(paths);
}

void MainWindowView::setMenus(ContextMenus *menus)
{
    if (m_menus == menus)
        return;
    m_menus = menus;
    if (menus) {
        // The menus call back into this view's model from here on, so they must not be used after
        // the view is gone.
        menus->albumMenu()->setOpenAlbum([this](const MacAlbum &album) { m_model.openAlbum(album); });
        menus->albumMenu()->setSend([this](const QList<MacTrack> &tracks) { m_model.sendTracksToPhone(tracks); });
        menus->trackMenu()->setSend([this](const MacTrack &track) { m_model.sendTracksToPhone({track}); });
        menus->trackMenu()->setSelection([this] { return m_model.selectedTrackIDs(); });
    }
    m_pages.artists()->setMenuActions(menus ? &menus->actions() : nullptr);
    // Runs after m_menus is set, because the share callback is installed on the new menus.
    connectAlbumShare();
    Q_EMIT menusChanged();
}

void MainWindowView::setSharingPickers(SharingPickerSlot *pickers)
{
    if (m_sharingPickers == pickers)
        return;
    m_sharingPickers = pickers;
    connectAlbumShare();
    Q_EMIT sharingPickersChanged();
}

// Called from both setMenus and setSharingPickers, as either may come first. Sharing is offered
// once both are there; taking the pickers away clears the callback again.
void MainWindowView::connectAlbumShare()
{
    if (!m_menus)
        return;
    if (!m_sharingPickers) {
        m_menus->actions().composeShare = nullptr;
        return;
    }
    // Composing opens nothing itself: it stores the card and sends the signal, and the views show
    // it from there. An invalid QVariant stands for no card, which is what dismissAlbumShare puts
    // back.
    m_menus->actions().composeShare = [this](const MacNowPlayingShareCardData &card) {
        m_albumShareCard = QVariant::fromValue(card);
        Q_EMIT albumShareCardChanged();
    };
}

void MainWindowView::dismissAlbumShare()
{
    // Without a card there is nothing to take away, so a second dismissal sends no signal.
    if (!m_albumShareCard.isValid())
        return;
    m_albumShareCard = QVariant();
    Q_EMIT albumShareCardChanged();
}

// Read from the player each time; the constructor ties the change signal to the player's
// currentSongChanged.
bool MainWindowView::showsAppleMusicBar() const
{
    return m_model.appleMusic().hasCurrentSong();
}

void MainWindowView::setPlayerBar(PlayerViewModel *playerBar)
{
    if (m_playerBar == playerBar)
        return;
    m_playerBar = playerBar;
    Q_EMIT playerBarChanged();
}

void MainWindowView::setPhoneLink(MainWindowPhoneLink *phoneLink)
{
    if (m_phoneLink == phoneLink)
        return;
    m_phoneLink = phoneLink;
    Q_EMIT phoneLinkChanged();
}

void MainWindowView::removeSelectedSongs()
{
    m_model.removeSelectedSongs();
}

} // namespace velmo
