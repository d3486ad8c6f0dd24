/*
 * Maps names to views that are ready to show. An entry joins a name and a QML file with a size
 * and, where needed, a function that arranges the state and returns the properties the QML root
 * gets. viewCatalogue() builds the table once, and findView() and viewNames() read it; the
 * fixtures and models come into being only when an entry's function is called. Such a function
 * usually builds a fixture over the caller's library, defaults and artwork cache, arranges it and
 * returns pointers to its models. Those objects belong to the owner passed in, so the owner must
 * outlive the view. Several functions change the shared library or defaults, so what one leaves
 * there is seen by the next one run over the same services.
 */
#include "tests/support/view_catalogue.h"

#include "platform/atomic_file.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "tests/support/ai_mix_views.h"
#include "tests/support/ai_radio_views.h"
#include "tests/support/analytics_insight_views.h"
#include "tests/support/analytics_views.h"
#include "tests/support/artist_news_views.h"
#include "tests/support/artwork_motion_views.h"
#include "tests/support/audio_cd_fixtures.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/librarian_views.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/scripted_mix_operation.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/stand_in_artist_pages.h"
#include "tests/support/test_images.h"
#include "tests/support/videos_views.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/applemusic/mac_apple_music_artist_detail_model.h"
#include "velmo/applemusic/mac_apple_music_collection_detail_model.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"
#include "velmo/applemusic/mac_apple_music_view.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/artwork_tile_model.h"
#include "velmo/browse/backdrop_artwork.h"
#include "velmo/browse/context_menus.h"
#include "velmo/browse/mac_artist_artwork.h"
#include "velmo/browse/mac_artist_crop_analyzer.h"
#include "velmo/browse/mac_smart_artist_backdrop.h"
#include "velmo/browse/shelf_page_model.h"
#include "velmo/design/gallery_model.h"
#include "velmo/design/mac_accent.h"
#include "velmo/detail/about_companion.h"
#include "velmo/detail/detail_companions.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/phonelink/mac_connections_model.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mini_player_view_model.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/playerviews/sharing_picker.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/settings/mac_settings_host.h"
#include "velmo/tools/album_grouping_model.h"
#include "velmo/tools/artwork_search_sheet_model.h"
#include "velmo/tools/remote_image_provider.h"
#include "velmo/tools/track_details_model.h"
#include "velmo/tools/track_library_tools_model.h"

#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>

// The views' modules, kept by the static linker.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PlayerViewsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_DetailPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ToolsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PhoneLinkPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AIHubPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_HubPlugin)

namespace velmo::test {

namespace {

// Of `groups` (albums or artists), the one with the most songs: opened with
// `open`, its second song a favourite, its first playing.
template<typename Group, typename Open>
void openLargest(const QList<Group> &groups, MainWindowFixture &fixture, MacLibrary &library, Open open)
{
    // Without this check an empty list would make max_element return the end iterator, which must
    // not be dereferenced.
    if (groups.isEmpty())
        return;
    // Of groups equal in size the first wins, because max_element keeps the earliest maximum:
    // sizes 3, 9, 9 give the second group. The group is copied, so the calls below work on a fixed
    // list of songs even if they change the library's own.
    const Group largest = *std::max_element(
        groups.begin(), groups.end(), [](const Group &a, const Group &b) { return a.tracks.size() < b.tracks.size(); });
    // The caller decides what opening means, an album page or an artist page, so the same steps
    // serve both.
    open(largest);
    if (largest.tracks.size() > 1)
        library.toggleFavorite(largest.tracks[1]);
    // The whole group becomes the queue, starting at its first song. This needs a group with at
    // least one song, since the size check above covers only the favourite.
    fixture.player().play(largest.tracks.first(), largest.tracks, std::nullopt);
}

// Removes every song, then closes the settings that an emptied library opens
// once.
void emptyLibrary(MainWindowFixture &fixture, MacLibrary &library)
{
    // The IDs are gathered before anything is removed, so the loop does not walk a list that is
    // being emptied.
    QSet<QString> all;
    for (const MacTrack &track : library.tracks())
        all.insert(track.libraryID);
    library.removeTracks(all);
    // Has to follow the removal, because it is the emptied library that opens the settings.
    fixture.model().closeSettings();
}

// Builds the resource address of a QML file in one of the Velmo modules: "App" and "Main.qml" give
// qrc:/qt/qml/Velmo/App/Main.qml. A misspelt module or file is not noticed here, only when the
// address is loaded.
QUrl moduleFile(const char *module, const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/%1/%2").arg(QLatin1String(module), QLatin1String(file)));
}

// The main window over its model; `arrange` puts the model in the state shown.
ViewEntry mainWindow(const char *name, std::function<void(MainWindowFixture &, MacLibrary &)> arrange)
{
    // The function is captured by value, because the entry stays in the catalogue long after this
    // call has returned.
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [arrange](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            // Runs after the fixture exists and before the view is handed out, so QML starts with
            // the arranged state instead of seeing it change.
            arrange(*fixture, services.library);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The album inspector's own companions, offline, so that nothing is sent.
struct OfflineCompanions : QObject {
    // The members are built in the order they are declared, the online switch and the clock before
    // the session and the session before the lyrics service. In this list `defaults` means the
    // parameter, which hides the member of the same name, so the switch does not read a reference
    // that is not bound yet.
    explicit OfflineCompanions(UserDefaults &defaults, QObject *parent)
        : QObject(parent),
          online(defaults),
          session(online, clock),
          lyrics(session, OnlineEndpoints({})),
          defaults(defaults)
    {
        // Switched off in the constructor, before a companion is registered or a window exists
        // that could ask for something.
        online.setEnabled(false);
    }

    // The second of two steps. The window fixture wants the registry's address when it is built,
    // while the companions want the fixture's player, playlists and menus. So the registry starts
    // empty, the fixture is built with a pointer to it, and this method then fills it.
    void registerOver(MainWindowFixture &fixture, MacLibrary &library)
    {
        // Made here because it reads the fixture's playlists. The registry receives the bare
        // pointer, so a second call would destroy the service that the first registration was
        // given: call this once per object.
        ai = std::make_unique<AIService>(fixture.playlists());
        registerLyricsAndDetailsCompanions(registry,
            {&library, &fixture.playlists(), &fixture.player(), &online, &lyrics, &sonic, ai.get(),
                &fixture.menus().actions()});
        // The About companion as the application has it: no notes, no radio.
        AboutCompanionServices about;
        about.library = &library;
        about.online = &online;
        about.defaults = &defaults;
        // Takes the pointer as it is at this moment, so the caller sets `artworkCache` before
        // calling this method.
        about.artworkCache = artworkCache;
        about.navigation = &fixture.navigationRequests();
        about.menus = &fixture.menus().services();
        registerAboutCompanion(registry, about);
    }

    OnlineFeatures online;
    SystemPlayerClock clock;
    // Declared after the switch and the clock it is built from, and destroyed before them.
    NetworkSession session;
    LyricsService lyrics;
    SonicService sonic;
    std::unique_ptr<AIService> ai;
    UserDefaults &defaults;
    // Not owned. Null until the caller sets it, which has to happen before registerOver().
    MacArtworkImageCache *artworkCache = nullptr;
    MacAlbumCompanionRegistry registry;
};

// The album page of the library's longest album with its companions: its
// second track a favourite, its first playing.
ViewEntry albumPage(const char *name)
{
    return {
        QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {}, [](ViewServices &services, QObject &owner) {
            // The order of the steps matters: first the companions with their empty registry, then
            // the window fixture that is given the registry's address, then registerOver(), and
            // only then the album page, so that the companions are registered when it opens.
            auto *companions = new OfflineCompanions(services.defaults, &owner);
            companions->artworkCache = &services.artworkCache;
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            options.albumCompanions = &companions->registry;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            companions->registerOver(*fixture, services.library);
            // With an empty library nothing is opened or played, and the window comes up without
            // an album page.
            openLargest(services.library.albums(), *fixture, services.library,
                [fixture](const MacAlbum &album) { fixture->model().openAlbum(album); });
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The playlist page of a mix of the library's songs, one of the third
// album's first: a song a favourite, another playing. Or, `empty`, of a
// playlist without songs.
ViewEntry playlistPage(const char *name, bool empty = false)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [empty](ViewServices &services, QObject &owner) {
            // The steps build on one another: gather the songs, reorder them, perhaps drop them,
            // make the playlist, then set the favourite and start the player, and open the page
            // last.
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            fixture->model().closeSettings();
            QList<MacTrack> records;
            const QList<MacAlbum> &albums = services.library.albums();
            for (const MacAlbum &album : albums)
                records << album.tracks;
            // With albums of 4, 3 and 5 songs the third album's first song stands at index 7 and
            // moves to 0, which pushes the first seven down by one. The playlist then starts with
            // a song of another album than the songs after it. The third album must have a song
            // for this.
            if (albums.size() > 2)
                records.move(records.indexOf(albums[2].tracks.first()), 0);
            // Clearing the list here is enough for the empty variant: the playlist is made without
            // tracks, and the size check further down skips both the favourite and the player.
            if (empty)
                records.clear();
            QList<Track> tracks;
            for (const MacTrack &track : records)
                tracks << Track::fromMacTrack(track);
            const Playlist playlist = fixture->playlists().createPlaylist(QStringLiteral("Late Night Drive"), tracks);
            // Indexes 1 and 2 are used, so at least three songs are needed. After the move above
            // they are usually the first album's first song, which plays, and its second, which
            // becomes the favourite.
            if (records.size() > 2) {
                services.library.toggleFavorite(records[2]);
                fixture->player().play(records[1], records, std::nullopt);
            }
            // Opens the playlist that createPlaylist() returned, so the page shows the stored
            // playlist and not a separate one of the same name.
            fixture->model().openPlaylist(playlist);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The album page as albumPage() shows it, its inspector on About.
ViewEntry albumAboutPage(const char *name)
{
    // Starts from the finished album entry, so the name, the file and the arrangement stay in step
    // with albumPage(); only the function that makes the properties is wrapped.
    ViewEntry entry = albumPage(name);
    // The capture copies the old function before the assignment replaces it. `make` therefore
    // calls the one from albumPage() and not this wrapper, which would recurse without end.
    entry.properties = [make = entry.properties](ViewServices &services, QObject &owner) {
        QVariantMap properties = make(services, owner);
        // The window view is read back from the map by the key and the pointer type that
        // albumPage() stored. If either changed there, the value would be null and the inspector
        // would quietly keep its first mode. The page itself is checked too, because an empty
        // library opens none.
        auto *view = properties.value(QStringLiteral("view")).value<MainWindowView *>();
        if (view && view->albumPage())
            view->albumPage()->setCompanionMode(MacAlbumCompanionMode::about);
        return properties;
    };
    return entry;
}

// Declared ahead of its definition further down, because artistDetailPage() needs the photo.
QByteArray samplePhoto();

// Notes the catalogue holds for every artist: a photo and a biography.
class SampleArtistNotes : public ArtistNotesService {
public:
    // The name and both flags are ignored, so whichever artist is asked for gets the same picture.
    // Nothing is awaited in the body, so the answer is ready as soon as the call returns, and a
    // view does not have to wait for it.
    QCoro::Task<std::optional<QByteArray>> photo(QString, bool, bool) override
    {
        std::optional<QByteArray> answer = info.imageData;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> biography(QString, bool) override
    {
        std::optional<QString> answer = info.bio;
        co_return answer;
    }
    QCoro::Task<std::optional<ArtistInfo>> cachedInfo(QString) override
    {
        // Hands out the whole record, so the cached answer agrees with what photo() and
        // biography() give.
        std::optional<ArtistInfo> answer = info;
        co_return answer;
    }
    // Filled by the code that makes the object, before a window can ask. A field left unset is
    // passed on as an empty optional, which means that there is no photo or no biography.
    ArtistInfo info;
};

// The main window on Albums under the Apple Music artist page for "Night
// Owls" over the fake service: the choice among three artists, or the status
// after a failed search.
ViewEntry appleMusicArtistPage(const char *name, bool failing)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [failing](ViewServices &services, QObject &owner) {
            struct Held : QObject {
                FakeAppleMusicService service;
                StandInArtistPages pages;
            };
            // Goes after the window's views, which read it.
            auto *held = new Held;
            FakeAppleMusicService &service = held->service;
            service.status = AppleMusic::AuthorizationStatus::authorized;
            const QString artist = QStringLiteral("Night Owls");
            // The answers are looked up by the exact search text. This one is for the artist's
            // name alone and finds two artists with the same name but different IDs, so the name
            // cannot decide between them.
            service.searchAnswers[artist].artists = {
                {{QStringLiteral("no1")}, artist, {QStringLiteral("Indie Pop"), QStringLiteral("Rock")}, std::nullopt},
                {{QStringLiteral("no2")}, artist, {}, std::nullopt}};
            // The key here is "Night Owls Blue Hour", the artist and the album title of the
            // request made below. If either text is changed in one place only, the album search
            // finds no answer.
            service.searchAnswers[artist + QStringLiteral(" Blue Hour")].albums
                = {{{QStringLiteral("a1")}, QStringLiteral("Blue Hour"), artist, std::nullopt, std::nullopt, 9}};
            // Two of the name and neither tied by the album: the user chooses.
            service.itemArtists[QStringLiteral("a1")]
                = {{{QStringLiteral("no3")}, QStringLiteral("Night Owls Collective"), {}, std::nullopt}};
            // The prepared answers stay in place, but the catalogue search now ends with this
            // error, so the page has a failure to report and no artists to offer.
            if (failing)
                service.failures[FakeAppleMusicService::Operation::searchCatalog]
                    = Error::failure(QStringLiteral("offline"));
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            options.artistPages = &held->pages;
            options.appleMusicService = &service;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            // Done only after the fixture is built. A fixture destroys its own members before its
            // children, and QObject deletes children in the order they were added, so an object
            // added last is still there while the earlier ones go. Giving it the fixture as parent
            // at once is not possible, because the fixture's options need its address first.
            held->setParent(fixture);
            // The section is chosen first, so the artist page lies over Albums. The request after
            // it starts the search, and by then the service has its answers or its failure.
            fixture->model().selectSection(MacLibrarySection::albums);
            fixture->model().setArtistShortcut(
                AppleMusicArtistRequest {QUuid::createUuid(), artist, QStringLiteral("Blue Hour"), std::nullopt});
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The artist page of the library's artist with the most songs, its second
// song a favourite and its first playing; with `notes`, a photo and a
// biography from sample notes.
ViewEntry artistDetailPage(const char *name, bool notes)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [notes](ViewServices &services, QObject &owner) {
            // Keeps the notes and the crop analyzer alive for the page, which gets pointers to
            // both. The inherited constructors let the object take the owner as its parent.
            struct Held : QObject {
                using QObject::QObject;
                SampleArtistNotes notes;
                MacArtistCropAnalyzer analyzer;
            };
            auto *held = new Held(&owner);
            // Filled in both variants, but without `notes` the object is not passed on, and the
            // window keeps the default of its options.
            held->notes.info.imageData = samplePhoto();
            held->notes.info.bio = QStringLiteral(
                "A songwriter and producer whose quiet records grew from home recordings into a body of work "
                "known for its patient arrangements and close harmonies.");
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            if (notes)
                options.artistNotes = &held->notes;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            // The services reach the window view before an artist is opened, so the page is built
            // with them. They include the fixture's own online switch, so the page and the window
            // follow the same one.
            if (notes)
                fixture->view().setArtistPageServices(
                    {&fixture->online(), &services.defaults, &held->notes, &held->analyzer});
            // The artists come from the window's model and not from the library directly, so the
            // one opened is an artist that the window itself lists.
            openLargest(fixture->model().artistList(), *fixture, services.library,
                [fixture](const MacArtistSummary &artist) { fixture->model().openArtist(artist); });
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The settings window over the settings fixture's services.
MacSettingsView *settingsView(ViewServices &services, QObject &owner)
{
    // The view works on the fixture's services, so both get the owner as parent and neither is
    // left alone while the view is shown. The about sheet's entry relies on this too, as it keeps
    // only a part of the returned view.
    auto *fixture = new SettingsFixture(services.defaults, services.theme, &owner, &services.library);
    return new MacSettingsView(fixture->services(services.library), &owner);
}

// The settings window with the library cards first and the library's import
// as `arrange` leaves it; then `arrangeWindow` opens its sheets.
ViewEntry settingsWithLibraryCards(const char *name, std::function<void(MacLibrary &)> arrange,
    std::function<void(SettingsFixture &, MacSettingsView &)> arrangeWindow = {})
{
    return {QString::fromLatin1(name), moduleFile("Settings", "SettingsWindow.qml"), false, {920, 1500},
        [arrange, arrangeWindow](ViewServices &services, QObject &owner) {
            // The order is stored in the defaults before the settings are made, so they start with
            // it. The names are separated by commas and listed from the first card to the last;
            // here the cards that show the library's import lead.
            services.defaults.set(MacSettingsCardOrderModel::kStoredOrderKey,
                QStringLiteral("addMusic,library,safety,online,lastFM,intelligence,playback,appleMusic,appearance,"
                               "about,related"));
            // Puts the library in its state before the fixture and the view are built over it, so
            // they start from that state.
            arrange(services.library);
            auto *fixture = new SettingsFixture(services.defaults, services.theme, &owner, &services.library);
            auto *view = new MacSettingsView(fixture->services(services.library), &owner);
            // The second function is optional. An empty std::function converts to false, and
            // calling it anyway would throw std::bad_function_call.
            if (arrangeWindow)
                arrangeWindow(*fixture, *view);
            return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(view)}};
        }};
}

// The settings with a Last.fm proxy on loopback (nothing is sent unless a
// button is pressed), the account in the given keyring items, and working
// AI, sonic and Apple Music services; the cards of this build's online
// services come first.
ViewEntry settingsWithLastFM(const char *name, QHash<QString, QString> items, int queued, QString status)
{
    // The account items, the queue length and the status line are captured by value, because the
    // entry outlives the arguments it was made from.
    return {QString::fromLatin1(name), moduleFile("Settings", "SettingsWindow.qml"), false, {920, 1500},
        [items, queued, status](ViewServices &services, QObject &owner) {
            // The same kind of card order as in settingsWithLibraryCards(), with the online cards
            // first. It has to be in the defaults before the fixture and the view are made.
            services.defaults.set(QStringLiteral("mac.settings.card.order"),
                QStringLiteral("online,lastFM,intelligence,appleMusic,addMusic,playback,library,safety,appearance,"
                               "about,related"));
            // Fills the scrobbler's queue file. For `queued` = 2 the entries carry the times
            // 1'700'000'000 and 1'700'000'001 and an ID of their own, so they stay distinct. For 0
            // an empty array is still written, which replaces a queue left by an earlier view. The
            // file is in place before the scrobbler is restarted further down.
            QJsonArray queue;
            for (int i = 0; i < queued; ++i)
                queue.append(
                    QueuedScrobble {QUuid::createUuid().toString(QUuid::WithoutBraces), QStringLiteral("Artist"),
                        QStringLiteral("Title"), QStringLiteral("Album"), 1'700'000'000 + i, 200, 1}
                        .toJson());
            (void)AtomicFile::write(LastFMScrobbler::defaultQueueFilePath(), QJsonDocument(queue).toJson());
            auto *fixture = new SettingsFixture(services.defaults, services.theme, &owner, &services.library);
            // The account items go into a store held in memory, so the user's real keyring is
            // neither read nor changed. It is filled before the scrobbler gets it, so the restart
            // already finds the token or the session.
            auto store = std::make_shared<InMemoryCredentialStore>();
            for (auto item = items.cbegin(); item != items.cend(); ++item)
                store->store(item.key(), item.value());
            LastFMScrobbler &lastFM = fixture->restartScrobbler(QUrl(QStringLiteral("http://127.0.0.1:9")), store);
            // Set after the restart, so the message lands on the scrobbler that the settings will
            // show. An empty text leaves the scrobbler's own status alone.
            if (!status.isEmpty())
                lastFM.setStatusMessage(status);
            // Held by its concrete type first, because `storedKey` belongs to the fake. After the
            // move the fixture owns the object and the local pointer is null, so changes have to
            // come before it.
            auto ai = std::make_unique<FakeAIConfig>();
            ai->storedKey = QStringLiteral("k-123");
            fixture->aiConfig = std::move(ai);
            auto sonic = std::make_unique<FakeSonicService>();
            sonic->count = 3;
            // Replaced before services() is called below, so the settings view is built over the
            // fakes.
            fixture->sonic = std::move(sonic);
            // The catalogue's previews carry no stream variant: "No active stream".
            fixture->appleMusic = std::make_unique<FakeAppleMusicPlayer>(services.defaults);
            return QVariantMap {
                {QStringLiteral("model"), QVariant::fromValue(new MacSettingsView(fixture->services(), &owner))}};
        }};
}

// The main window with its settings open, made by a host over the settings
// fixture's services.
ViewEntry mainWindowWithSettings(const char *name)
{
    // Two fixtures work over the same library and defaults: one makes the window, the other the
    // services behind the settings. The host is given the panels of the window's fixture, so a
    // file dialog asked for in the settings goes through the same panels as one asked for in the
    // window.
    return {
        QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {}, [](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            auto *settings = new SettingsFixture(services.defaults, services.theme, &owner, &services.library);
            auto *host = new MacSettingsHost(settings->services(services.library, &fixture->panels()), &owner);
            // The overlay is opened on the window's model, while the host travels to QML as a
            // second property beside the view. Both are needed: the model says that the settings
            // are open, the host supplies what they show.
            fixture->model().showSettingsOverlay();
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())},
                {QStringLiteral("settingsHost"), QVariant::fromValue(host)}};
        }};
}

// The main window over its model, then `arrange` puts the fixture in the
// state shown. Mix requests have `mixRequestSheet`: `mixRequest` stays false.
ViewEntry mainWindowSheet(const char *name, bool mixRequest, std::function<void(MainWindowFixture &)> arrange)
{
    Q_ASSERT(!mixRequest);
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [arrange](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            // These arrangers get the fixture alone; those that need the library as well go
            // through mainWindow().
            arrange(*fixture);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The main window with an AI mix request open, whose run ends with
// `outcome` at once, or never without one.
ViewEntry mixRequestSheet(const char *name, std::optional<AIResult<MixIntentRequestCenter::Curation>> outcome)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [outcome](ViewServices &services, QObject &owner) {
            // The request is submitted before the window exists and reaches it through the
            // options, so the window finds it waiting when it starts.
            auto *center = new MixIntentRequestCenter(&owner);
            center->submit(QStringLiteral("Rainy Sunday morning, slow and warm"));
            // Copied into the function below, which is what keeps the script alive after this one
            // has returned.
            ScriptedMixOperation runs;
            MainWindowFixtureOptions options {&services.artworkCache, nullptr, center};
            // Starts a scripted run for the request and, if there is an outcome, ends it before
            // the caller has the task in hand. Without one the run stays open, and the sheet
            // remains in its working state. The lambda is mutable because it works on its own copy
            // of the script.
            options.makeMix = [runs, outcome](QString prompt, CancellationToken cancel) mutable {
                auto running = runs.operation()(std::move(prompt), std::move(cancel));
                // The run just started is the last one, so its index is the count less one: after
                // the first request the count is 1 and run 0 is finished. A retry starts another
                // run and gets the same outcome.
                if (outcome)
                    runs.finish(runs.count() - 1, *outcome);
                return running;
            };
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The main window with its phone link: the Connections page and the send
// and receive sheets over real services, arranged by `arrange`.
ViewEntry phoneLinkWindow(const char *name, std::function<void(MainWindowFixture &, ViewServices &)> arrange)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [arrange](ViewServices &services, QObject &owner) {
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            // Asks the fixture for a real phone link. The arrangers of these entries use its
            // transfer model, its receiver and its send sheet. The entries "main-send" and
            // "main-receive" open the same sheets without this option.
            options.phoneLink = true;
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            arrange(*fixture, services);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// A running receiver with a batch of three: one imported, one duplicate,
// one still arriving.
void receiveSomeUploads(MacTransferReceiver &receiver)
{
    // The receiver is started before a batch is registered or a file begins. Each upload then goes
    // through the calls in the same order: begin, progress, finish.
    receiver.start();
    // Registers three expected files under one batch. The answer is optional and is passed on
    // unchanged, so a refused batch leaves the uploads without one instead of stopping here.
    const std::optional<QString> batch = receiver.registerBatch(QStringLiteral("snapshot"), 3);
    const QUuid imported = receiver.beginActivity(QStringLiteral("01 Northern Lights.flac"), batch);
    // The received bytes equal the total before the upload is finished, so the row stands at its
    // full size when the outcome arrives.
    receiver.updateReceivingProgress(imported, 24'800'000, 24'800'000);
    receiver.finishActivity(
        imported, VelmoTransferContract::Outcome::imported, QStringLiteral("Verified and added to your library."));
    const QUuid duplicate = receiver.beginActivity(QStringLiteral("02 Harbour Song.m4a"), batch);
    receiver.updateReceivingProgress(duplicate, 7'300'000, 7'300'000);
    receiver.finishActivity(duplicate, VelmoTransferContract::Outcome::duplicate,
        QStringLiteral("This exact file is already in your library."));
    const QUuid arriving = receiver.beginActivity(QStringLiteral("03 Paper Boats (Live).flac"), batch);
    // 3.1 of 31 million bytes is a tenth. finishActivity() is not called for this file, so its row
    // stays in progress and the batch stands at two of three.
    receiver.updateReceivingProgress(arriving, 3'100'000, 31'000'000);
}

// The browsing views' samples, bundled with the harness.
QUrl browseSample(const char *file)
{
    // These samples lie under the tests' own resource path and not in a Velmo module, so
    // moduleFile() cannot address them.
    return QUrl(QStringLiteral("qrc:/velmo/tests/browse/%1").arg(QLatin1String(file)));
}

// Like browseSample(), for the player's samples: "PlayerBarSample.qml" gives
// qrc:/velmo/tests/playerviews/PlayerBarSample.qml.
QUrl playerViewsSample(const char *file)
{
    return QUrl(QStringLiteral("qrc:/velmo/tests/playerviews/%1").arg(QLatin1String(file)));
}

// The library's first album playing from its second song, shuffled and
// repeating that song.
void playFirstAlbum(MainWindowFixture &fixture, MacLibrary &library)
{
    // An empty library leaves the player untouched, so the callers have to cope with a player that
    // has no current song.
    if (library.albums().isEmpty())
        return;
    const MacAlbum album = library.albums().first();
    DesktopPlayer &player = fixture.player();
    // An album with a single song starts with that song, because value() falls back to its second
    // argument. The fallback is evaluated in either case, so the album must not be empty.
    player.play(album.tracks.value(1, album.tracks.first()), album.tracks, album.title);
    player.toggleShuffle();
    // The repeat mode moves one step per call, and repeating a single song is two steps from where
    // a new player starts. Called on a player whose mode was already changed, the same two steps
    // end elsewhere.
    player.cycleRepeatMode();
    player.cycleRepeatMode();
}

// Apple Music over the fake service: an album of three songs and a video,
// the second song playing 12 s in, and an artist with top songs and albums.
MacAppleMusicPlayer &appleMusicSample(QObject &owner)
{
    // The service is moved into the player below, but a reference to it is taken first. Moving a
    // unique_ptr hands over ownership without moving the object, so the reference stays good for
    // as long as the player keeps the service.
    auto owned = std::make_unique<FakeAppleMusicService>();
    FakeAppleMusicService &fake = *owned;
    // Makes a song of the one sample artist. The ID is given by hand, because the tracks, the
    // queue and the artist's top songs are to name the same songs.
    const auto song = [](const char *id, const char *title, double duration, const char *album) {
        AppleMusic::Song made;
        made.id = AppleMusic::ItemID {QString::fromLatin1(id)};
        made.title = QString::fromUtf8(title);
        made.artistName = QStringLiteral("Night Owls");
        made.albumTitle = QString::fromUtf8(album);
        made.duration = duration;
        return made;
    };
    const QList<AppleMusic::Song> songs {song("1", "Harbour Lights", 187, "Blue Hour"),
        song("2", "Paper Boats at Dawn", 243, "Blue Hour"), song("3", "Short One", 59.5, "Blue Hour")};
    // Stored under "blue", the ID that appleMusicSampleAlbum() carries; with another ID the album
    // sheet would find no tracks. The video stands between the second and the third song, so the
    // sheet has to deal with a track that is not a song in the middle of its list.
    fake.collectionTracks[QStringLiteral("blue")] = {AppleMusic::Track {AppleMusic::Track::Kind::song, songs[0]},
        AppleMusic::Track {AppleMusic::Track::Kind::song, songs[1]},
        AppleMusic::Track {AppleMusic::Track::Kind::musicVideo, song("v", "Live", 300, "Blue Hour")},
        AppleMusic::Track {AppleMusic::Track::Kind::song, songs[2]}};
    const auto album = [](const char *id, const char *title, const char *released) {
        AppleMusic::Album made;
        made.id = AppleMusic::ItemID {QString::fromLatin1(id)};
        made.title = QString::fromUtf8(title);
        made.artistName = QStringLiteral("Night Owls");
        made.releaseDate = QString::fromLatin1(released);
        return made;
    };
    // Stored under "owls", the ID of appleMusicSampleArtist(). The first list holds the albums and
    // the second the top songs, two of which are also in the queue that plays.
    fake.relationships[QStringLiteral("owls")]
        = {{album("blue", "Blue Hour", "2016-05-06T07:00:00Z"), album("late", "Late Trains", "2019-09-13T07:00:00Z"),
               album("live", "Live at the Roundhouse", "2021-02-01T08:00:00Z")},
            {songs[0], songs[1], song("4", "Night Owls", 201, "Late Trains")}, std::nullopt};
    // A manual clock drives the player, so time passes only when the clock is moved and the view
    // does not change between two looks at it.
    auto *player = new MacAppleMusicPlayer(
        std::move(owned), MacAppleMusicPlayer::Options {.clock = std::make_shared<ManualPlayerClock>()}, &owner);
    // Starts at index 1, "Paper Boats at Dawn". The task is kept in a variable only to take the
    // result of the call; nothing waits for it, and destroying a QCoro task does not cancel its
    // coroutine.
    QCoro::Task<> playing = player->play(songs, 1, std::nullopt);
    Q_UNUSED(playing);
    // The position is set on the fake's player after the start and then fetched by the refresh.
    // Without the refresh the model would still hold the position from before. The bar ends up at
    // 12 of 243 seconds.
    fake.manualPlayer.time = 12;
    player->refreshPlaybackState();
    return *player;
}

// Only the ID ties this album to the tracks prepared in appleMusicSample(), so the two must be
// changed together.
AppleMusic::Album appleMusicSampleAlbum()
{
    AppleMusic::Album album;
    album.id = AppleMusic::ItemID {QStringLiteral("blue")};
    album.title = QStringLiteral("Blue Hour");
    album.artistName = QStringLiteral("Night Owls");
    return album;
}

// The ID leads to the albums and top songs prepared in appleMusicSample(), as "blue" does for the
// album.
AppleMusic::Artist appleMusicSampleArtist()
{
    AppleMusic::Artist artist;
    artist.id = AppleMusic::ItemID {QStringLiteral("owls")};
    artist.name = QStringLiteral("Night Owls");
    return artist;
}

// The main window with the Apple Music page over the fake service: the
// library's songs with one playing, the catalogue's artists for "night", or
// the connect screen before access.
ViewEntry appleMusicBrowser(const char *name, MacAppleMusicSource source, bool connected)
{
    return {QString::fromLatin1(name), moduleFile("App", "Main.qml"), true, {},
        [source, connected](ViewServices &services, QObject &owner) {
            MainWindowFixtureOptions options;
            options.artworkCache = &services.artworkCache;
            // No Apple Music service is passed in the options here, so the code below arranges the
            // fixture's own fake. appleMusicArtistPage() brings its own instead.
            auto *fixture = new MainWindowFixture(services.library, services.defaults, options, &owner);
            FakeAppleMusicService &fake = fixture->appleMusicService();
            // The status is set before the page is opened. With access not yet determined the page
            // has only the connect screen to show, although the songs below are stored in the fake
            // all the same.
            fake.status = connected ? AppleMusic::AuthorizationStatus::authorized
                                    : AppleMusic::AuthorizationStatus::notDetermined;
            // Odd numbers belong to "Night Owls", even ones to an artist whose name contains tags,
            // which a view must show as plain characters.
            const auto song = [](int n, const char *title, const char *album, double duration) {
                AppleMusic::Song made;
                made.id = AppleMusic::ItemID {QStringLiteral("s%1").arg(n)};
                made.title = QString::fromUtf8(title);
                made.artistName = n % 2 ? QStringLiteral("Night Owls") : QStringLiteral("Harbour <i>Choir</i>");
                // Song 3 is made without an album. Skipping the assignment leaves the field as it
                // was built, whereas converting a null pointer would store an empty text.
                if (album)
                    made.albumTitle = QString::fromUtf8(album);
                made.duration = duration;
                return made;
            };
            // The rows differ in what they ask of the layout: a missing album, a title longer than
            // its row, and a title made only of spaces. They are in place before the model turns
            // to the page.
            fake.library.songs = {song(1, "Harbour Lights", "Blue Hour", 187),
                song(2, "Paper Boats at Dawn", "Tides", 243), song(3, "Short One", nullptr, 59.5),
                song(4, "A Very Long Title That Runs Past The Edge Of Its Row For Sure", "Blue Hour", 301),
                song(5, "   ", "Tides", 200)};
            MainWindowModel &model = fixture->model();
            model.setAppleMusicSource(source);
            // Only the catalogue variant has a search. The artists are put straight into the
            // player, so the page shows these four whatever the fake would answer, including a
            // name with tags and one that is blank.
            if (source == MacAppleMusicSource::catalog) {
                model.setAppleMusicSearch(QStringLiteral("night"));
                fixture->appleMusic().setCatalogArtists(
                    {{{QStringLiteral("a1")}, QStringLiteral("Night Owls"), {}, std::nullopt},
                        {{QStringLiteral("a2")}, QStringLiteral("The Night <b>Shift</b>"), {}, std::nullopt},
                        {{QStringLiteral("a3")}, QStringLiteral("  "), {}, std::nullopt},
                        {{QStringLiteral("a4")}, QStringLiteral("Nightingale Orchestra of the Northern Lights"), {},
                            std::nullopt}});
            }
            // Comes after the source, the search text and the artists, so the page opens with them
            // in place. The block below needs the scope to be set, because it asks the view for
            // the Apple Music page.
            model.setSearchScope(MacSearchScope::appleMusic);
            // Left out without access, where there is no song to play, and for the catalogue,
            // which shows artists. The page pointer is checked because the view may have no such
            // page.
            if (source == MacAppleMusicSource::library && connected) {
                if (MacAppleMusicView *page = fixture->view().appleMusicPage())
                    page->setSection(MacAppleMusicSection::songs);
                // Index 1 is song 2, "Paper Boats at Dawn", with the whole list as the queue. The
                // task is not waited for.
                QCoro::Task<> playing = fixture->appleMusic().play(fake.library.songs, 1, std::nullopt);
                Q_UNUSED(playing);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
}

// The player bar over the fixture's player, Up Next open when asked.
ViewEntry playerBar(const char *name, bool showingQueue)
{
    // The height depends on the flag: 120 pixels hold the bar alone, 600 leave room for the list
    // above it. The same flag goes to QML as a property, so the size and the content cannot drift
    // apart.
    return {QString::fromLatin1(name), playerViewsSample("PlayerBarSample.qml"), false,
        {1180, showingQueue ? 600 : 120}, [showingQueue](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            // With an empty library the bar is shown over a player that has nothing to play.
            playFirstAlbum(*fixture, services.library);
            return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(&fixture->playerBar())},
                {QStringLiteral("showingQueue"), showingQueue}};
        }};
}

// The share sheet open over a track playing (with its time line) or an
// album without a cover.
ViewEntry shareComposer(const char *name, bool album)
{
    return {QString::fromLatin1(name), playerViewsSample("ShareComposerSample.qml"), false, {620, 900},
        [album](ViewServices &, QObject &owner) {
            // The card is filled by hand and needs neither a library nor a player, which is why
            // the services go unused.
            MacNowPlayingShareCardData card;
            card.accent = {accentColor(MacAccent::peregrine, ColorScheme::light),
                accentColor(MacAccent::peregrine, ColorScheme::dark)};
            // The album branch leaves the artwork, the elapsed time and the duration unset, and a
            // card without them has no cover and no time line. The track branch sets all three.
            if (album) {
                card.title = QStringLiteral("Night Drive");
                card.artist = QStringLiteral("Ava Lune");
                card.quality = MacNowPlayingShareCardData::albumQuality(1999, 12);
                card.kind = MacNowPlayingShareCardData::Kind::album;
            } else {
                card.title = QStringLiteral("Harbour Lights at the End of the Summer");
                card.artist = QStringLiteral("The Paper Boats");
                card.quality = QStringLiteral("Lossless \u00B7 FLAC \u00B7 96 kHz");
                // 83.4 of 245 seconds puts the time line at about a third.
                card.elapsed = 83.4;
                card.duration = 245;
                QImage cover(640, 640, QImage::Format_RGB32);
                QPainter painter(&cover);
                QLinearGradient fill(0, 0, 640, 640);
                fill.setColorAt(0, QColor(0xf2, 0x9e, 0x4c));
                fill.setColorAt(1, QColor(0x6a, 0x2c, 0x70));
                painter.fillRect(cover.rect(), fill);
                painter.setBrush(QColor(0xff, 0xf1, 0xd6));
                painter.setPen(Qt::NoPen);
                painter.drawEllipse(QPointF(420, 230), 110, 110);
                // Painting is ended before the image is copied into the card, so the copy is taken
                // from a finished picture.
                painter.end();
                card.artwork = cover;
            }
            // The card is passed by value, so nothing has to outlive this function for it. The
            // picker slot is an object and gets the owner as parent.
            return QVariantMap {{QStringLiteral("pickers"), QVariant::fromValue(new SharingPickerSlot(&owner))},
                {QStringLiteral("shareCardData"), QVariant::fromValue(card)}};
        }};
}

// The now-playing window over the fixture's player; with `playing`, the
// first album from its second song, paused at 1:05, its song a favourite.
ViewEntry nowPlaying(const char *name, bool playing)
{
    return {QString::fromLatin1(name), moduleFile("App", "NowPlayingWindow.qml"), true, {},
        [playing](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            if (playing) {
                // Uses the same start as the player bar: the second song, shuffled and repeated.
                playFirstAlbum(*fixture, services.library);
                DesktopPlayer &player = fixture->player();
                // Only a running player is toggled, because the same call would start one that is
                // still. The seek comes after, so the position does not run on from 65 seconds.
                if (player.isPlaying())
                    player.togglePlayPause();
                player.seek(65);
                // There is no current song if the library is empty, so the favourite is set only
                // when the optional holds one.
                if (const std::optional<MacTrack> current = player.currentTrack())
                    services.library.toggleFavorite(*current);
            }
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->nowPlaying())}};
        }};
}

// The mini-player window over the fixture's player; with `playing`, the
// first album from its second song, paused two fifths in, its song a
// favourite.
ViewEntry miniPlayer(const char *name, bool playing)
{
    return {QString::fromLatin1(name), moduleFile("App", "MiniPlayerWindow.qml"), true, {},
        [playing](ViewServices &services, QObject &owner) {
            auto *fixture
                = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
            if (playing) {
                playFirstAlbum(*fixture, services.library);
                DesktopPlayer &player = fixture->player();
                // The engine starts the song a moment later: paused then,
                // two fifths in.
                const auto pauseInside = [&player] {
                    // Paused first, so the position stays where the seek puts it: a song of 200
                    // seconds stops at 80. The duration is read when this runs and not when it is
                    // made, because it is known only once the song is loaded.
                    player.togglePlayPause();
                    player.seek(player.duration() * 0.4);
                };
                // Covers both cases: an engine that is already playing is paused now, one that
                // starts later is paused from the signal. Without this check an early start would
                // send no further signal, and the song would play on.
                if (player.isPlaying()) {
                    pauseInside();
                } else {
                    // The slot has to end its own connection, which is known only after connect()
                    // has returned. So the handle lives in a shared object that the slot holds a
                    // copy of and that outlasts this function. The fixture is the context, so the
                    // connection also ends when the fixture goes.
                    auto started = std::make_shared<QMetaObject::Connection>();
                    *started = QObject::connect(
                        &player, &DesktopPlayer::isPlayingChanged, fixture, [&player, pauseInside, started] {
                            // The signal reports a stop as well as a start, and only a start is of
                            // interest.
                            if (!player.isPlaying())
                                return;
                            // Disconnected before pausing, because pausing changes the same
                            // property again. It also leaves a later start by the user alone.
                            QObject::disconnect(*started);
                            pauseInside();
                        });
                }
                if (const std::optional<MacTrack> current = player.currentTrack())
                    services.library.toggleFavorite(*current);
            }
            // The model takes its parts from the same fixture that was arranged above, so it shows
            // that player, its bar model and its window state. It is made last, when the song has
            // been chosen.
            MiniPlayerViewModel::Services mini;
            mini.playerModel = &fixture->playerBar();
            mini.player = &fixture->player();
            mini.library = &services.library;
            mini.defaults = &services.defaults;
            mini.windowState = &fixture->windowState();
            auto *model = new MiniPlayerViewModel(std::move(mini), &owner);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(model)}};
        }};
}

// The library's albums as tiles, and one album without a cover.
QVariantMap albumTiles(ViewServices &services, QObject &owner)
{
    auto *tiles = new ArtworkTileModel(services.artworkCache, &owner);
    QList<ArtworkTileModel::Tile> list = ArtworkTileModel::albumTiles(services.library.albums());
    // Added after the library's tiles, so the list has one entry even for an empty library. It has
    // no artwork, and its texts begin with an accented letter or with spaces, which matters to
    // whatever derives a letter or a colour from them.
    list.append({QStringLiteral("Ãngel Eyes"), QStringLiteral("no cover"), QStringLiteral("  ángel eyes"), {}});
    tiles->setTiles(list);
    return {{QStringLiteral("tiles"), QVariant::fromValue(tiles)}};
}

// A backdrop over the first album's cover, a playlist of its tracks, or a
// playlist without artwork.
enum class BackdropSample { album, playlist, plainPlaylist };

QVariantMap backdrop(ViewServices &services, QObject &owner, BackdropSample sample)
{
    // Made for each of the samples and filled for at most one. The plain playlist, and any sample
    // over an empty library, leaves it without a source, so the backdrop has to do without a
    // cover.
    auto *artwork = new BackdropArtwork(services.artworkCache, &owner);
    const QList<MacAlbum> &albums = services.library.albums();
    if (sample == BackdropSample::album && !albums.isEmpty())
        artwork->setAlbum(albums.first());
    if (sample == BackdropSample::playlist && !albums.isEmpty())
        artwork->setPlaylist(Playlist {}, albums.first().tracks);
    // True for both kinds of playlist, so the plain one still takes the playlist's look and not
    // the album's.
    return {{QStringLiteral("artwork"), QVariant::fromValue(artwork)},
        {QStringLiteral("playlist"), sample != BackdropSample::album}};
}

// The services behind an artist's photos, kept by the view's owner.
struct ArtistServices : QObject {
    // Parented to the view's owner, because artistPage() gives references to these members to
    // models that live just as long. The online switch reads the shared defaults.
    ArtistServices(UserDefaults &defaults, QObject &owner) : QObject(&owner), online(defaults) { }
    OnlineFeatures online;
    ArtistPortraitStore portraits;
    MacArtistCropAnalyzer analyzer;
};

// A wide photo whose bright subject stands right of the middle.
QByteArray samplePhoto()
{
    QImage photo(1200, 800, QImage::Format_RGB32);
    QPainter painter(&photo);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(0x2b, 0x3a, 0x55));
    sky.setColorAt(1, QColor(0x6d, 0x5a, 0x4a));
    painter.fillRect(photo.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xf2, 0xc0, 0x6b));
    painter.setPen(Qt::NoPen);
    // The centre lies at 880 of 1200 across and 560 of 800 down, about 73 and 70 per cent. With
    // radii of 90 and 120 the ellipse covers x from 790 to 970, well clear of the middle at 600,
    // so a crop that follows the subject differs visibly from a centred one.
    painter.drawEllipse(QPointF(880, 560), 90, 120);
    painter.end();
    // Returned encoded, because the notes and the backdrop both take a photo as bytes, as if it
    // had been downloaded.
    return encodedImage(photo, "JPEG");
}

QVariantMap artistPage(ViewServices &services, QObject &owner)
{
    auto *artist = new ArtistServices(services.defaults, owner);
    // The backdrop crops the photo with the shared analyzer, while the artwork further down draws
    // on the portrait store and the online switch. Both refer to the services object, so it is
    // made first.
    auto *backdrop = new MacSmartArtistBackdrop(services.artworkCache, artist->analyzer, &owner);
    backdrop->setPhoto(samplePhoto());
    auto *artwork = new MacArtistArtwork(services.artworkCache, artist->portraits, artist->online, &owner);
    const std::optional<MacArtistSummary> summary = services.library.artistSummary(QStringLiteral("Night Owls"));
    // If the library has no such artist, a summary with the name alone takes its place, so the
    // view has a name to show over any library.
    artwork->setArtist(summary.value_or(MacArtistSummary {QStringLiteral("Night Owls"), {}, {}}), std::nullopt, true);
    return {{QStringLiteral("backdrop"), QVariant::fromValue(backdrop)},
        {QStringLiteral("artwork"), QVariant::fromValue(artwork)}};
}

// The artwork search sheet of "Blue Hour" with eight covers from a loopback
// catalogue: iTunes answers every album search with them, MusicBrainz finds
// nothing, and each thumbnail is a gradient drawn here.
struct ArtworkSearchCatalogue : QObject {
    // The members are built in the order they are declared. The server comes first, since its
    // address goes into the endpoints; the gate needs the session, and the client needs the
    // session, the endpoints and the gate. Moving a member breaks this chain.
    explicit ArtworkSearchCatalogue(UserDefaults &defaults, QObject *parent)
        : QObject(parent),
          online(defaults),
          session(online, clock),
          endpoints({server.baseUrl().toString() + QLatin1Char('/'), server.baseUrl().toString(),
              server.baseUrl().toString(), server.baseUrl().toString(), server.baseUrl().toString(),
              server.baseUrl().host(), QStringLiteral("snapshot@velmo.invalid"), server.baseUrl().toString()}),
          gate(session),
          client(session, endpoints, gate)
    {
        struct Cover {
            const char *title;
            const char *artist;
            QColor from;
            QColor to;
        };
        const QList<Cover> covers {
            {"Blue Hour", "Night Owls", QColor(0x1b, 0x3a, 0x6b), QColor(0x8e, 0xa4, 0xf0)},
            {"Blue Hour (Deluxe Edition)", "Night Owls", QColor(0x23, 0x1d, 0x4f), QColor(0xc9, 0x8b, 0xe8)},
            {"Blue Hour Live at the Roundhouse", "Night Owls", QColor(0x5a, 0x16, 0x2c), QColor(0xf2, 0x9e, 0x4c)},
            {"Blue Hour Remixes", "Night Owls & Friends", QColor(0x0f, 0x4c, 0x4a), QColor(0x7f, 0xe0, 0xc3)},
            {"The Blue Hour", "Ada Lane", QColor(0x2e, 0x2e, 0x38), QColor(0xd9, 0xd4, 0xc7)},
            {"Blue Hours", "The Paper Boats", QColor(0x6a, 0x2c, 0x70), QColor(0xf0, 0x83, 0x76)},
            {"Night Owls", "Night Owls", QColor(0x14, 0x22, 0x36), QColor(0xe7, 0xb2, 0x4a)},
            {"Hour of Blue", "Harbour Lights", QColor(0x26, 0x78, 0x5f), QColor(0xe7, 0xe9, 0xed)},
        };
        QJsonArray results;
        QHash<QByteArray, QByteArray> images;
        // One pass makes both halves of a cover: its entry in the search answer and the picture
        // behind it. The index ties them together through the path, and it gives the years 2019
        // down to 2012.
        for (qsizetype i = 0; i < covers.size(); ++i) {
            results.append(QJsonObject {{QStringLiteral("wrapperType"), QStringLiteral("collection")},
                {QStringLiteral("collectionName"), QString::fromUtf8(covers[i].title)},
                {QStringLiteral("artistName"), QString::fromUtf8(covers[i].artist)},
                {QStringLiteral("releaseDate"), QStringLiteral("%1-01-01T08:00:00Z").arg(2019 - i)},
                {QStringLiteral("artworkUrl100"), QStringLiteral("/img/%1/100x100bb.jpg").arg(i)}});
            QImage thumbnail(200, 200, QImage::Format_RGB32);
            QPainter painter(&thumbnail);
            QLinearGradient fill(0, 0, 200, 200);
            fill.setColorAt(0, covers[i].from);
            fill.setColorAt(1, covers[i].to);
            painter.fillRect(thumbnail.rect(), fill);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 70));
            // The circle moves with the index, from (60, 130) for the first cover to (144, 88) for
            // the eighth. With a radius of 38 it stays inside the 200 pixels throughout.
            painter.drawEllipse(QPointF(60 + 12 * i, 130 - 6 * i), 38, 38);
            painter.end();
            // Stored under the 200x200 name although the search answer names 100x100. The client
            // is expected to ask for the larger size by changing that part of the address; a
            // request for the 100x100 name would get the empty answer at the end of the handler.
            images.insert(QStringLiteral("/img/%1/200x200bb.jpg").arg(i).toUtf8(), encodedImage(thumbnail));
        }
        // The handler holds its own copies of the entries and the pictures, because the local
        // variables are gone by the time a request arrives. It goes from the particular to the
        // general: pictures, album search, MusicBrainz, then everything else.
        server.setHandler([results, images](const RecordedRequest &request) {
            // The prefix is taken from the request's own Host header, so the picture addresses
            // lead back to the server under the name and port that the client used.
            const QString base = QStringLiteral("http://") + QString::fromUtf8(request.headers.value("host"));
            if (images.contains(request.path))
                return FakeHttpResponse::image(images.value(request.path));
            // An artist search uses the same path but mentions "musicArtist" in its query. It
            // falls through to the empty answer, so it is not given albums.
            if (request.path == "/search" && !request.target.contains("musicArtist")) {
                QJsonArray answered;
                for (const QJsonValue &value : results) {
                    // toObject() gives a copy, so the stored entry keeps its relative path.
                    // Changing the stored one would add the prefix again with each search.
                    QJsonObject entry = value.toObject();
                    entry.insert(QStringLiteral("artworkUrl100"),
                        base + entry.value(QStringLiteral("artworkUrl100")).toString());
                    answered.append(entry);
                }
                const QJsonObject answer {
                    {QStringLiteral("resultCount"), answered.size()}, {QStringLiteral("results"), answered}};
                return FakeHttpResponse::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
            }
            // A valid answer with no release groups, so this source ends normally with nothing
            // found and does not count as a failure.
            if (request.path == "/ws/2/release-group")
                return FakeHttpResponse::json(R"({"release-groups":[]})");
            // Also reached by unknown paths, which therefore get an empty result and not an error.
            return FakeHttpResponse::json(R"({"resultCount":0,"results":[]})");
        });
    }

    // Declared first, so it is running before the endpoints ask for its address, and destroyed
    // last, after the client and the session.
    FakeHttpServer server;
    OnlineFeatures online;
    SystemPlayerClock clock;
    NetworkSession session;
    OnlineEndpoints endpoints;
    MusicBrainzRequestGate gate;
    ArtworkService::Client client;
};

QVariantMap artworkSearch(ViewServices &services, QObject &owner)
{
    auto *catalogue = new ArtworkSearchCatalogue(services.defaults, &owner);
    // The thumbnails are loaded by QML and not by the model, so the engine needs an image provider
    // over the same session. It is installed before a result can ask for a picture.
    RemoteImageProvider::install(services.engine, catalogue->session);
    const QList<MacAlbum> &albums = services.library.albums();
    MacAlbum album;
    for (const MacAlbum &each : albums) {
        // The first album is taken as a fallback while the key is still empty, and an album called
        // "Blue Hour" replaces it. Of "Tides", "Blue Hour", "Low Tide" the first round takes
        // "Tides", the second "Blue Hour", and the third changes nothing. An empty library leaves
        // a blank album, and the search still runs.
        if (album.key.isEmpty() || each.title == QLatin1String("Blue Hour"))
            album = each;
    }
    auto *model
        = new ArtworkSearchSheetModel(album, {&services.library, &catalogue->client, &services.artworkCache}, &owner);
    model->start();
    // The grid, not the spinner.
    (void)QTest::qWaitFor([model] { return !model->searching(); }, 10'000);
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

// The track details and album grouping windows over the fixture library:
// their services, kept by the window's owner.
class ToolWindowSample : public QObject {
public:
    // A tempo for every track, as the analysis would have measured it.
    class MeasuredTempo : public SonicService {
    public:
        // The ID is not looked at, so a track that was never analysed has a tempo too.
        std::optional<double> tempo(const QUuid &) const override { return 123.6; }
    };

    // The services are built in the order they are declared, the music library before the AI
    // service that reads it. The bundle at the end holds plain pointers to them, so this object
    // has to live as long as any window that was given `tools`.
    ToolWindowSample(ViewServices &services, QObject &owner)
        : QObject(&owner),
          online(services.defaults),
          music(services.library, services.defaults),
          ai(music),
          keys(services.artworkCache)
    {
        tools.engine = &services.engine;
        tools.library = &services.library;
        tools.intelligenceLibrary = &music;
        tools.online = &online;
        tools.sonic = &sonic;
        tools.ai = &ai;
        // Captures this object to reach its key cache, so the function must not be called after
        // the object is gone.
        tools.artworkKey = [this](const std::optional<ArtworkData> &artwork) { return keys.key(artwork); };
        // Does nothing, but it is a real function, so the window can call it when its edit button
        // is pressed.
        tools.editLibraryInfo = [](const MacTrack &) {};
    }

    OnlineFeatures online;
    MusicLibrary music;
    MeasuredTempo sonic;
    AIService ai;
    ArtworkKeys keys;
    // Declared last, after the services its pointers lead to.
    ToolWindowServices tools;
};

// The first album's first track with stored credits and its file read.
QVariantMap trackDetailsWindow(ViewServices &services, QObject &owner)
{
    // Needs a library with an album that has a song: first() is called on both lists without a
    // check, here and in the two functions below.
    auto *sample = new ToolWindowSample(services, owner);
    const MacTrack track = services.library.albums().first().tracks.first();
    TrackDetails credits;
    credits.genre = QStringLiteral("Ambient");
    credits.songwriters = {QStringLiteral("Ava Lune"), QStringLiteral("Noor Sel")};
    credits.producers = {QStringLiteral("Imre Vass")};
    credits.releaseDate = QStringLiteral("2019-05-03");
    // Stored under the ID that the converted track carries, and before the model is made, so the
    // model finds the credits when it looks them up.
    sample->music.updateDetails({{Track::fromMacTrack(track).id, credits}});
    auto *model = new TrackDetailsModel(track, sample->tools, &owner);
    // Turns a read that finishes later into a wait. The signal is connected before the read
    // starts, so it cannot be missed once the loop runs; a quit() before exec() has no effect, and
    // then the timer ends the wait. It also does so after ten seconds if the file is never read.
    QEventLoop loop;
    QObject::connect(model, &TrackDetailsModel::fileChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    model->loadFileFormat();
    loop.exec();
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

// The first album's first track with every album of the same title offered;
// the compilation switch off, so the album artist field shows.
QVariantMap albumGroupingWindow(ViewServices &services, QObject &owner)
{
    const QList<MacTrack> &tracks = services.library.albums().first().tracks;
    // Takes the first two songs, or the only one, since mid() stops at the end of the list.
    auto *model = new AlbumGroupingModel(tracks.mid(0, 2), services.library, &owner);
    // Set on the model after it is made, so it overrides whatever the model derived from the
    // songs.
    model->setCompilationAlbum(false);
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

// The first album's first track after a save: the restore button and the
// message line show.
QVariantMap libraryInfoWindow(ViewServices &services, QObject &owner)
{
    auto *sample = new ToolWindowSample(services, owner);
    const MacTrack track = services.library.albums().first().tracks.first();
    auto *model = new TrackLibraryToolsModel(track, sample->tools, &owner);
    // Saved before the window shows, so it opens in the state after a save. The model works on the
    // fixture library, so the save reaches that library too.
    model->save();
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

} // namespace

// The table is built by the first call and kept until the program ends, so references and pointers
// to its entries stay valid. Building it runs none of the entries' functions. A few entries have
// no function at all, so a caller must test for one before calling it. Names should be unique,
// because findView() stops at the first match.
const std::vector<ViewEntry> &viewCatalogue()
{
    static const std::vector<ViewEntry> catalogue {
        {QStringLiteral("main"), moduleFile("App", "Main.qml"), true, {}, {}},
        {QStringLiteral("gallery"), moduleFile("Design", "Gallery.qml"), false, {1180, 760},
            [](ViewServices &, QObject &owner) {
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(new GalleryModel(&owner))}};
            }},
        {QStringLiteral("page-header"), browseSample("BrowsePageSample.qml"), false, {1000, 620}, albumTiles},
        {QStringLiteral("empty-library"), browseSample("EmptyLibrarySample.qml"), false, {900, 560}, {}},
        // The album menu as the main window offers it, with two playlists.
        {QStringLiteral("album-menu"), browseSample("ContextMenuSample.qml"), false, {560, 620},
            [](ViewServices &services, QObject &owner) {
                // A complete window fixture is made although no window is shown, because the menus
                // need its playlists and actions. The two playlists are what the menu can offer to
                // add to.
                auto *fixture
                    = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
                fixture->playlists().createPlaylist(QStringLiteral("Road Trip"));
                fixture->playlists().createPlaylist(QStringLiteral("Late Night"));
                const QList<MacAlbum> &albums = services.library.albums();
                // An empty key stands for an empty library, so the sample has no album to open its
                // menu on.
                return QVariantMap {{QStringLiteral("menus"), QVariant::fromValue(&fixture->menus())},
                    {QStringLiteral("albumKey"), albums.isEmpty() ? QString() : albums.first().key}};
            }},
        {QStringLiteral("removal-confirmation"), moduleFile("Browse", "ConfirmationDialog.qml"), true, {},
            [](ViewServices &services, QObject &owner) {
                auto *dialogs = new ConfirmationDialogs(&owner);
                const QList<MacTrack> tracks = services.library.tracks().mid(0, 2);
                // With songs in the library the dialog asks about the first two, or the only one.
                // Without any it asks about a made-up album, so the dialog has a text in both
                // cases.
                dialogs->present(tracks.isEmpty()
                        ? albumRemovalRequest({QString(), QStringLiteral("Night Drive"), QString(), {}})
                        : songsRemovalRequest(tracks),
                    {});
                return QVariantMap {{QStringLiteral("dialogs"), QVariant::fromValue(dialogs)}};
            }},
        {QStringLiteral("album-backdrop"), browseSample("BackdropSample.qml"), false, {900, 560},
            [](ViewServices &services, QObject &owner) { return backdrop(services, owner, BackdropSample::album); }},
        {QStringLiteral("playlist-backdrop"), browseSample("BackdropSample.qml"), false, {900, 560},
            [](ViewServices &services, QObject &owner) { return backdrop(services, owner, BackdropSample::playlist); }},
        {QStringLiteral("playlist-backdrop-plain"), browseSample("BackdropSample.qml"), false, {900, 560},
            [](ViewServices &services, QObject &owner) {
                return backdrop(services, owner, BackdropSample::plainPlaylist);
            }},
        {QStringLiteral("artist-artwork"), browseSample("ArtistSample.qml"), false, {900, 420}, artistPage},
        {QStringLiteral("audio-cd-import"), moduleFile("Sources", "MacAudioCDImportView.qml"), true, {},
            [](ViewServices &services, QObject &owner) {
                // The empty list means that no disc is found; the next entry passes the root of a
                // sample disc instead.
                return audioCDImportProperties(services.library, {}, owner);
            }},
        {QStringLiteral("audio-cd-import-disc"), moduleFile("Sources", "MacAudioCDImportView.qml"), true, {},
            [](ViewServices &services, QObject &owner) {
                return audioCDImportProperties(services.library, {makeSampleDiscRoot()}, owner);
            }},
        mainWindow("main-shelf", [](MainWindowFixture &, MacLibrary &) {}),
        // The second album centred, a search that keeps every album.
        mainWindow("main-shelf-second",
            [](MainWindowFixture &fixture, MacLibrary &) {
                ShelfPageModel &shelf = *fixture.view().pages()->shelf();
                // The shelf gets a clock that moves 0.05 on with each reading, so the glide below
                // runs to its end at once and always in the same steps. It has to be set before
                // the shelf appears, as real time would make the loop wait for the animation.
                shelf.setClock([now = 0.0]() mutable { return now += 0.05; });
                shelf.appear();
                shelf.step(1);
                // Ends when the shelf reports that the glide is over, which relies on the clock
                // above moving at each reading.
                while (shelf.gliding())
                    shelf.advanceGlide();
            }),
        mainWindow("main-shelf-no-match",
            [](MainWindowFixture &fixture, MacLibrary &) { fixture.view().setSearchText(QStringLiteral("zzqx")); }),
        mainWindow("main-albums",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                fixture.model().selectSection(MacLibrarySection::albums);
                // With fewer than two albums the section is still shown, but without a pin or a
                // selection, since the pinned and the selected album are meant to differ.
                if (library.albums().size() < 2)
                    return;
                library.togglePin(library.albums().last());
                QSet<QString> ids;
                // The library is asked again after the pin, so if pinning changes the order, the
                // selection goes to whichever album is first then.
                for (const MacTrack &track : library.albums().first().tracks)
                    ids.insert(track.libraryID);
                fixture.model().setSelectedTrackIDs(ids);
            }),
        mainWindow("main-artists",
            [](MainWindowFixture &fixture, MacLibrary &) {
                fixture.model().selectSection(MacLibrarySection::artists);
            }),
        mainWindow("main-playlists",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                fixture.model().selectSection(MacLibrarySection::playlists);
                // The section is chosen before this check, so an empty library still leads to the
                // playlists page, only without playlists.
                if (library.albums().isEmpty())
                    return;
                QList<Track> tracks;
                for (const MacTrack &track : library.albums().first().tracks)
                    tracks << Track::fromMacTrack(track);
                // One playlist with the first album's songs and one without any, so the page shows
                // both kinds side by side.
                fixture.playlists().createPlaylist(QStringLiteral("Road Trip"), tracks);
                fixture.playlists().createPlaylist(QStringLiteral("Late Night"));
            }),
        mainWindow("main-playlists-empty",
            [](MainWindowFixture &fixture, MacLibrary &) {
                fixture.model().selectSection(MacLibrarySection::playlists);
            }),
        mainWindow("main-songs",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                fixture.model().selectSection(MacLibrarySection::songs);
                const QList<MacTrack> tracks = library.tracks();
                // The indexes 1 to 3 are used below, so four songs are the least that will do.
                if (tracks.size() < 4)
                    return;
                library.toggleFavorite(tracks[1]);
                // The selected songs are others than the one that is played and marked, so the
                // states can be told apart in the list.
                fixture.model().setSelectedTrackIDs({tracks[2].libraryID, tracks[3].libraryID});
                fixture.player().play(tracks[1], tracks, std::nullopt);
                // Toggled only when the player already runs, because the same call would start a
                // player that is still waiting.
                if (fixture.player().isPlaying())
                    fixture.player().togglePlayPause();
            }),
        mainWindow("main-favorites",
            [](MainWindowFixture &fixture, MacLibrary &) {
                fixture.model().selectSection(MacLibrarySection::favorites);
            }),
        mainWindow("main-album",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                if (!library.albums().isEmpty())
                    fixture.model().openAlbum(library.albums().first());
            }),
        albumPage("album"),
        playlistPage("playlist"),
        playlistPage("playlist-empty", true),
        // The artist page and the About companion.
        artistDetailPage("artist", false),
        artistDetailPage("artist-notes", true),
        albumAboutPage("album-about"),
        appleMusicArtistPage("apple-music-artist-choices", false),
        appleMusicArtistPage("apple-music-artist-status", true),
        mainWindow("main-playlist",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                if (library.albums().isEmpty())
                    return;
                QList<Track> tracks;
                for (const MacTrack &track : library.albums().first().tracks)
                    tracks << Track::fromMacTrack(track);
                // Opens the new playlist without starting the player or setting a favourite, which
                // is the difference from playlistPage().
                fixture.model().openPlaylist(fixture.playlists().createPlaylist(QStringLiteral("Road Trip"), tracks));
            }),
        mainWindow("main-empty", emptyLibrary),
        mainWindow("main-hub",
            [](MainWindowFixture &fixture, MacLibrary &) { fixture.model().selectSection(MacLibrarySection::hub); }),
        mainWindow("main-hub-empty",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                // The library is emptied before the section is chosen, and emptyLibrary() also
                // closes the settings that would otherwise cover the page.
                emptyLibrary(fixture, library);
                fixture.model().selectSection(MacLibrarySection::hub);
            }),
        mainWindowWithSettings("main-settings"),
        {QStringLiteral("settings"), moduleFile("Settings", "SettingsWindow.qml"), false, {920, 760},
            [](ViewServices &services, QObject &owner) {
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(settingsView(services, owner))}};
            }},
        settingsWithLibraryCards("settings-importing",
            [](MacLibrary &library) {
                // The numbers fit together: 3 of 12 songs in 30 seconds is 10 seconds a song,
                // which leaves 90 seconds for the other nine. The start is set relative to now, so
                // the elapsed time is the same on any day.
                library.setIsImporting(true);
                library.setStatus(QStringLiteral("Importing 04 Low Tide (Extended Night Version).flac…"));
                library.setImportTotal(12);
                library.setImportCompleted(3);
                library.setImportStartedAt(Date::now().addingSeconds(-30));
            }),
        settingsWithLibraryCards("settings-imported",
            [](MacLibrary &library) { library.setStatus(QStringLiteral("12 added \u00B7 1 already in library")); }),
        settingsWithLibraryCards(
            "settings-watched-folders", [](MacLibrary &) {},
            [](SettingsFixture &fixture, MacSettingsView &view) {
                for (const char *name : {"NAS Share/Music", "Records/Vinyl Rips from the Attic Collection 1970-1989"}) {
                    const QString folder = QDir(fixture.watchedFolder.path()).filePath(QString::fromUtf8(name));
                    // The folder is created before it is added, so it exists when the watcher
                    // first looks at it. The names contain a slash, so mkpath() makes the parent
                    // folder as well.
                    QDir().mkpath(folder);
                    fixture.watched.addFolder(folder);
                }
                // Opened after the folders are added, so the sheet starts with both in its list.
                view.setShowingWatchedFolders(true);
            }),
        settingsWithLibraryCards(
            "settings-receive", [](MacLibrary &) {},
            [](SettingsFixture &, MacSettingsView &view) { view.setShowingReceiveOnMac(true); }),
        settingsWithLastFM("settings-lastfm-connect", {}, 0, {}),
        settingsWithLastFM("settings-lastfm-approve",
            {{LastFMScrobbler::kPendingTokenAccount, QStringLiteral("t")},
                {LastFMScrobbler::kPendingURLAccount, QStringLiteral("https://www.last.fm/api/auth/?token=t")}},
            0, {}),
        settingsWithLastFM("settings-lastfm-connected",
            {{LastFMScrobbler::kSessionAccount, QStringLiteral("s")},
                {LastFMScrobbler::kUsernameAccount, QStringLiteral("alice")}},
            2, QStringLiteral("Connected as alice.")),
        // As this build ships (no Last.fm proxy): the online, intelligence and
        // Apple Music cards first, Gemini on with a key, the pass part way.
        {QStringLiteral("settings-online"), moduleFile("Settings", "SettingsWindow.qml"), false, {920, 1300},
            [](ViewServices &services, QObject &owner) {
                services.defaults.set(MacSettingsCardOrderModel::kStoredOrderKey,
                    QStringLiteral("online,intelligence,appleMusic,lastFM,addMusic,playback,library,safety,"
                                   "appearance,about,related"));
                // Set before the fixture is made, like the card order above, so the settings start
                // with it switched on.
                services.defaults.set(AIConfig::kGeminiEnabledKey, true);
                auto *fixture = new SettingsFixture(services.defaults, services.theme, &owner, &services.library);
                auto ai = std::make_unique<FakeAIConfig>();
                ai->storedKey = QStringLiteral("k-123");
                fixture->aiConfig = std::move(ai);
                auto sonic = std::make_unique<FakeSonicService>();
                // The division is between whole numbers: 15 songs give 7 analysed. The pass is
                // therefore part way whenever the library has two songs or more.
                sonic->count = int(services.library.tracks().size() / 2);
                fixture->sonic = std::move(sonic);
                return QVariantMap {{QStringLiteral("model"),
                    QVariant::fromValue(new MacSettingsView(fixture->services(services.library), &owner))}};
            }},
        {QStringLiteral("about"), moduleFile("Settings", "AboutSheet.qml"), false, {760, 700},
            [](ViewServices &services, QObject &owner) {
                // Only the about part is handed out. The settings view it comes from belongs to
                // the owner, so it remains alive behind the sheet.
                return QVariantMap {
                    {QStringLiteral("model"), QVariant::fromValue(settingsView(services, owner)->about())}};
            }},
        mainWindowSheet("main-import", false, [](MainWindowFixture &f) { f.model().importMusic(); }),
        mainWindowSheet("main-import-files", false,
            [](MainWindowFixture &f) {
                // The order follows the user's path: the import sheet is opened first, and the
                // file choice is made from it.
                f.model().importMusic();
                f.panels().chooseFiles();
            }),
        mainWindowSheet("main-export", false,
            [](MainWindowFixture &f) {
                // The export command takes no playlist as an argument, so the one to export is
                // made and opened first. It has no songs.
                f.model().openPlaylist(f.playlists().createPlaylist(QStringLiteral("Road Trip")));
                f.model().commandActions().exportPlaylist();
            }),
        mainWindowSheet("main-send", false, [](MainWindowFixture &f) { f.model().showTransferSheet(); }),
        mainWindowSheet("main-receive", false, [](MainWindowFixture &f) { f.model().showReceiverSheet(); }),
        phoneLinkWindow("connections",
            [](MainWindowFixture &f, ViewServices &services) {
                // Stored before the page is opened, so the page starts with remote control
                // switched on.
                services.defaults.set(MacConnectionsModel::kRemoteControlKey, true);
                f.model().showConnections();
            }),
        phoneLinkWindow("send-to-phone", [](MainWindowFixture &f, ViewServices &) { f.model().showTransferSheet(); }),
        // Three songs sent to a closed port once the sheet shows: the rows
        // go through their states to "Couldn’t send".
        phoneLinkWindow("send-to-phone-failed",
            [](MainWindowFixture &f, ViewServices &services) {
                QSet<QString> ids;
                for (const MacTrack &track : services.library.tracks().mid(0, 3))
                    ids.insert(track.libraryID);
                // The songs are selected before the sheet is shown, so the sheet has them to send.
                // The host and the code are filled in on the transfer model afterwards, as a user
                // would.
                f.model().setSelectedTrackIDs(ids);
                f.model().showTransferSheet();
                f.transfer().setManualHost(QStringLiteral("127.0.0.1:9"));
                f.transfer().setPairingCode(QStringLiteral("123456"));
                // Serves as the context of the connection. The first change of the discovery state
                // schedules its deletion and starts the send; once it is deleted the connection is
                // gone, so later changes do not send again. As a child of the fixture it also goes
                // away if no change ever comes.
                auto *shown = new QObject(&f);
                QObject::connect(&f.transfer(), &TransferModel::discoveryStateChanged, shown, [&f, shown] {
                    shown->deleteLater();
                    f.phoneLink().transferSheet()->send();
                });
            }),
        phoneLinkWindow("receive", [](MainWindowFixture &f, ViewServices &) { f.model().showReceiverSheet(); }),
        phoneLinkWindow("receive-running",
            [](MainWindowFixture &f, ViewServices &) {
                // The uploads are in the receiver before the sheet is shown, so it opens with all
                // three rows.
                receiveSomeUploads(f.receiver());
                f.model().showReceiverSheet();
            }),
        mainWindowSheet("main-new-playlist", false, [](MainWindowFixture &f) { f.model().startNewPlaylist(); }),
        mainWindowSheet("main-new-playlist-named", false,
            [](MainWindowFixture &f) {
                f.model().startNewPlaylist();
                // Named after the sheet is started, because the name belongs to the playlist being
                // made there.
                f.model().setNewPlaylistName(QStringLiteral("Road"));
            }),
        mixRequestSheet("main-mix-request", std::nullopt),
        mixRequestSheet("main-mix-request-failed",
            AIFailure(Error::failure(QStringLiteral("Add your Google AI Studio API key to use Gemini.")))),
        mixRequestSheet("main-mix-request-cancelled", AIFailure::cancelled()),
        mixRequestSheet("main-mix-request-ready",
            ScriptedMixOperation::mix(QStringLiteral("Rainy Sunday Morning"),
                QStringLiteral("Soft piano and warm voices for a slow, grey day."), 20)),
        mainWindow(
            "main-drop", [](MainWindowFixture &fixture, MacLibrary &) { fixture.model().setDropTargeted(true); }),
        mainWindow("main-playing",
            [](MainWindowFixture &fixture, MacLibrary &library) {
                fixture.model().selectSection(MacLibrarySection::songs);
                playFirstAlbum(fixture, library);
            }),
        playerBar("player-bar", false),
        playerBar("up-next", true),
        nowPlaying("now-playing", true),
        nowPlaying("now-playing-nothing", false),
        {QStringLiteral("eq-visualizer"), playerViewsSample("EqualizerSample.qml"), false, {420, 260}, {}},
        // The ambience of the now-playing window, its cover that of the
        // song playing.
        {QStringLiteral("player-ambience"), playerViewsSample("AmbienceSample.qml"), false, {1120, 760},
            [](ViewServices &services, QObject &owner) {
                auto *fixture
                    = new MainWindowFixture(services.library, services.defaults, {&services.artworkCache}, &owner);
                // The player is started first, so the bar model that the ambience reads has a song
                // and its cover.
                playFirstAlbum(*fixture, services.library);
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(&fixture->playerBar())}};
            }},
        shareComposer("share-composer", false),
        shareComposer("share-composer-album", true),
        // The mini player, playing and with nothing to play.
        miniPlayer("mini-player", true),
        miniPlayer("mini-player-nothing", false),
        // The artwork search sheet with its results.
        {QStringLiteral("artwork-search"), moduleFile("Tools", "ArtworkSearchSheet.qml"), false, {760, 620},
            artworkSearch},
        // The track details and album grouping windows.
        {QStringLiteral("track-details"), moduleFile("Tools", "MacTrackDetailsWindow.qml"), true, {},
            trackDetailsWindow},
        {QStringLiteral("album-grouping"), moduleFile("Tools", "MacAlbumGroupingWindow.qml"), true, {},
            albumGroupingWindow},
        {QStringLiteral("library-info"), moduleFile("Tools", "MacTrackLibraryToolsWindow.qml"), true, {},
            libraryInfoWindow},
        // Apple Music: the bar, the album sheet and the artist page.
        {QStringLiteral("apple-music-bar"), QUrl(QStringLiteral("qrc:/velmo/tests/applemusic/AppleMusicBarSample.qml")),
            false, {1180, 120},
            [](ViewServices &, QObject &owner) {
                // The entry keeps no pointer to the player. It belongs to the owner, as the bar
                // model does, and the two end together.
                return QVariantMap {{QStringLiteral("model"),
                    QVariant::fromValue(new MacAppleMusicPlayerBarModel(appleMusicSample(owner), &owner))}};
            }},
        {QStringLiteral("apple-music-album"), moduleFile("AppleMusic", "MacAppleMusicCollectionDetail.qml"), false,
            {720, 620},
            [](ViewServices &, QObject &owner) {
                // The album and the player come from separate helpers and meet through the album's
                // ID, under which the fake service holds the tracks.
                return QVariantMap {{QStringLiteral("model"),
                    QVariant::fromValue(new MacAppleMusicCollectionDetailModel(appleMusicSampleAlbum(),
                        appleMusicSample(owner), MacAppleMusicCollectionDetailModel::systemRandom(), &owner))}};
            }},
        {QStringLiteral("apple-music-artist"), moduleFile("AppleMusic", "MacAppleMusicArtistDetail.qml"), false,
            {760, 660},
            [](ViewServices &, QObject &owner) {
                return QVariantMap {{QStringLiteral("model"),
                    QVariant::fromValue(new MacAppleMusicArtistDetailModel(
                        appleMusicSampleArtist(), appleMusicSample(owner), nullptr, &owner))}};
            }},
        // The cover's animation items and the describe sheet.
        nowPlayingMotionMenu("now-playing-motion-menu"),
        artworkMotionDescribe("artwork-motion-describe"),
        // The generated-cover dialog on the playlist page.
        generateCover("generate-cover"),
        nowPlayingAnimated("now-playing-animated"),
        artworkMotionEffects("artwork-motion-effects"),
        // The Apple Music page: the library, the catalogue, the connect screen.
        appleMusicBrowser("apple-music-library", MacAppleMusicSource::library, true),
        appleMusicBrowser("apple-music-catalog", MacAppleMusicSource::catalog, true),
        appleMusicBrowser("apple-music-connect", MacAppleMusicSource::library, false),
        // The AI radio screen.
        aiRadio("ai-radio"),
        aiRadioPlaying("ai-radio-playing"),
        aiRadioGate("ai-radio-gate"),
        // The AI librarian in the main window: its starters, and a reply.
        mainLibrarian("main-librarian"),
        mainLibrarianReply("main-librarian-reply"),
        // The Artist News screen.
        artistNews("artist-news"),
        artistNewsEmpty("artist-news-empty"),
        artistNewsStory("artist-news-story"),
        // The Videos screen.
        videos("videos"),
        videosOffline("videos-offline"),
        aiMixes("ai-mixes"),
        aiMixesResult("ai-mixes-result"),
        aiMixesGate("ai-mixes-gate"),
        // The listening analytics page.
        analytics("analytics", false),
        analytics("analytics-empty", true),
        // Every analytics component with sample values.
        {QStringLiteral("analytics-components"),
            QUrl(QStringLiteral("qrc:/velmo/tests/hub/AnalyticsComponentsSample.qml")), false, {1280, 1080}, {}},
        // The analytics' detail sheets.
        analyticsInsight("analytics-insight-listens", MacAnalyticsInsight::totalListens),
        analyticsInsight("analytics-insight-songs", MacAnalyticsInsight::songsHeard),
        analyticsInsight("analytics-insight-artists", MacAnalyticsInsight::artistsHeard),
        analyticsInsight("analytics-insight-reach", MacAnalyticsInsight::libraryReach),
    };
    return catalogue;
}

// Looks for an exact match, including case. The pointer leads into the catalogue's own table, so
// it stays valid and must not be deleted; an unknown name gives null, which the caller has to
// check.
const ViewEntry *findView(const QString &name)
{
    for (const ViewEntry &entry : viewCatalogue()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

// Lists the names in the order of the catalogue. Any of them can be passed to findView().
QStringList viewNames()
{
    QStringList names;
    for (const ViewEntry &entry : viewCatalogue())
        names << entry.name;
    return names;
}

} // namespace velmo::test
