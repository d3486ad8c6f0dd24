/*
 * Drives the service's system player and keeps a mirror of it for the interface: queue, current
 * song, elapsed time and modes, with a signal for each change. Commands go to the system player
 * first, then the mirror is set directly or read back by refreshPlaybackState, which the monitor
 * calls as well. That refresh also decides when a listen is logged. Coroutines hold a QPointer to
 * the player and end quietly if it was destroyed while they waited. Without a service the playback
 * commands return early, except stop, which still clears the mirror.
 */
#include "velmo/applemusic/mac_apple_music_player.h"

#include "platform/user_defaults.h"
#include "velmo/applemusic/apple_music_listen_log.h"
#include "velmo/playback/desktop_player.h"

#include <algorithm>
#include <cmath>

namespace velmo {

MacAppleMusicPlayer::MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service, QObject *parent)
    : MacAppleMusicPlayer(std::move(service), Options(), parent)
{ }

MacAppleMusicPlayer::MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service, Options options, QObject *parent)
    : QObject(parent),
      m_service(std::move(service)),
      m_defaults(options.defaults),
      m_localPlayer(options.localPlayer),
      m_clock(options.clock ? std::move(options.clock) : std::make_shared<SystemPlayerClock>())
{
    // A stored value that is not a Bool counts as true too.
    if (m_defaults)
        m_contributesToAppleMusicHistory = m_defaults->boolValue(kAffectsListeningHistoryKey).value_or(true);
    if (m_service) {
        // The callback holds a bare `this`, so the schedule kept in m_monitor must not outlive the
        // player.
        m_monitor = m_clock->schedule(
            0, [this] { refreshPlaybackState(); }, kMonitorInterval);
    }
}

MacAppleMusicPlayer::~MacAppleMusicPlayer()
{
    // Signals the token that a subscription request still under way was given.
    m_closing.cancel();
}

// The shared setter behind most of the mirror. The value is stored before the signal goes out, so
// a slot that calls the getter reads the new one. An equal value sends nothing, which keeps the
// regular refresh quiet. NaN never equals itself and would signal each time, so callers must keep
// it out of m_elapsed.
template<typename T> void MacAppleMusicPlayer::assign(T &member, T value, void (MacAppleMusicPlayer::*changed)())
{
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT(this->*changed)();
}

// Unlike assign this signals on each call, even when the section was already in the set or already
// gone, so a listener can't take the signal as proof of a change.
void MacAppleMusicPlayer::alterSet(
    QSet<Section> &set, Section section, bool insert, void (MacAppleMusicPlayer::*changed)())
{
    if (insert)
        set.insert(section);
    else
        set.remove(section);
    Q_EMIT(this->*changed)();
}

void MacAppleMusicPlayer::setMessage(std::optional<QString> message)
{
    assign(m_message, std::move(message), &MacAppleMusicPlayer::messageChanged);
}

void MacAppleMusicPlayer::setWorking(bool working)
{
    assign(m_isWorking, working, &MacAppleMusicPlayer::isWorkingChanged);
}

void MacAppleMusicPlayer::setLibrarySongs(QList<AppleMusic::Song> songs)
{
    assign(m_librarySongs, std::move(songs), &MacAppleMusicPlayer::librarySongsChanged);
}

void MacAppleMusicPlayer::setLibraryAlbums(QList<AppleMusic::Album> albums)
{
    assign(m_libraryAlbums, std::move(albums), &MacAppleMusicPlayer::libraryAlbumsChanged);
}

void MacAppleMusicPlayer::setLibraryArtists(QList<AppleMusic::Artist> artists)
{
    assign(m_libraryArtists, std::move(artists), &MacAppleMusicPlayer::libraryArtistsChanged);
}

void MacAppleMusicPlayer::setLibraryPlaylists(QList<AppleMusic::Playlist> playlists)
{
    assign(m_libraryPlaylists, std::move(playlists), &MacAppleMusicPlayer::libraryPlaylistsChanged);
}

void MacAppleMusicPlayer::setCatalogSongs(QList<AppleMusic::Song> songs)
{
    assign(m_catalogSongs, std::move(songs), &MacAppleMusicPlayer::catalogSongsChanged);
}

void MacAppleMusicPlayer::setCatalogAlbums(QList<AppleMusic::Album> albums)
{
    assign(m_catalogAlbums, std::move(albums), &MacAppleMusicPlayer::catalogAlbumsChanged);
}

void MacAppleMusicPlayer::setCatalogArtists(QList<AppleMusic::Artist> artists)
{
    assign(m_catalogArtists, std::move(artists), &MacAppleMusicPlayer::catalogArtistsChanged);
}

void MacAppleMusicPlayer::setCatalogPlaylists(QList<AppleMusic::Playlist> playlists)
{
    assign(m_catalogPlaylists, std::move(playlists), &MacAppleMusicPlayer::catalogPlaylistsChanged);
}

void MacAppleMusicPlayer::insertLoadedSection(Section section)
{
    alterSet(m_loadedSections, section, true, &MacAppleMusicPlayer::loadedSectionsChanged);
}

void MacAppleMusicPlayer::removeLoadedSection(Section section)
{
    alterSet(m_loadedSections, section, false, &MacAppleMusicPlayer::loadedSectionsChanged);
}

void MacAppleMusicPlayer::setLibraryOffset(Section section, int offset)
{
    // The change is made on a copy, because assign needs the old and the new table to compare.
    // Setting the offset a section already has sends no signal.
    QHash<Section, int> offsets = m_libraryOffsets;
    offsets.insert(section, offset);
    assign(m_libraryOffsets, std::move(offsets), &MacAppleMusicPlayer::libraryOffsetsChanged);
}

void MacAppleMusicPlayer::removeLibraryOffset(Section section)
{
    QHash<Section, int> offsets = m_libraryOffsets;
    // Removing a section without an offset leaves the copy equal to the member, so no signal goes
    // out.
    offsets.remove(section);
    assign(m_libraryOffsets, std::move(offsets), &MacAppleMusicPlayer::libraryOffsetsChanged);
}

void MacAppleMusicPlayer::insertSectionWithMore(Section section)
{
    alterSet(m_sectionsWithMore, section, true, &MacAppleMusicPlayer::sectionsWithMoreChanged);
}

void MacAppleMusicPlayer::removeSectionWithMore(Section section)
{
    alterSet(m_sectionsWithMore, section, false, &MacAppleMusicPlayer::sectionsWithMoreChanged);
}

void MacAppleMusicPlayer::insertLoadingMoreSection(Section section)
{
    alterSet(m_loadingMoreSections, section, true, &MacAppleMusicPlayer::loadingMoreSectionsChanged);
}

void MacAppleMusicPlayer::removeLoadingMoreSection(Section section)
{
    alterSet(m_loadingMoreSections, section, false, &MacAppleMusicPlayer::loadingMoreSectionsChanged);
}

QString MacAppleMusicPlayer::nowPlayingSubtitle() const
{
    return m_currentSong ? m_currentSong->artistName : QStringLiteral("Choose something to play");
}

std::optional<AppleMusic::Artwork> MacAppleMusicPlayer::nowPlayingArtwork() const
{
    // The song's own artwork wins; the one given with the queue stands in for songs without any,
    // and may itself be absent.
    if (m_currentSong && m_currentSong->artwork)
        return m_currentSong->artwork;
    return m_queueArtwork;
}

QString MacAppleMusicPlayer::audioVariantLabel() const
{
    if (!m_activeAudioVariant)
        return QStringLiteral("No active stream");
    // There is no default case, so a compiler can warn when a variant is added; a value that
    // matches no case ends at the general label below.
    switch (*m_activeAudioVariant) {
    case AppleMusic::AudioVariant::dolbyAtmos:
        return QStringLiteral("Dolby Atmos");
    case AppleMusic::AudioVariant::dolbyAudio:
        return QStringLiteral("Dolby Audio");
    case AppleMusic::AudioVariant::lossless:
        return QStringLiteral("Lossless");
    case AppleMusic::AudioVariant::highResolutionLossless:
        return QStringLiteral("Hi-Res Lossless");
    case AppleMusic::AudioVariant::lossyStereo:
        return QStringLiteral("High Quality");
    case AppleMusic::AudioVariant::spatialAudio:
        return QStringLiteral("Spatial Audio");
    }
    return QStringLiteral("Apple Music");
}

QCoro::Task<> MacAppleMusicPlayer::refreshAccess()
{
    if (!m_service)
        co_return;
    // Permission comes first: without it the subscription isn't asked for, and any old message is
    // cleared.
    if (m_service->authorizationStatus() != AppleMusic::AuthorizationStatus::authorized) {
        setAccess(Access::needsPermission, std::nullopt);
        co_return;
    }
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<AppleMusic::Subscription>> reading = m_service->subscription(m_closing.token());
    const Result<AppleMusic::Subscription> subscription = co_await reading;
    // The wait may outlast the player, so no member is touched before this test. The other
    // coroutines here do the same after each wait.
    if (!self)
        co_return;
    // The failed result must be handled first, since the next branch reads the value inside it.
    if (!subscription) {
        setAccess(Access::unavailable,
            QStringLiteral("Apple Music is temporarily unavailable. Check your connection and try again."));
    } else if (!subscription->canPlayCatalogContent) {
        setAccess(Access::unavailable,
            QStringLiteral("An active Apple Music subscription is required to play catalog music in Velmo."));
    } else {
        setAccess(Access::ready, std::nullopt);
    }
}

QCoro::Task<> MacAppleMusicPlayer::requestAccess()
{
    if (!m_service)
        co_return;
    const QPointer<MacAppleMusicPlayer> self(this);
    startWork();
    // The status it answers is read again by the check.
    QCoro::Task<AppleMusic::AuthorizationStatus> asking = m_service->requestAuthorization();
    co_await asking;
    if (!self)
        co_return;
    QCoro::Task<> checking = refreshAccess();
    co_await checking;
    if (!self)
        co_return;
    // Dropped only after both the permission request and the check that follows it, so the working
    // state spans the two waits.
    setWorking(false);
}

// The access is signalled before the message changes, so a slot on accessChanged still reads the
// old message. Passing no message clears the last one.
void MacAppleMusicPlayer::setAccess(Access access, std::optional<QString> message)
{
    assign(m_access, access, &MacAppleMusicPlayer::accessChanged);
    setMessage(std::move(message));
}

// `index` must lie inside m_queuedSongs, as QList::at requires; play and moveQueueIndex check it
// before they call. The queue itself must already be in place.
void MacAppleMusicPlayer::setCurrent(qsizetype index)
{
    assign(m_currentQueueIndex, index, &MacAppleMusicPlayer::currentQueueIndexChanged);
    const AppleMusic::Song &song = m_queuedSongs.at(index);
    assign(m_currentSongID, std::optional(song.id), &MacAppleMusicPlayer::currentSongIDChanged);
    assign(m_currentSong, std::optional(song), &MacAppleMusicPlayer::currentSongChanged);
    // Reset even when the same song is chosen again, so playing it anew can be logged as a new
    // listen.
    assign(m_didRecordCurrentListen, false, &MacAppleMusicPlayer::didRecordCurrentListenChanged);
}

QCoro::Task<> MacAppleMusicPlayer::play(
    QList<AppleMusic::Song> songs, qsizetype index, std::optional<AppleMusic::Artwork> artwork)
{
    // An empty list fails this test for any index, so playing nothing leaves the current queue
    // untouched.
    if (!m_service || index < 0 || index >= songs.size())
        co_return;
    // Only a toggle is used here, so it must be called just while the local player runs; otherwise
    // it would start it.
    if (m_localPlayer && m_localPlayer->isPlaying())
        m_localPlayer->togglePlayPause();
    AppleMusic::Player &system = m_service->player();
    // The queue takes its copy of `songs` here, before the list is moved into the mirror below. In
    // the other order the system player would get a moved-from list.
    system.setQueue(AppleMusic::Queue {songs, index, m_contributesToAppleMusicHistory});
    system.setAffectsListeningHistory(m_contributesToAppleMusicHistory);
    // The mirror first, so the bar shows at once.
    assign(m_queuedSongs, std::move(songs), &MacAppleMusicPlayer::queuedSongsChanged);
    assign(m_queueArtwork, std::move(artwork), &MacAppleMusicPlayer::queueArtworkChanged);
    // Has to follow the assignment of m_queuedSongs, from which it takes the song.
    setCurrent(index);
    assign(m_elapsed, 0.0, &MacAppleMusicPlayer::elapsedChanged);

    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<void>> playing = system.play();
    const Result<void> played = co_await playing;
    if (!self)
        co_return;
    if (played) {
        assign(m_isPlaying, true, &MacAppleMusicPlayer::isPlayingChanged);
        setMessage(std::nullopt);
    } else {
        // After a failed start the queue and the song stay in the mirror; only the playing flag
        // and the message tell of it.
        assign(m_isPlaying, false, &MacAppleMusicPlayer::isPlayingChanged);
        setMessage(kStartFailedText);
    }
}

QCoro::Task<> MacAppleMusicPlayer::togglePlayPause()
{
    if (!m_service)
        co_return;
    AppleMusic::Player &system = m_service->player();
    // The mirror decides between pause and play, so the choice is as fresh as the last refresh.
    if (m_isPlaying) {
        system.pause();
        refreshPlaybackState();
        co_return;
    }
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<void>> resuming = system.play();
    const Result<void> resumed = co_await resuming;
    if (!self)
        co_return;
    if (resumed)
        refreshPlaybackState();
    else
        setMessage(kResumeFailedText);
}

// A positive step goes forward and any other goes back. The mirror moves only after the system
// player has reported success, so a failed skip leaves song and time alone and just sets the
// message for that direction.
QCoro::Task<> MacAppleMusicPlayer::skip(int step)
{
    if (!m_service)
        co_return;
    AppleMusic::Player &system = m_service->player();
    const QPointer<MacAppleMusicPlayer> self(this);
    QCoro::Task<Result<void>> skipping = step > 0 ? system.skipToNextEntry() : system.skipToPreviousEntry();
    const Result<void> skipped = co_await skipping;
    if (!self)
        co_return;
    if (!skipped) {
        setMessage(step > 0 ? kNoNextText : kNoPreviousText);
        co_return;
    }
    // The song must move before the refresh, which may log a listen: otherwise the playback time
    // would be judged against the song just left. The refresh then replaces the zero with the time
    // the system player reports.
    moveQueueIndex(step);
    assign(m_elapsed, 0.0, &MacAppleMusicPlayer::elapsedChanged);
    refreshPlaybackState();
}

QCoro::Task<> MacAppleMusicPlayer::skipToNext()
{
    return skip(+1);
}

QCoro::Task<> MacAppleMusicPlayer::skipToPrevious()
{
    return skip(-1);
}

void MacAppleMusicPlayer::moveQueueIndex(qsizetype step)
{
    // In a queue of three, a step of +1 from index 2 gives 3, which is outside, so the current
    // song stays.
    const qsizetype index = m_currentQueueIndex + step;
    // A wrap under repeat-all leaves the mirror where it was.
    if (index < 0 || index >= m_queuedSongs.size())
        return;
    setCurrent(index);
}

void MacAppleMusicPlayer::toggleShuffle()
{
    if (!m_service)
        return;
    AppleMusic::Player &system = m_service->player();
    // The mode is read from the system player and not from the mirror, so a change made there
    // since the last refresh is respected. Any mode but songs turns shuffling on.
    system.setShuffleMode(system.state().shuffleMode == AppleMusic::ShuffleMode::songs
            ? AppleMusic::ShuffleMode::off
            : AppleMusic::ShuffleMode::songs);
    refreshPlaybackState();
}

void MacAppleMusicPlayer::cycleRepeatMode()
{
    if (!m_service)
        return;
    AppleMusic::Player &system = m_service->player();
    // The cycle runs none, all, one and back to none. A player that reports no mode counts as
    // none, so the first call gives all.
    switch (system.state().repeatMode.value_or(AppleMusic::RepeatMode::none)) {
    case AppleMusic::RepeatMode::none:
        system.setRepeatMode(AppleMusic::RepeatMode::all);
        break;
    case AppleMusic::RepeatMode::all:
        system.setRepeatMode(AppleMusic::RepeatMode::one);
        break;
    case AppleMusic::RepeatMode::one:
        system.setRepeatMode(AppleMusic::RepeatMode::none);
        break;
    }
    refreshPlaybackState();
}

void MacAppleMusicPlayer::seek(double seconds)
{
    if (!m_service)
        return;
    // Written so that NaN becomes 0 along with negative values.
    const double target = seconds > 0 ? seconds : 0;
    double duration = m_currentSong ? m_currentSong->duration.value_or(0) : 0;
    if (!(duration > 0))
        duration = 0;
    // For a song of 200 seconds, 250 ends at 200 and -5 at 0. Without a known duration the upper
    // bound is 0, and so is the position.
    const double position = std::min(target, duration);
    m_service->player().setPlaybackTime(position);
    // Set at once, so the shown time follows the seek without waiting for the next refresh.
    assign(m_elapsed, position, &MacAppleMusicPlayer::elapsedChanged);
}

void MacAppleMusicPlayer::stop()
{
    if (m_service)
        m_service->player().stop();
    // The song goes before the queue, so a slot on queuedSongsChanged already finds no current
    // song. setCurrent can't do this, as it needs a valid index.
    assign(m_currentSong, std::optional<AppleMusic::Song>(), &MacAppleMusicPlayer::currentSongChanged);
    assign(m_currentSongID, std::optional<AppleMusic::ItemID>(), &MacAppleMusicPlayer::currentSongIDChanged);
    assign(m_queuedSongs, QList<AppleMusic::Song>(), &MacAppleMusicPlayer::queuedSongsChanged);
    assign(m_currentQueueIndex, qsizetype(0), &MacAppleMusicPlayer::currentQueueIndexChanged);
    assign(m_queueArtwork, std::optional<AppleMusic::Artwork>(), &MacAppleMusicPlayer::queueArtworkChanged);
    assign(m_elapsed, 0.0, &MacAppleMusicPlayer::elapsedChanged);
    assign(m_isPlaying, false, &MacAppleMusicPlayer::isPlayingChanged);
}

// Copies the system player's status, time and modes into the mirror. The queue index and the
// current song are not read here; play, skip and stop change those.
void MacAppleMusicPlayer::refreshPlaybackState()
{
    if (!m_service)
        return;
    const AppleMusic::Player &system = m_service->player();
    const AppleMusic::PlayerState state = system.state();
    assign(m_isPlaying, state.status == AppleMusic::PlaybackStatus::playing, &MacAppleMusicPlayer::isPlayingChanged);
    const double time = system.playbackTime();
    // NaN fails the comparison too.
    assign(m_elapsed, time >= 0 ? time : 0.0, &MacAppleMusicPlayer::elapsedChanged);
    assign(m_shuffleEnabled, state.shuffleMode == AppleMusic::ShuffleMode::songs,
        &MacAppleMusicPlayer::shuffleEnabledChanged);
    assign(
        m_repeatMode, state.repeatMode.value_or(AppleMusic::RepeatMode::none), &MacAppleMusicPlayer::repeatModeChanged);
    assign(m_activeAudioVariant, state.audioVariant, &MacAppleMusicPlayer::activeAudioVariantChanged);
    // Comes last because it relies on the playing flag set above.
    recordListenIfNeeded(system);
}

// Logs the current song once, when enough of it has been played. It runs on each refresh, so the
// cheap test of the flag comes first.
void MacAppleMusicPlayer::recordListenIfNeeded(const AppleMusic::Player &system)
{
    if (m_didRecordCurrentListen || !m_defaults)
        return;
    // A missing setting counts as off, so nothing is logged until it is switched on.
    if (!m_defaults->boolValue(kAnalyticsEnabledKey).value_or(false))
        return;
    if (!m_isPlaying || !m_currentSong)
        return;
    const std::optional<double> duration = m_currentSong->duration;
    // Half of an unknown, zero or NaN duration gives no usable threshold, so such a song is not
    // logged.
    if (!duration || !(*duration > 0))
        return;
    // Half the song, but at most 30 seconds: a song of 40 seconds counts after 20, one of 200
    // seconds after 30.
    const double threshold = std::min(*duration / 2, 30.0);
    // The negated test also turns away a NaN playback time, which a plain "less than" would let
    // through.
    if (!(system.playbackTime() >= threshold))
        return;
    // Before the log is touched, so a listen is never written twice.
    assign(m_didRecordCurrentListen, true, &MacAppleMusicPlayer::didRecordCurrentListenChanged);
    // Read once, so the entry's time and the time given to append are the same.
    const Date now = m_clock->now();
    AppleMusicListenLog(*m_defaults, kListenLogKey, kListenLogLimit)
        .append({m_currentSong->id.rawValue, m_currentSong->title, m_currentSong->artistName,
                    m_currentSong->albumTitle.value_or(QStringLiteral("Apple Music")), *duration, now},
            now);
}

void MacAppleMusicPlayer::setContributesToAppleMusicHistory(bool contributes)
{
    // Only the signal depends on a real change; the two steps below run regardless. Defaults and
    // service are tested separately, so either works without the other.
    assign(m_contributesToAppleMusicHistory, contributes, &MacAppleMusicPlayer::contributesToAppleMusicHistoryChanged);
    // Every assignment is written and applied, the same value too.
    if (m_defaults)
        m_defaults->set(kAffectsListeningHistoryKey, contributes);
    if (m_service)
        m_service->player().setAffectsListeningHistory(contributes);
}

} // namespace velmo
