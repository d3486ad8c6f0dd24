/*
 * Mirrors the player's state into groups of display values for QML and passes the user's actions
 * back to the player. Each player signal leads to one refresh method, which rebuilds its whole
 * group from the player and hands it to update(), where it is compared, stored and announced. The
 * action methods change no displayed value themselves: what is shown changes once the player
 * signals. The artwork cache, defaults, removal and window services are optional, and the code
 * checks for each before using it.
 */
#include "velmo/playerviews/player_view_model.h"

#include "platform/user_defaults.h"
#include "velmo/browse/removal_confirmation.h"
#include "velmo/navigation/window_ids.h"
#include "velmo/playback/desktop_player.h"

namespace velmo {

namespace {

// Sets `field` and announces it, unless the value is the same.
template<typename T, typename Signal> void update(PlayerViewModel *model, T &field, T value, Signal signal)
{
    if (field == value)
        return;
    // The field is stored before the signal goes out, so a handler that reads the property gets
    // the new value.
    field = std::move(value);
    Q_EMIT(model->*signal)();
}

} // namespace

// Members are initialised in the order the header declares them. m_services must come first
// because the others read from it, and m_artworkKeys must precede m_queue, which is given its
// pointer.
PlayerViewModel::PlayerViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_player(*m_services.player),
      m_artworkKeys(m_services.artworkCache ? std::make_unique<ArtworkKeys>(*m_services.artworkCache) : nullptr),
      m_queue(*m_services.player, *m_services.library, m_services.removal, m_artworkKeys.get(), this)
{
    Q_ASSERT(m_services.player && m_services.library);
    DesktopPlayer &player = m_player;
    for (auto signal : {&DesktopPlayer::currentTrackChanged, &DesktopPlayer::errorMessageChanged,
             &DesktopPlayer::isPreparingCloudTrackChanged})
        connect(&player, signal, this, &PlayerViewModel::refreshTrack);
    for (auto signal :
        {&DesktopPlayer::isPlayingChanged, &DesktopPlayer::shuffleEnabledChanged, &DesktopPlayer::repeatModeChanged})
        connect(&player, signal, this, &PlayerViewModel::refreshTransport);
    connect(&player, &DesktopPlayer::elapsedChanged, this, &PlayerViewModel::refreshProgress);
    connect(&player, &DesktopPlayer::durationChanged, this, &PlayerViewModel::refreshProgress);
    connect(&player, &DesktopPlayer::volumeChanged, this, &PlayerViewModel::refreshVolume);
    if (m_services.defaults) {
        connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
            // The signal reports every changed key, so the others are filtered out here.
            if (key == kEqVisualizerKey)
                refreshEqVisualizer();
        });
    }
    // The connections only report later changes, so each group is filled once from the player's
    // present state.
    refreshTrack();
    refreshTransport();
    refreshProgress();
    refreshVolume();
    refreshEqVisualizer();
}

// Members are destroyed in reverse order, so m_queue goes before the m_artworkKeys it was given.
PlayerViewModel::~PlayerViewModel() = default;

QString PlayerViewModel::statusTone() const
{
    switch (m_track.status.tone) {
    case PlayerViewRules::Tone::accent:
        return QStringLiteral("accent");
    case PlayerViewRules::Tone::error:
        return QStringLiteral("error");
    case PlayerViewRules::Tone::secondary:
        break;
    }
    return QStringLiteral("secondary");
}

void PlayerViewModel::toggleShuffle()
{
    m_player.toggleShuffle();
}

void PlayerViewModel::previous()
{
    m_player.previous();
}

void PlayerViewModel::togglePlayPause()
{
    m_player.togglePlayPause();
}

void PlayerViewModel::next()
{
    m_player.next();
}

void PlayerViewModel::cycleRepeatMode()
{
    m_player.cycleRepeatMode();
}

void PlayerViewModel::seek(double seconds)
{
    m_player.seek(seconds);
}

void PlayerViewModel::setVolume(double volume)
{
    m_player.setVolume(volume);
}

void PlayerViewModel::showNowPlaying()
{
    openWindow(kNowPlayingWindowID);
}

void PlayerViewModel::showMiniPlayer()
{
    openWindow(kMiniPlayerWindowID);
}

bool PlayerViewModel::openTrackMenu()
{
    // Keeps a copy, so the removal still applies to the track the menu was opened for if playback
    // moves on while it is open.
    m_menuTrack = m_player.currentTrack();
    return m_menuTrack.has_value();
}

void PlayerViewModel::removeMenuTrackFromLibrary()
{
    // Does nothing if the menu was opened without a track or there is no removal service.
    if (m_menuTrack && m_services.removal)
        m_services.removal->confirmRemoveTrackFromLibrary(*m_menuTrack, *m_services.library, m_player);
}

void PlayerViewModel::refreshTrack()
{
    // Without a current track this stays at its defaults, which clears the title, artwork and
    // status in one change.
    Track track;
    if (const std::optional<MacTrack> &current = m_player.currentTrack()) {
        const VelmoTransferContract::TrackDescriptor shown = current->effectiveDescriptor();
        track.hasTrack = true;
        track.title = shown.title;
        track.album = shown.album;
        track.artworkKey = m_artworkKeys ? m_artworkKeys->key(current->artworkData) : QString();
        track.artworkSeed = current->artworkSeed();
        track.status = PlayerViewRules::statusLine(m_player.isPreparingCloudTrack(), m_player.errorMessage(), *current);
    }
    update(this, m_track, std::move(track), &PlayerViewModel::trackChanged);
}

void PlayerViewModel::refreshTransport()
{
    update(this, m_transport,
        Transport {m_player.isPlaying(), PlayerViewRules::playPauseLook(m_player.isPlaying()),
            PlayerViewRules::shuffleLook(m_player.shuffleEnabled()),
            PlayerViewRules::repeatLook(m_player.repeatMode())},
        &PlayerViewModel::transportChanged);
}

void PlayerViewModel::refreshProgress()
{
    // Elapsed and duration changes both land here, since the remaining time depends on the two.
    const double elapsed = m_player.elapsed();
    const double duration = m_player.duration();
    update(this, m_progress, Progress {elapsed, PlayerViewRules::progressMaximum(duration)},
        &PlayerViewModel::progressChanged);
    // The texts are a group of their own because they change less often than the slider. With a
    // duration of 200 s, going from 61.2 to 61.7 s moves the slider, but the texts stay at 1:01
    // and -2:18, so timesChanged is not emitted.
    update(this, m_times, Times {formatPlaybackTime(elapsed), PlayerViewRules::remainingTimeText(elapsed, duration)},
        &PlayerViewModel::timesChanged);
}

void PlayerViewModel::refreshVolume()
{
    const double volume = m_player.volume();
    update(this, m_volume, Volume {volume, PlayerViewRules::volumeSymbol(volume)}, &PlayerViewModel::volumeChanged);
}

void PlayerViewModel::refreshEqVisualizer()
{
    // Counts as on when there are no defaults or the key holds no value.
    const bool enabled = m_services.defaults ? m_services.defaults->boolValue(kEqVisualizerKey).value_or(true) : true;
    update(this, m_eqVisualizerEnabled, enabled, &PlayerViewModel::eqVisualizerEnabledChanged);
}

void PlayerViewModel::openWindow(const QString &id)
{
    // Calling an empty std::function would throw.
    if (m_services.openWindow)
        m_services.openWindow(id);
}

} // namespace velmo
