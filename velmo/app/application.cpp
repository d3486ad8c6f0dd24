#include "velmo/app/application.h"

#include "platform/app_paths.h"
#include "platform/desktop/url_opener.h"
#include "platform/heap_tuning.h"
#include "platform/player_clock.h"
#include "platform/termination_signals.h"
#include "platform/user_defaults.h"
#include "velmo/ai/create_ai_mix_intent.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/app/artwork_motion_more_items.h"
#include "velmo/app/diagnostics_export.h"
#include "velmo/app/mac_app_bus.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/app/mac_direct_updater.h"
#include "velmo/app/mac_fullscreen_toolbar_controller.h"
#include "velmo/app/mac_intents.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_status_item.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/app/mix_prompt_dialog.h"
#include "velmo/app/settings_services.h"
#include "velmo/app/startup_report.h"
#include "velmo/applemusic/mac_apple_music_artist_pages.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/artists/artist_portrait_image_provider.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/artworkmotion/artwork_motion_menu.h"
#include "velmo/artworkmotion/artwork_motion_prompt_editor.h"
#include "velmo/artworkmotion/artwork_motion_view_services.h"
#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/browse/apple_music_artist_link.h"
#include "velmo/browse/artwork_cache_motion_bytes.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/artwork_keys.h"
#include "velmo/browse/mac_artist_crop_analyzer.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"
#include "velmo/design/themed_app_icon.h"
#include "velmo/detail/about_companion.h"
#include "velmo/detail/companion_services.h"
#include "velmo/detail/detail_companions.h"
#include "velmo/detail/file_panel_artwork_chooser.h"
#include "velmo/detail/generated_playlist_cover_generator.h"
#include "velmo/integration/desktop_search_provider.h"
#include "velmo/integration/siri_audio_index.h"
#include "velmo/library/mac_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/phonelink/process_program_launcher.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/apple_music_artist_more_items.h"
#include "velmo/playerviews/combined_more_items.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/mini_player_view_model.h"
#include "velmo/playerviews/now_playing_view_model.h"
#include "velmo/playerviews/player_view_model.h"
#include "velmo/playerviews/sharing_picker.h"
#include "velmo/settings/library_safety_queue.h"
#include "velmo/settings/mac_settings_host.h"
#include "velmo/sources/mac_watched_folders.h"
#include "velmo/tools/artwork_search_sheet_presenter.h"
#include "velmo/tools/mac_album_grouping_window_controller.h"
#include "velmo/tools/mac_track_details_window_controller.h"
#include "velmo/tools/mac_track_library_tools_window_controller.h"
#include "velmo/tools/remote_image_provider.h"
#include "velmo/tools/tool_window_controller.h"
#include "velmo/tools/tool_window_services.h"

#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>
#include <variant>

namespace velmo {

namespace {

// Shows what the user-initiated update check says, over the main window.
QCoro::Task<> checkForUpdatesAndTell(MacDirectUpdater &updater, QPointer<MacMenuCommands> commands)
{
    const UpdateCheckResult result = co_await updater.checkForUpdates();
    if (commands)
        commands->setAlertMessage(result.text());
}

class AppRoot;

// Opens the AI mix request for `prompt`: the answer, or the failure by its
// bus error name.
std::variant<QString, MacIntentError> openMixRequest(MacAppServices &services, const QString &prompt)
{
    using Kind = CreateAIMixIntent::Failure::Kind;
    const auto failure = services.mixIntent().openRequest(prompt);
    if (!failure)
        return CreateAIMixIntent::kDialog;
    QString name;
    switch (failure->kind) {
    case Kind::emptyPrompt:
        name = QStringLiteral("EmptyPrompt");
        break;
    case Kind::oversizedPrompt:
        name = QStringLiteral("OversizedPrompt");
        break;
    case Kind::busy:
        name = QStringLiteral("Busy");
        break;
    case Kind::emptyLibrary:
        name = QStringLiteral("EmptyLibrary");
        break;
    case Kind::aiUnavailable:
        name = QStringLiteral("AIUnavailable");
        break;
    }
    return MacIntentError {QStringLiteral("app.velmo.mac.Error.") + name, failure->text};
}

// Answers the bus from the start; keeps what later launches ask until the
// main window is shown, then hands everything to the application root.
class LaunchInbox : public MacAppBusTarget {
public:
    void deliverTo(AppRoot &root);
    void activate() override { receive({LaunchRequest::Kind::activate, {}}); }
    void openURL(const QString &link) override { receive({LaunchRequest::Kind::openURL, link}); }
    std::optional<MacIntentError> runIntent(const QString &name) override;
    std::variant<QString, MacIntentError> createAIMix(const QString &prompt) override;

private:
    void receive(const LaunchRequest &request);

    AppRoot *m_root = nullptr;
    QList<LaunchRequest> m_waiting;
};

// The scan keeps its own references: the services outlive every window.
QCoro::Task<> scanWatchedFolders(MacWatchedFolders &watched, MacLibrary &library, Date now, double minimumInterval)
{
    QCoro::Task<MacWatchedFolders::ScanResult> scan = watched.scanIfDue(library, now.toDateTime(), minimumInterval);
    co_await scan;
}

// The main window's start-up work; then what the library's load and that
// work freed goes back to the system, on a worker.
QCoro::Task<> startupWorkThenReleaseMemory(MainWindowModel &model)
{
    QCoro::Task<> work = model.runStartupWork();
    co_await work;
    QThreadPool::globalInstance()->start(&releaseFreedMemory);
}

// The windows, menus and tray over the shared services.
class AppRoot : public MacAppBusTarget {
public:
    AppRoot(QGuiApplication &app, MacAppServices &services, SiriAudioIndex &siriIndex)
        : m_app(app),
          m_services(services),
          m_siriIndex(siriIndex),
          m_theme(services.theme(), services.desktopAppearance()),
          m_motionViews(services.artworkMotionStore(), services.artworkMotionPreparation(), m_motionBytes),
          m_windows(m_engine, services.defaults()),
          m_menus(&services.library()),
          m_intents(services.library(), services.player(), services.navigationRequests(), [this] { activate(); })
    {
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        Theme::provide(m_engine, m_theme);
        ArtworkImageProvider::install(m_engine, m_artworkCache);
        ArtworkMotionViewServices::provide(m_engine, m_motionViews);
        ArtistPortraitImageProvider::install(m_engine, services.portraits());
        MacWindowRegistry::provide(m_engine, m_windows);
        MacMenuCommands::provide(m_engine, m_menus);
        MacPlayerWindowState::provide(m_engine, services.playerWindowState());
        GeneratedCovers::provide(m_engine, services.generatedCovers());
        // Web pictures (the artwork search's thumbnails) through the session.
        RemoteImageProvider::install(m_engine, services.network());
        m_menus.quit = [] { QCoreApplication::quit(); };
        // A build without a feed has no update check to offer.
        if (m_services.updater().feedURL())
            m_menus.checkForUpdates = [this] { checkForUpdatesAndTell(m_services.updater(), &m_menus); };
        installToolWindows();
        // The desktop shell's search finds the library while Velmo runs.
        m_searchProvider = std::make_unique<DesktopSearchProvider>(services.searchIndex(),
            DesktopSearchProvider::Actions {
                [this](const QString &link) { openURL(link); }, [this](const QString &text) { launchSearch(text); }});
        if (QDBusConnection bus = QDBusConnection::sessionBus(); bus.isConnected())
            m_searchProvider->registerOn(bus);
        m_windows.onWindowMade = [this](const QString &id, QQuickWindow &window) {
            if (id == kMainWindowID)
                mainWindowMade(window);
            else if (id == kNowPlayingWindowID)
                window.setProperty("view", QVariant::fromValue(&nowPlayingViewModel()));
            else if (id == kMiniPlayerWindowID)
                window.setProperty("view", QVariant::fromValue(&miniPlayerViewModel()));
        };
    }

    ~AppRoot() override
    {
        // The tool windows were made in the engine, which goes with the application root.
        ToolWindowController::closeAll();
        ToolWindowServices::install(nullptr);
        // The main window's views end before their model.
        if (QQuickWindow *nowPlaying = m_windows.window(kNowPlayingWindowID))
            nowPlaying->setProperty("view", QVariant::fromValue(static_cast<NowPlayingViewModel *>(nullptr)));
        for (QQuickWindow *mini : {m_windows.window(kMiniPlayerWindowID), m_windows.panel()}) {
            if (mini)
                mini->setProperty("view", QVariant::fromValue(static_cast<MiniPlayerViewModel *>(nullptr)));
        }
        if (QQuickWindow *main = m_windows.window(kMainWindowID)) {
            main->setProperty("settingsHost", QVariant::fromValue(static_cast<QObject *>(nullptr)));
            main->setProperty("view", QVariant::fromValue(static_cast<MainWindowView *>(nullptr)));
        }
    }

    // Shows the main window, then acts on `request`; returns the exit status.
    int run(const LaunchRequest &request, LaunchInbox &inbox)
    {
        applyThemedAppIcon(m_services.theme(), m_services.defaults());
        MacTheme &macTheme = m_services.theme();
        UserDefaults &defaults = m_services.defaults();
        // The icon follows the accent and the settings' icon switch.
        QObject::connect(
            &macTheme, &MacTheme::accentChoiceChanged, &m_app, [&] { applyThemedAppIcon(macTheme, defaults); });
        QObject::connect(&defaults, &UserDefaults::valueChanged, &m_app, [&](const QString &key) {
            if (key == kAppIconMatchesThemeKey)
                applyThemedAppIcon(macTheme, defaults);
        });
        QQuickWindow *main = m_windows.open(kMainWindowID);
        if (!main)
            return 1;
        reportStartupWhenAsked(*main, [&library = m_services.library()] { return library.store().coversHashed(); });
        // The main window's start-up task: the first use starts the update check.
        m_services.updater();
        if (MacStatusItem::isAvailable()) {
            m_statusItem = std::make_unique<MacStatusItem>(m_windows, m_menus);
            // The main window only hides; the tray keeps the application.
            m_app.setQuitOnLastWindowClosed(false);
        }
        // Once the main window is shown: this launch's request, then those
        // of later launches.
        QTimer::singleShot(0, &m_app, [this, request, &inbox] {
            perform(request);
            inbox.deliverTo(*this);
        });
        return m_app.exec();
    }

    void activate() override { m_windows.open(kMainWindowID); }

    void openURL(const QString &link) override
    {
        activate();
        if (m_mainWindowModel)
            m_mainWindowModel->openDeepLink(link);
    }

    void launchSearch(const QString &text)
    {
        activate();
        m_services.navigationRequests().post(MacNavigationDestination::Kind::search);
        if (m_mainWindowModel)
            m_mainWindowModel->setSearch(text);
    }

    std::optional<MacIntentError> runIntent(const QString &name) override
    {
        std::optional<MacIntentError> error = m_intents.run(name);
        if (error)
            m_menus.setAlertMessage(error->text);
        return error;
    }

    // The application comes forward and the main window shows the sheet of
    // the request opened; a failure is the caller's to show.
    std::variant<QString, MacIntentError> createAIMix(const QString &prompt) override
    {
        auto answer = openMixRequest(m_services, prompt);
        if (std::holds_alternative<QString>(answer))
            activate();
        return answer;
    }

    void perform(const LaunchRequest &request)
    {
        switch (request.kind) {
        case LaunchRequest::Kind::activate:
            activate();
            break;
        case LaunchRequest::Kind::openURL:
            openURL(request.argument);
            break;
        case LaunchRequest::Kind::intent:
            if (request.prompt) {
                // A launch from the desktop has no one else to tell.
                const auto answer = createAIMix(*request.prompt);
                if (const auto *error = std::get_if<MacIntentError>(&answer)) {
                    m_menus.setAlertMessage(error->text);
                    activate();
                    QTextStream(stderr) << error->text << Qt::endl;
                } else {
                    QTextStream(stdout) << std::get<QString>(answer) << Qt::endl;
                }
            } else if (const auto error = runIntent(request.argument)) {
                QTextStream(stderr) << error->text << Qt::endl;
            }
            break;
        }
    }

private:
    // The mixes screen, the Hub's or one opened on a curation.
    MacAIMixesViewModel *makeMixes(std::optional<AIService::Curation> curation, QObject *parent)
    {
        return new MacAIMixesViewModel({m_services.ai(), m_services.intelligenceLibrary(), m_services.player(),
                                           m_artworkCache, m_aiGate, m_services.coverGenerator(), m_services.clock()},
            std::move(curation), parent);
    }

    // The Hub's cards over the one radio coordinator and the news feed, and
    // its pages over the container's services.
    MacHubViewModel::Services hubServices()
    {
        MacHubViewModel::Services hub;
        hub.library = &m_services.library();
        hub.player = &m_services.player();
        hub.defaults = &m_services.defaults();
        hub.clock = &m_services.clock();
        hub.radio = &m_services.radio();
        hub.news = &m_services.news();
        hub.pages.mixes = [this](QObject *parent) { return makeMixes(std::nullopt, parent); };
        if (StationCoverStore *covers = m_services.stationCovers()) {
            hub.pages.radio = [this, covers](QObject *parent) {
                return new MacAIRadioViewModel(
                    {m_services.radio(), m_services.player(), m_services.ai(), m_services.intelligenceLibrary(),
                        m_services.library(), *covers, m_artworkCache, m_aiGate},
                    parent);
            };
        }
        hub.pages.videos = [this](QObject *parent) {
            return new MacVideosViewModel({m_services.library(), m_services.videos(), m_services.online(), m_urlOpener,
                                              m_services.endpoints().videoWebHost()},
                parent);
        };
        hub.pages.news = [this](QObject *parent) {
            return new MacGroundedNewsViewModel({m_services.news(), m_services.online(), m_aiGate, m_urlOpener,
                                                    {m_services.headlineArtwork(), m_services.notes(),
                                                        m_services.library(), m_services.online(), m_artworkCache}},
                parent);
        };
        return hub;
    }

    void mainWindowMade(QQuickWindow &window)
    {
        MainWindowModel::Services services;
        services.library = &m_services.library();
        services.player = &m_services.player();
        services.playlistLibrary = &m_services.intelligenceLibrary();
        services.appleMusic = &m_services.appleMusic();
        services.receiver = &m_services.receiver();
        services.navigationRequests = &m_services.navigationRequests();
        services.defaults = &m_services.defaults();
        services.mixRequests = &m_services.mixRequests();
        services.makeMix = m_services.mixIntent().operation();
        services.makeMixesScreen
            = [this](AIService::Curation curation, QObject *parent) { return makeMixes(std::move(curation), parent); };
        services.news = &m_services.news();
        services.output = &m_services.audioOutput();
        services.scheduleLocalAnalysis = [services = QPointer<MacAppServices>(&m_services)] {
            if (services)
                services->scheduleLocalAnalysis();
        };
        services.openWindow = [this](const QString &id) { m_windows.open(id); };
        services.scanWatchedFoldersIfDue = [this](Date now, double minimumInterval) {
            return scanWatchedFolders(m_services.watchedFolders(), m_services.library(), now, minimumInterval);
        };
        // The album and track menus, and the confirmation of every removal.
        m_contextMenus = std::make_unique<ContextMenus>(m_services.library(), m_services.intelligenceLibrary(),
            m_services.player(), [this] { return accentColors(); });
        services.removal = &m_contextMenus->removal();
        // The album menu's and the album page's "Find Album Artwork…", over
        // the main window.
        m_artworkSearch = std::make_unique<ArtworkSearchSheetPresenter>(ArtworkSearchSheetPresenter::Services {
            {&m_services.library(), &m_services.artworkClient(), &m_artworkCache},
            [this] { return m_windows.window(kMainWindowID); }});
        m_artworkSearch->fill(m_contextMenus->actions());
        ContextMenuActions &later = m_contextMenus->actions();
        later.showTrackDetails = [](const MacTrack &track) { MacTrackDetailsWindowController::show(track); };
        later.openAlbumGrouping = [this](const QList<MacTrack> &tracks) {
            MacAlbumGroupingWindowController::show(tracks, m_services.library());
        };
        later.editLibraryInfo = [](const MacTrack &track) { MacTrackLibraryToolsWindowController::show(track); };
        later.newPlaylistWith = [this](const QList<MacTrack> &tracks) {
            if (m_mainWindowModel)
                m_mainWindowModel->startNewPlaylistWith(tracks);
        };
        // The details window offers the library-info window as the menus do.
        m_toolWindows.editLibraryInfo = later.editLibraryInfo;
        offerAppleMusicArtistLink(later, m_services.appleMusicArtistPages(), appleMusicArtistOpener());
        services.inspector = &m_services.playerWindowState();
        services.spotlight = &m_services.spotlight();
        // The window's dialogs show the model's file panels.
        m_mainWindowPanels = std::make_unique<MainWindowPanels>();
        services.panelPresenter = m_mainWindowPanels.get();
        m_toolWindows.panels = m_mainWindowPanels.get();
        // Lives as long as the window, which closing only hides; a request
        // waiting from before is carried out now.
        m_mainWindowModel = std::make_unique<MainWindowModel>(std::move(services));
        MainWindowModel &model = *m_mainWindowModel;
        // The window's views over the model; then its toolbar exists.
        m_mainWindowView = std::make_unique<MainWindowView>(
            model, &m_services.watchedFolders(), m_mainWindowPanels.get(), &m_artworkCache);
        m_mainWindowView->setMenus(m_contextMenus.get());
        m_mainWindowView->setSharingPickers(&m_sharingPickers);
        // The album inspector's companions over the container's services,
        // also the now-playing inspector's panes.
        const CompanionServices companions {&m_services.library(), &m_services.intelligenceLibrary(),
            &m_services.player(), &m_services.online(), &m_services.lyrics(), &m_services.sonic(), &m_services.ai(),
            &m_contextMenus->actions()};
        registerLyricsAndDetailsCompanions(m_albumCompanions, companions);
        registerLyricsAndDetailsPanes(m_services.playerInspectorPanes(), companions);
        // The About companion over the artist notes and the one radio
        // coordinator; the artist page over the notes.
        AboutCompanionServices about;
        about.library = &m_services.library();
        about.online = &m_services.online();
        about.defaults = &m_services.defaults();
        about.artworkCache = &m_artworkCache;
        about.notes = &m_services.notes();
        about.radio = &m_services.radio();
        about.navigation = &m_services.navigationRequests();
        about.menus = &m_contextMenus->services();
        registerAboutCompanion(m_albumCompanions, about);
        m_mainWindowView->setArtistPageServices({&m_services.online(), &m_services.defaults(), &m_services.notes(),
            &m_cropAnalyzer, &m_services.portraits()});
        // The Apple Music artist page the link leads to.
        m_mainWindowView->setArtistShortcutServices(
            {m_services.appleMusic().service(), &m_services.defaults(), &m_services.appleMusicArtistPages(),
                &m_services.portraits(), [player = &m_services.appleMusic()] { return player->refreshAccess(); }});
        m_mainWindowView->setAlbumCompanions(&m_albumCompanions);
        // The assistant's index follows the library while the window shows.
        m_siriScheduler
            = std::make_unique<SiriAudioIndexScheduler>(m_services.intelligenceLibrary(), m_siriIndex, m_siriClock);
        QObject::connect(&window, &QWindow::visibleChanged, m_siriScheduler.get(),
            [scheduler = m_siriScheduler.get()](bool visible) { scheduler->setVisible(visible); });
        m_siriScheduler->setVisible(window.isVisible());
        // A pass of the index over a large library frees tens of MiB; one that
        // found the library unchanged freed nothing worth a trim.
        QObject::connect(&m_siriIndex, &SiriAudioIndex::idle, m_siriScheduler.get(), [](bool wrote) {
            if (wrote)
                QThreadPool::globalInstance()->start(&releaseFreedMemory);
        });
        m_artworkChooser = std::make_unique<FilePanelArtworkChooser>(m_services.library(), *m_mainWindowPanels);
        m_mainWindowView->setArtworkChooser(m_artworkChooser.get());
        m_mainWindowView->setCoverGenerator(&m_playlistCovers);
        m_mainWindowView->setLibrarianServices(
            {m_services.ai(), m_services.intelligenceLibrary(), m_services.player(), m_aiGate});
        m_mainWindowView->setPlayerBar(&playerViewModel());
        m_mainWindowView->setHubServices(hubServices());
        // The Connections page and the send and receive sheets.
        m_phoneLink = std::make_unique<MainWindowPhoneLink>(model,
            MainWindowPhoneLink::Services {
                &m_services.transfer(), &m_services.remote(), &m_programLauncher, &m_artworkCache});
        m_mainWindowView->setPhoneLink(m_phoneLink.get());
        window.setProperty("view", QVariant::fromValue(m_mainWindowView.get()));
        // The settings window, made anew at each opening.
        MacSettingsServices settings = settingsServices(m_services, m_urlOpener);
        settings.libraryCards = libraryCardServices();
        m_settingsHost = std::make_unique<MacSettingsHost>(std::move(settings));
        window.setProperty("settingsHost", QVariant::fromValue(m_settingsHost.get()));
        m_fullscreenToolbar.attach(&window);
        const auto publish = [this, &window, &model] { m_menus.publish(&window, model.commandActions()); };
        publish();
        QObject::connect(&model, &MainWindowModel::commandActionsChanged, &model, publish);

        const auto phaseChanged = [this, &window, &model] {
            const MainWindowModel::ScenePhase phase
                = MainWindowModel::scenePhase(window.isVisible(), window.isActive(), window.windowStates());
            if (phase == m_mainWindowPhase)
                return;
            m_mainWindowPhase = phase;
            model.handleScenePhaseChange(phase);
        };
        // The model as the context: no call reaches it once it is gone.
        QObject::connect(&window, &QWindow::activeChanged, &model, phaseChanged);
        QObject::connect(&window, &QWindow::windowStateChanged, &model, phaseChanged);
        // The start-up work waits for the window's first frame: on a large
        // library it holds the main thread for a while.
        auto framePresented = std::make_shared<bool>(false);
        auto workWaitsForFrame = std::make_shared<bool>(false);
        const auto runStartupWork = [&model] {
            // Runs on by itself.
            QCoro::Task<> work = startupWorkThenReleaseMemory(model);
            Q_UNUSED(work);
        };
        auto firstFrame = std::make_shared<QMetaObject::Connection>();
        *firstFrame = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &model,
            [framePresented, workWaitsForFrame, runStartupWork, firstFrame] {
                QObject::disconnect(*firstFrame);
                *framePresented = true;
                if (std::exchange(*workWaitsForFrame, false))
                    runStartupWork();
            },
            Qt::QueuedConnection);
        const auto cameOnScreen = [&model, framePresented, workWaitsForFrame, runStartupWork] {
            // Runs on by itself.
            QCoro::Task<> startup = model.startupTask();
            Q_UNUSED(startup);
            if (*framePresented)
                runStartupWork();
            else
                *workWaitsForFrame = true;
        };
        QObject::connect(&window, &QWindow::visibleChanged, &model, [phaseChanged, cameOnScreen, &window] {
            phaseChanged();
            if (window.isVisible())
                cameOnScreen();
        });
        // The window may show itself as it is made.
        if (window.isVisible()) {
            phaseChanged();
            cameOnScreen();
        }
    }

    // The track details, library info and album grouping windows' services.
    void installToolWindows()
    {
        m_toolWindows.engine = &m_engine;
        m_toolWindows.library = &m_services.library();
        m_toolWindows.intelligenceLibrary = &m_services.intelligenceLibrary();
        m_toolWindows.online = &m_services.online();
        m_toolWindows.sonic = &m_services.sonic();
        m_toolWindows.ai = &m_services.ai();
        m_toolWindows.acoustID = &m_services.acoustID();
        m_toolWindows.artworkClient = &m_services.artworkClient();
        m_toolWindows.lyrics = &m_services.lyrics();
        m_toolWindows.appearance = [this] {
            ToolWindowAppearance appearance {m_theme.accent(), std::nullopt};
            const MacAppearance chosen = m_services.theme().appearance();
            if (chosen != MacAppearance::studio)
                appearance.dark = chosen == MacAppearance::dark;
            return appearance;
        };
        m_toolWindows.artworkKey
            = [this](const std::optional<ArtworkData> &artwork) { return m_toolArtworkKeys.key(artwork); };
        ToolWindowServices::install(&m_toolWindows);
    }

    // The artist link's: the request through the navigation queue, then
    // the main window.
    AppleMusicArtistOpener appleMusicArtistOpener()
    {
        return velmo::appleMusicArtistOpener(m_services.navigationRequests(), [this] { activate(); });
    }

    // The share cards' accent, in both appearances.
    AppearanceColor accentColors() const
    {
        const MacAccent accent = m_services.theme().accentChoice();
        return AppearanceColor {accentColor(accent, ColorScheme::light), accentColor(accent, ColorScheme::dark)};
    }

    // The player bar's, the now-playing window's and the mini player's.
    PlayerViewModel &playerViewModel()
    {
        if (!m_playerViewModel)
            m_playerViewModel = std::make_unique<PlayerViewModel>(
                PlayerViewModel::Services {&m_services.player(), &m_services.library(), &m_services.defaults(),
                    &m_artworkCache, m_contextMenus ? &m_contextMenus->removal() : nullptr,
                    [this](const QString &id) { m_windows.open(id); }});
        return *m_playerViewModel;
    }

    NowPlayingViewModel &nowPlayingViewModel()
    {
        if (!m_nowPlayingViewModel) {
            NowPlayingViewModel::Services services;
            services.playerModel = &playerViewModel();
            services.player = &m_services.player();
            services.library = &m_services.library();
            services.windowState = &m_services.playerWindowState();
            services.panes = &m_services.playerInspectorPanes();
            services.accent = [this] { return accentColors(); };
            services.sharingPickers = &m_sharingPickers;
            if (m_services.appleMusicArtistPages().available())
                m_nowPlayingMoreItems = std::make_unique<AppleMusicArtistMoreItems>(appleMusicArtistOpener());
            // The animation items come first, the artist link after them.
            m_artworkMotionMenu = std::make_unique<ArtworkMotionMenu>(
                m_services.artworkMotionStore(), m_services.artworkMotionPreparation(), &m_theme);
            m_artworkMotionMoreItems = std::make_unique<ArtworkMotionMoreItems>(*m_artworkMotionMenu);
            m_combinedMoreItems = std::make_unique<CombinedMoreItems>(
                QList<MacNowPlayingMoreItems *> {m_artworkMotionMoreItems.get(), m_nowPlayingMoreItems.get()});
            services.moreItems = m_combinedMoreItems.get();
            services.makeArtworkMotionEditor = [this](const QByteArray &artwork, QObject *parent) -> QObject * {
                return new ArtworkMotionPromptEditor(
                    m_services.artworkMotionStore(), m_services.artworkMotionPreparation(), artwork, parent);
            };
            services.artworkMotionEditorSheet
                = QUrl(QStringLiteral("qrc:/qt/qml/Velmo/ArtworkMotion/ArtworkMotionPromptSheet.qml"));
            m_nowPlayingViewModel = std::make_unique<NowPlayingViewModel>(std::move(services));
            m_nowPlayingViewModel->setShareComposer(
                QUrl(QStringLiteral("qrc:/qt/qml/Velmo/PlayerViews/NowPlayingShareComposer.qml")));
        }
        return *m_nowPlayingViewModel;
    }

    // The mini-player window's and the tray panel's.
    MiniPlayerViewModel &miniPlayerViewModel()
    {
        if (!m_miniPlayerViewModel) {
            MiniPlayerViewModel::Services services;
            services.playerModel = &playerViewModel();
            services.player = &m_services.player();
            services.library = &m_services.library();
            services.defaults = &m_services.defaults();
            services.windowState = &m_services.playerWindowState();
            services.openWindow = [this](const QString &id) { m_windows.open(id); };
            services.dismissWindow = [this](const QString &id) { m_windows.close(id); };
            m_miniPlayerViewModel = std::make_unique<MiniPlayerViewModel>(std::move(services));
        }
        return *m_miniPlayerViewModel;
    }

    MacLibraryCardServices libraryCardServices()
    {
        MacLibraryCardServices cards;
        cards.library = &m_services.library();
        cards.watched = &m_services.watchedFolders();
        cards.online = &m_services.online();
        cards.autoEnrich = &m_services.autoEnrich();
        cards.panels = m_mainWindowPanels.get();
        cards.safetyQueue = &m_librarySafety;
        cards.startArtworkSearchAfterOptIn = [this] { m_services.startArtworkSearchAfterOptIn(); };
        cards.findMissingAlbumArtwork = [this] {
            // Runs on by itself, reporting in the library.
            QCoro::Task<> search = m_services.findMissingAlbumArtwork(m_services.library());
            Q_UNUSED(search);
        };
        cards.diagnosticsReport = [this] { return diagnosticsReport(m_services); };
        return cards;
    }

    QGuiApplication &m_app;
    MacAppServices &m_services;
    SiriAudioIndex &m_siriIndex;
    SystemPlayerClock m_siriClock;
    std::unique_ptr<SiriAudioIndexScheduler> m_siriScheduler;
    Theme m_theme;
    // Outlives the engine, whose cover provider reads it.
    MacArtworkImageCache m_artworkCache;
    // The animated artworks' bytes and services; they outlive the engine.
    ArtworkCacheMotionBytes m_motionBytes {m_artworkCache};
    ArtworkMotionViewServices m_motionViews;
    // The subjects of the artist page's backdrops.
    MacArtistCropAnalyzer m_cropAnalyzer;
    // The playlist page's generated covers; outlives the engine, whose page
    // header shows its dialog.
    GeneratedPlaylistCoverGenerator m_playlistCovers {m_services.coverGenerator(), m_services.clock()};
    QQmlEngine m_engine;
    MacWindowRegistry m_windows;
    ArtworkKeys m_toolArtworkKeys {m_artworkCache};
    ToolWindowServices m_toolWindows;
    MacMenuCommands m_menus;
    MacIntents m_intents;
    MacFullscreenToolbarController m_fullscreenToolbar;
    std::unique_ptr<MacStatusItem> m_statusItem;
    std::unique_ptr<ContextMenus> m_contextMenus;
    // The gate of the AI screens the main window shows; before the model and
    // the view, whose screens show it.
    MacAIGateModel m_aiGate {m_services.defaults(), m_services.aiConfig(), m_services.navigationRequests()};
    // The now-playing window's artist link.
    std::unique_ptr<AppleMusicArtistMoreItems> m_nowPlayingMoreItems;
    std::unique_ptr<ArtworkMotionMenu> m_artworkMotionMenu;
    std::unique_ptr<ArtworkMotionMoreItems> m_artworkMotionMoreItems;
    std::unique_ptr<CombinedMoreItems> m_combinedMoreItems;
    // The artwork search sheet over the main window.
    std::unique_ptr<ArtworkSearchSheetPresenter> m_artworkSearch;
    // The one sharing picker of every share sheet.
    SharingPickerSlot m_sharingPickers;
    // The album inspector's companions, registered by the subsystems that
    // bring them before the main window shows an album.
    MacAlbumCompanionRegistry m_albumCompanions;
    std::unique_ptr<MainWindowPanels> m_mainWindowPanels;
    std::unique_ptr<FilePanelArtworkChooser> m_artworkChooser;
    std::unique_ptr<MainWindowModel> m_mainWindowModel;
    std::unique_ptr<PlayerViewModel> m_playerViewModel;
    std::unique_ptr<NowPlayingViewModel> m_nowPlayingViewModel;
    std::unique_ptr<MiniPlayerViewModel> m_miniPlayerViewModel;
    ProcessProgramLauncher m_programLauncher;
    // Before the view, which shows it, so that it outlives the view.
    std::unique_ptr<MainWindowPhoneLink> m_phoneLink;
    std::unique_ptr<MainWindowView> m_mainWindowView;
    DesktopUrlOpener m_urlOpener;
    // Every settings window's backups, restores and diagnostics, in turn.
    LibrarySafetyQueue m_librarySafety;
    std::unique_ptr<MacSettingsHost> m_settingsHost;
    MainWindowModel::ScenePhase m_mainWindowPhase = MainWindowModel::ScenePhase::background;
    std::unique_ptr<DesktopSearchProvider> m_searchProvider;
};

void LaunchInbox::deliverTo(AppRoot &root)
{
    m_root = &root;
    for (const LaunchRequest &request : std::exchange(m_waiting, {}))
        root.perform(request);
}

std::optional<MacIntentError> LaunchInbox::runIntent(const QString &name)
{
    if (m_root)
        return m_root->runIntent(name);
    // Before the window: its failure is shown there.
    m_waiting.append({LaunchRequest::Kind::intent, name});
    return std::nullopt;
}

std::variant<QString, MacIntentError> LaunchInbox::createAIMix(const QString &prompt)
{
    if (m_root)
        return m_root->createAIMix(prompt);
    // Before the window: the request opens now, the window shows it later.
    auto answer = openMixRequest(MacAppServices::shared(), prompt);
    if (std::holds_alternative<QString>(answer))
        m_waiting.append({LaunchRequest::Kind::activate, {}, std::nullopt});
    return answer;
}

void LaunchInbox::receive(const LaunchRequest &request)
{
    if (m_root)
        m_root->perform(request);
    else
        m_waiting.append(request);
}

// Takes the application's name on the session bus with `object` answering
// there: the bus when this is the first instance, none without a bus (each
// launch then runs alone); `first` is false when another instance owns it.
std::optional<QDBusConnection> claimBusName(MacAppBus &object, bool &first)
{
    first = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    // The object first, so that a launch that finds the name finds it too.
    object.registerOn(bus);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply
        = bus.interface()->registerService(QString::fromLatin1(kAppBusName), QDBusConnectionInterface::DontQueueService,
            QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        first = false;
    return bus;
}

} // namespace

void configureApplicationIdentity()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString::fromLatin1(AppPaths::kBundleIdentifier));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMO_VERSION));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Velmo"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(AppPaths::kBundleIdentifier));
}

int runApplication(QGuiApplication &app)
{
    QTextStream errors(stderr);
    const auto parsed = parseLaunchArguments(app.arguments().mid(1));
    if (const auto *problem = std::get_if<QString>(&parsed)) {
        errors << *problem << Qt::endl;
        return 2;
    }
    // The desktop's "Create AI Mix" brings no prompt: it is asked for here.
    const LaunchRequest &given = std::get<LaunchRequest>(parsed);
    const LaunchRequest request = completeLaunchRequest(given, &MixPromptDialog::ask);
    const bool asked = request.prompt && !given.prompt;
    bool first = true;
    LaunchInbox inbox;
    // The assistant's calls are served as soon as the services exist, main
    // window or not; the bus delivers none before the event loop runs.
    // The assistant's entity index lives as long as the process.
    SiriAudioIndex siriIndex(std::make_unique<JsonEntityIndexBackend>());
    auto object = std::make_unique<MacAppBus>(inbox, [&siriIndex] {
        MacAppServices &services = MacAppServices::shared();
        MacNavigationRequests *requests = &services.navigationRequests();
        return SiriServices {&services.intelligenceLibrary(), &services.player(),
            [requests] { requests->post(MacNavigationDestination::Kind::nowPlaying); }, &siriIndex};
    });
    const std::optional<QDBusConnection> bus = claimBusName(*object, first);
    if (!first) {
        object.reset();
        QTextStream output(stdout);
        if (!asked)
            return forwardLaunchRequest(*bus, request, output, errors);
        // Asked in a dialog: its failure is told the same way.
        QString failure;
        QTextStream failures(&failure);
        const int status = forwardLaunchRequest(*bus, request, output, failures);
        if (status != 0) {
            errors << failure;
            MixPromptDialog::tell(failure.trimmed());
        }
        return status;
    }

    quitOnTerminationSignals();
    int status = 0;
    {
        MacAppServices &services = MacAppServices::shared();
        // The Apple Music artist page the artist link leads to, handed in
        // before the windows read it.
        services.setAppleMusicArtistPages(
            std::make_unique<MacAppleMusicArtistPages>(services.appleMusic(), &services.portraits()));
        AppRoot root(app, services, siriIndex);
        status = root.run(request, inbox);
    }
    object.reset();
    // The services end before the application object, the views before them.
    MacAppServices::releaseShared();
    return status;
}

} // namespace velmo
