/*
 * Constructs and destroys the main window's model and maps the window's flags to a scene phase.
 * The constructor first fills in the optional services that were not given, then takes a snapshot
 * of the library and hands the costly work on it to the thread pool. Only after that does it
 * connect the services' signals to the change handlers, and it ends with the requests already
 * waiting. This order matters: the handlers use the services and compare with the snapshot.
 */
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_model_parts.h"

#include "platform/audio/audio_output.h"
#include "platform/file_panel_presenter.h"
#include "platform/text_folding.h"
#include "platform/user_defaults.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/integration/mac_spotlight_indexer.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_file_operations.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mac_player_inspector.h"

#include <QtConcurrent/QtConcurrentRun>

namespace velmo {

using namespace main_window;

MainWindowModel::ScenePhase MainWindowModel::scenePhase(bool visible, bool active, Qt::WindowStates states)
{
    // Tested before `active`, so a minimised window is in the background even when it is reported
    // as visible and active.
    if (!visible || states.testFlag(Qt::WindowMinimized))
        return ScenePhase::background;
    return active ? ScenePhase::active : ScenePhase::inactive;
}

MainWindowModel::MainWindowModel(Services services, QObject *parent) : QObject(parent), m_services(std::move(services))
{
    // Q_ASSERT vanishes from builds with QT_NO_DEBUG, so the caller has to supply all seven; the
    // code below dereferences them unchecked.
    Q_ASSERT(m_services.library && m_services.player && m_services.playlistLibrary && m_services.appleMusic
        && m_services.receiver && m_services.navigationRequests && m_services.defaults);
    // Without an account library a first look shows what works: the catalogue.
    if (!m_services.appleMusic->hasAccount())
        m_appleMusicSource = MacAppleMusicSource::catalog;
    // The presenter has to exist before the operations, which keep a reference to it. It is also
    // declared before them in the class, so it is destroyed after them.
    if (!m_services.filePanels) {
        if (!m_services.panelPresenter) {
            m_ownPanelPresenter = std::make_unique<FilePanelPresenter>();
            m_services.panelPresenter = m_ownPanelPresenter.get();
        }
        m_ownFilePanels = std::make_unique<MainWindowFileOperations>(*m_services.library, *m_services.playlistLibrary,
            *m_services.panelPresenter, [this](const Playlist &playlist) {
                // The section's change handler runs inside this call, so it is done before the
                // playlist's page is set.
                setSection(MacLibrarySection::playlists);
                setBrowseDestination(MacBrowseDestination::playlist(playlist.id));
            });
        m_services.filePanels = m_ownFilePanels.get();
    }
    if (!m_services.spotlight) {
        m_ownSpotlight = std::make_unique<MacSpotlightIndexer>();
        m_services.spotlight = m_ownSpotlight.get();
    }
    if (!m_services.removal) {
        m_ownRemoval = std::make_unique<RemovalConfirmation>();
        m_services.removal = m_ownRemoval.get();
    }
    if (!m_services.inspector) {
        m_ownInspector = std::make_unique<MacPlayerInspector>();
        m_services.inspector = m_ownInspector.get();
    }

    MacLibrary &library = *m_services.library;
    // The arguments are evaluated here, on the main thread, and stored with the task; the lists
    // are implicitly shared, so this copies no tracks. The revision goes along to tell which state
    // of the library the caches belong to.
    m_preparedDerived = QtConcurrent::run(&Derived::make, library.tracksRevision(), library.tracks(), library.albums(),
        nullptr, Text::currentLocaleName());
    // The lambda captures nothing and works on its own list copies, so it never touches the model
    // from the pool thread. The library digest builds on the track digest, which is therefore
    // computed once.
    m_baselineSignatures = QtConcurrent::run(
        [](const QList<MacTrack> &tracks, const QList<Playlist> &playlists) {
            Signatures made;
            made.tracks = trackSignatureDigestOf(tracks);
            made.library = librarySignatureDigestOf(made.tracks, playlistSignaturesOf(playlists));
            return made;
        },
        library.tracks(), m_services.playlistLibrary->playlists());
    m_libraryWasEmpty = library.tracks().isEmpty();
    m_wasPlaying = m_services.player->isPlaying();

    connect(&library, &MacLibrary::tracksChanged, this, &MainWindowModel::libraryTracksDidChange);
    connect(&library, &MacLibrary::favoriteIDsChanged, this, &MainWindowModel::favoritesDidChange);
    connect(&library, &MacLibrary::isImportingChanged, this, &MainWindowModel::contentChanged);
    // The playlists change with the tracks (above), the favourites (the
    // Favorites list) and the stored playlists.
    connect(
        m_services.playlistLibrary, &MusicLibrary::userPlaylistsChanged, this, &MainWindowModel::playlistsDidChange);
    connect(m_services.player, &DesktopPlayer::isPlayingChanged, this, &MainWindowModel::playbackStateDidChange);
    connect(m_services.appleMusic, &MacAppleMusicPlayer::accessChanged, this,
        [this] { appleMusicAccessDidChange(m_services.appleMusic->access()); });
    connect(m_services.receiver, &MacTransferReceiver::isRunningChanged, this, &MainWindowModel::contentChanged);
    if (m_services.output)
        connect(m_services.output, &AudioOutput::configurationChanged, this, &MainWindowModel::contentChanged);
    // The signal reports any key; only the two settings exposed as properties are announced,
    // others are ignored.
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kStartupDestinationKey)
            Q_EMIT startupDestinationChanged();
        else if (key == kShelfArtworkScaleKey)
            Q_EMIT shelfArtworkScaleChanged();
    });
    MacNavigationRequests &requests = *m_services.navigationRequests;
    connect(&requests, &MacNavigationRequests::pendingChanged, this, [this] {
        // `pending()` may be empty, so a change that leaves no request does nothing.
        if (const auto &pending = m_services.navigationRequests->pending())
            handleNavigationRequest(*pending);
    });

    // Without a center the presentation stays null, and `mixRequestPresentation()` returns null.
    if (m_services.mixRequests) {
        m_mixRequestPresentation = std::make_unique<MixIntentPresentation>(*m_services.mixRequests, m_services.makeMix);
        connect(m_services.mixRequests, &MixIntentRequestCenter::requestChanged, this,
            &MainWindowModel::mixRequestDidChange);
        connect(m_services.mixRequests, &MixIntentRequestCenter::resultChanged, this,
            &MainWindowModel::updateMixResultScreen);
    }

    // Run once at first: a request or a mix waiting from before the window.
    mixRequestDidChange();
    if (const auto &pending = requests.pending())
        handleNavigationRequest(*pending);
}

// Defined here because the header only forward-declares several types held by unique_ptr, and
// deleting them needs the complete types included above.
MainWindowModel::~MainWindowModel() = default;

} // namespace velmo
