/*
 * Mirrors the player's current track and one stored setting for QML, and passes window requests on
 * to callbacks. Track and setting are each cached in a member. A signal from the player or the
 * store leads to a refresh method, which compares with the cached value and announces a
 * difference. Defaults, window state and the window callbacks may be absent, and each use checks
 * for that.
 */
#include "velmo/playerviews/mini_player_view_model.h"

#include "platform/user_defaults.h"
#include "velmo/library/mac_library.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mac_player_window_state.h"

namespace velmo {

MiniPlayerViewModel::MiniPlayerViewModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_player(*m_services.player), m_library(*m_services.library)
{
    Q_ASSERT(m_services.playerModel && m_services.player && m_services.library);
    connect(&m_player, &DesktopPlayer::currentTrackChanged, this, &MiniPlayerViewModel::refreshTrack);
    connect(&m_favorite, &CurrentTrackFavorite::changed, this, &MiniPlayerViewModel::favoriteChanged);
    if (m_services.defaults) {
        // The store reports changes of other keys as well, so they are filtered out here.
        connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
            if (key == kFloatsAboveWindowsKey)
                refreshFloats();
        });
    }
    // The connections report only later changes, so the starting values are read once here.
    refreshTrack();
    refreshFloats();
}

MiniPlayerViewModel::~MiniPlayerViewModel() = default;

QString MiniPlayerViewModel::artist() const
{
    return m_track ? m_track->effectiveDescriptor().artist : QString();
}

void MiniPlayerViewModel::setFloatsAboveWindows(bool floats)
{
    // m_floatsAboveWindows is not written here; it changes in refreshFloats once the store reports
    // the new value.
    if (!m_services.defaults || floats == m_floatsAboveWindows)
        return;
    // The store announces it, to this host and every other one.
    m_services.defaults->set(kFloatsAboveWindowsKey, floats);
}

void MiniPlayerViewModel::openNowPlaying()
{
    openWindow(kNowPlayingWindowID);
}

void MiniPlayerViewModel::closeMiniPlayer()
{
    if (m_services.dismissWindow)
        m_services.dismissWindow(kMiniPlayerWindowID);
}

void MiniPlayerViewModel::showUpNext()
{
    // The pane is chosen before the window opens, so that it comes up on the queue.
    if (m_services.windowState)
        m_services.windowState->showQueue();
    openWindow(kNowPlayingWindowID);
}

void MiniPlayerViewModel::refreshTrack()
{
    std::optional<MacTrack> track = m_player.currentTrack();
    if (track == m_track)
        return;
    // artist() and hasTrack() read m_track, so the old answers are taken before it is replaced.
    // Going from one track to another by the same artist sends no trackChanged.
    const QString artistBefore = artist();
    const bool hadTrack = hasTrack();
    m_track = std::move(track);
    if (hadTrack != hasTrack() || artistBefore != artist())
        Q_EMIT trackChanged();
    // m_favorite was built on m_track and refreshes after the assignment, even when trackChanged
    // was not sent.
    m_favorite.refresh();
}

void MiniPlayerViewModel::refreshFloats()
{
    // No store, or no stored value, counts as false.
    const bool floats = m_services.defaults && m_services.defaults->boolValue(kFloatsAboveWindowsKey).value_or(false);
    if (floats == m_floatsAboveWindows)
        return;
    m_floatsAboveWindows = floats;
    Q_EMIT floatsAboveWindowsChanged();
}

void MiniPlayerViewModel::openWindow(const QString &id)
{
    if (m_services.openWindow)
        m_services.openWindow(id);
}

} // namespace velmo
