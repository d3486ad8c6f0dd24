#pragma once

#include "platform/date.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/music_library.h"
#include "velmo/online/last_fm_feed.h"
#include "velmo/playback/desktop_repeat_mode.h"
#include "velmo/playback/mac_listening_event.h"
#include "velmo/playback/mac_playback_persisting.h"
#include "velmo/playback/mac_playback_preferences_persisting.h"
#include "velmo/playback/mac_playback_session.h"
#include "velmo/playback/playback_engine.h"
#include "velmo/radio/music_graph_service.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/sources/loudness_service.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

namespace velmo {

namespace player_values {

// Equal values; a number that is not a number equals another one, so that
// assigning it again announces nothing.
template<typename T> bool same(const T &a, const T &b)
{
    return a == b;
}
inline bool same(double a, double b)
{
    return a == b || (a != a && b != b);
}
inline bool same(float a, float b)
{
    return a == b || (a != a && b != b);
}
inline bool same(const QList<float> &a, const QList<float> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(), [](float x, float y) { return same(x, y); });
}

} // namespace player_values

// The one player: the queue and the current track, the transport, shuffle,
// repeat and the sleep timer, the listening statistics and the playback
// preferences. It owns the engine and is its only caller; views, commands and
// remote controls act on the music through it.
//
// Lives on the main thread. Every property announces a change only when its
// value really changed; the preferences still apply and save on every
// assignment. Tracks are named by their libraryID; a track's place in the
// queue is its first entry.
class DesktopPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<velmo::MacTrack> currentTrack READ currentTrack NOTIFY currentTrackChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QList<velmo::MacTrack> queue READ queue NOTIFY queueChanged)
    Q_PROPERTY(std::optional<QString> queueTitle READ queueTitle NOTIFY queueTitleChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(velmo::DesktopRepeatMode repeatMode READ repeatMode NOTIFY repeatModeChanged)
    Q_PROPERTY(bool isPreparingCloudTrack READ isPreparingCloudTrack NOTIFY isPreparingCloudTrackChanged)
    Q_PROPERTY(velmo::PlayCountMap playCounts READ playCounts NOTIFY playCountsChanged)
    Q_PROPERTY(velmo::LastPlayedMap lastPlayed READ lastPlayed NOTIFY lastPlayedChanged)
    Q_PROPERTY(QList<velmo::MacListeningEvent> listeningEvents READ listeningEvents NOTIFY listeningEventsChanged)
    Q_PROPERTY(std::optional<velmo::Date> sleepTimerEnd READ sleepTimerEnd NOTIFY sleepTimerEndChanged)
    Q_PROPERTY(bool sleepAtEndOfTrack READ sleepAtEndOfTrack WRITE setSleepAtEndOfTrack NOTIFY sleepAtEndOfTrackChanged)
    Q_PROPERTY(bool hasSleepTimer READ hasSleepTimer NOTIFY hasSleepTimerChanged)
    Q_PROPERTY(double volume READ volume WRITE setVolume NOTIFY volumeChanged)
    Q_PROPERTY(bool autoFollowEnabled READ autoFollowEnabled WRITE setAutoFollowEnabled NOTIFY autoFollowEnabledChanged)
    Q_PROPERTY(bool gaplessEnabled READ gaplessEnabled WRITE setGaplessEnabled NOTIFY gaplessEnabledChanged)
    Q_PROPERTY(bool crossfadeEnabled READ crossfadeEnabled WRITE setCrossfadeEnabled NOTIFY crossfadeEnabledChanged)
    Q_PROPERTY(
        double crossfadeDuration READ crossfadeDuration WRITE setCrossfadeDuration NOTIFY crossfadeDurationChanged)
    Q_PROPERTY(bool equalizerEnabled READ equalizerEnabled WRITE setEqualizerEnabled NOTIFY equalizerEnabledChanged)
    Q_PROPERTY(QList<float> equalizerGains READ equalizerGains WRITE setEqualizerGains NOTIFY equalizerGainsChanged)
    Q_PROPERTY(float equalizerPreamp READ equalizerPreamp WRITE setEqualizerPreamp NOTIFY equalizerPreampChanged)
    Q_PROPERTY(bool matchSourceSampleRate READ matchSourceSampleRate WRITE setMatchSourceSampleRate NOTIFY
            matchSourceSampleRateChanged)
    Q_PROPERTY(float bassGain READ bassGain WRITE setBassGain NOTIFY equalizerGainsChanged)
    Q_PROPERTY(float trebleGain READ trebleGain WRITE setTrebleGain NOTIFY equalizerGainsChanged)
    Q_PROPERTY(std::optional<velmo::MacPlaybackSession> pendingSession READ pendingSession NOTIFY pendingSessionChanged)
    Q_PROPERTY(std::optional<QList<velmo::MacTrack>> unshuffledQueue READ unshuffledQueue NOTIFY unshuffledQueueChanged)
    Q_PROPERTY(double deferredStartTime READ deferredStartTime NOTIFY deferredStartTimeChanged)
    Q_PROPERTY(bool playCounted READ playCounted NOTIFY playCountedChanged)
    Q_PROPERTY(qint64 lastSessionPersistBucket READ lastSessionPersistBucket NOTIFY lastSessionPersistBucketChanged)
    Q_PROPERTY(bool ticker READ ticker NOTIFY tickerChanged)
    Q_PROPERTY(bool sleepTimer READ sleepTimer NOTIFY sleepTimerChanged)
    Q_PROPERTY(QUuid loadGeneration READ loadGeneration NOTIFY loadGenerationChanged)
    Q_PROPERTY(std::optional<QString> currentURL READ currentURL NOTIFY currentURLChanged)
    Q_PROPERTY(std::optional<QString> pendingURL READ pendingURL NOTIFY pendingURLChanged)
    Q_PROPERTY(bool pendingTransitionAttempted READ pendingTransitionAttempted NOTIFY pendingTransitionAttemptedChanged)
    Q_PROPERTY(QSet<QString> accessedURLs READ accessedURLs NOTIFY accessedURLsChanged)
    Q_PROPERTY(velmo::MusicLibrary *intelligenceLibrary READ intelligenceLibrary WRITE setIntelligenceLibrary NOTIFY
            intelligenceLibraryChanged)
    Q_PROPERTY(velmo::LastFMFeed *lastFM READ lastFM WRITE setLastFM NOTIFY lastFMChanged)
    Q_PROPERTY(velmo::OnlineFeatures *online READ online WRITE setOnline NOTIFY onlineChanged)
    Q_PROPERTY(velmo::SonicService *sonic READ sonic WRITE setSonic NOTIFY sonicChanged)
    Q_PROPERTY(velmo::LoudnessService *loudness READ loudness WRITE setLoudness NOTIFY loudnessChanged)
    Q_PROPERTY(velmo::MusicGraphService *graph READ graph WRITE setGraph NOTIFY graphChanged)
    Q_PROPERTY(QList<velmo::MacTrack> knownLibraryTracks READ knownLibraryTracks NOTIFY knownLibraryTracksChanged)

public:
    // Returns a random permutation of its argument.
    using Shuffle = std::function<QList<MacTrack>(QList<MacTrack>)>;

    // The queue titles the player gives itself.
    static inline const QString kShuffleTitle = QStringLiteral("Shuffle");
    static inline const QString kAutoFollowTitle = QStringLiteral("Auto-Follow");
    // Texts shown in `errorMessage`; the last two follow the track's title.
    static inline const QString kSourceMissingText = QStringLiteral("Source file missing");
    static inline const QString kResumeFailedText = QStringLiteral("Couldn’t resume audio output.");
    static inline const QString kOutputChangedText
        = QStringLiteral("Audio output changed. Press Play to retry on the selected output.");
    static inline const QString kCannotDecodeText
        = QStringLiteral(" uses an audio format that this computer cannot decode.");
    // The progress ticker's interval [s].
    static constexpr double kTickInterval = 0.3;

    // Loads the stored state and the preferences once and sets the engine up
    // from the preferences (all but the equalizer, which
    // `refreshOutputSettings` applies). The stores and the clock must outlive
    // the player; `clock` defaults to the system's.
    DesktopPlayer(std::unique_ptr<PlaybackEngine> audio, MacPlaybackPersisting &persistence,
        MacPlaybackPreferencesPersisting &preferencesStore, Shuffle shuffle = defaultShuffle(),
        std::shared_ptr<PlayerClock> clock = nullptr, QObject *parent = nullptr);
    ~DesktopPlayer() override;

    // A uniform permutation from the system's secure random source.
    static Shuffle defaultShuffle();

    PlaybackEngine &audio() const { return *m_audio; }
    MacPlaybackPersisting &persistence() const { return m_persistence; }
    MacPlaybackPreferencesPersisting &preferencesStore() const { return m_preferencesStore; }
    PlayerClock &clock() const { return *m_clock; }

    // State.

    const std::optional<MacTrack> &currentTrack() const { return m_currentTrack; }
    bool isPlaying() const { return m_isPlaying; }
    double elapsed() const { return m_elapsed; } // [s]
    double duration() const { return m_duration; } // [s]
    // The last playback error shown to the user; cleared by every load.
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    // In play order.
    const QList<MacTrack> &queue() const { return m_queue; }
    // What the queue is: "Shuffle", "Auto-Follow" or the caller's title.
    const std::optional<QString> &queueTitle() const { return m_queueTitle; }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    DesktopRepeatMode repeatMode() const { return m_repeatMode; }
    // Always false here: every file is local.
    bool isPreparingCloudTrack() const { return m_isPreparingCloudTrack; }
    const PlayCountMap &playCounts() const { return m_playCounts; }
    const LastPlayedMap &lastPlayed() const { return m_lastPlayed; }
    // Oldest first.
    const QList<MacListeningEvent> &listeningEvents() const { return m_listeningEvents; }
    // When the sleep timer pauses playback.
    const std::optional<Date> &sleepTimerEnd() const { return m_sleepTimerEnd; }
    // Stop when the current track ends ("End of Track"); setting it changes
    // nothing else.
    bool sleepAtEndOfTrack() const { return m_sleepAtEndOfTrack; }
    void setSleepAtEndOfTrack(bool sleepAtEndOfTrack);
    // A timer is set or playback stops at the end of the track.
    bool hasSleepTimer() const { return m_sleepTimerEnd.has_value() || m_sleepAtEndOfTrack; }

    // The session read at launch, until `restoreSession` takes it.
    const std::optional<MacPlaybackSession> &pendingSession() const { return m_pendingSession; }
    // The queue before shuffling; none when never shuffled or edited since.
    const std::optional<QList<MacTrack>> &unshuffledQueue() const { return m_unshuffledQueue; }
    // Where the current track starts while it is not loaded [s].
    double deferredStartTime() const { return m_deferredStartTime; }
    // The current play has been counted.
    bool playCounted() const { return m_playCounted; }
    // Five-second bucket of the position at the last periodic session save.
    qint64 lastSessionPersistBucket() const { return m_lastSessionPersistBucket; }
    // The progress ticker runs.
    bool ticker() const { return m_ticker != nullptr; }
    // The sleep timer is scheduled.
    bool sleepTimer() const { return m_sleepTimer != nullptr; }
    // Names the newest load; late steps of older loads compare it and do nothing.
    const QUuid &loadGeneration() const { return m_loadGeneration; }
    // The file the engine plays, and the one prepared to follow it.
    const std::optional<QString> &currentURL() const { return m_currentURL; }
    const std::optional<QString> &pendingURL() const { return m_pendingURL; }
    // A hand-over to the next track was prepared or tried for the current track.
    bool pendingTransitionAttempted() const { return m_pendingTransitionAttempted; }
    // Files whose access this player holds open.
    const QSet<QString> &accessedURLs() const { return m_accessedURLs; }
    // The library's tracks as last handed to the player.
    const QList<MacTrack> &knownLibraryTracks() const { return m_knownLibraryTracks; }

    // Services set once by whoever wires the application; each may be absent.
    MusicLibrary *intelligenceLibrary() const { return m_intelligenceLibrary; }
    void setIntelligenceLibrary(MusicLibrary *library);
    LastFMFeed *lastFM() const { return m_lastFM; }
    void setLastFM(LastFMFeed *scrobbler);
    OnlineFeatures *online() const { return m_online; }
    void setOnline(OnlineFeatures *online);
    SonicService *sonic() const { return m_sonic; }
    void setSonic(SonicService *sonic);
    LoudnessService *loudness() const { return m_loudness; }
    void setLoudness(LoudnessService *loudness);
    MusicGraphService *graph() const { return m_graph; }
    void setGraph(MusicGraphService *graph);

    // Preferences: each assignment applies its value to the engine (within
    // its effective range) and saves every preference, also when the value is
    // the same as before.

    double volume() const { return m_volume; }
    void setVolume(double volume);
    bool autoFollowEnabled() const { return m_autoFollowEnabled; }
    void setAutoFollowEnabled(bool enabled);
    bool gaplessEnabled() const { return m_gaplessEnabled; }
    void setGaplessEnabled(bool enabled);
    bool crossfadeEnabled() const { return m_crossfadeEnabled; }
    void setCrossfadeEnabled(bool enabled);
    double crossfadeDuration() const { return m_crossfadeDuration; }
    void setCrossfadeDuration(double seconds);
    bool equalizerEnabled() const { return m_equalizerEnabled; }
    void setEqualizerEnabled(bool enabled);
    const QList<float> &equalizerGains() const { return m_equalizerGains; }
    void setEqualizerGains(const QList<float> &gains);
    float equalizerPreamp() const { return m_equalizerPreamp; }
    void setEqualizerPreamp(float preampDb);
    bool matchSourceSampleRate() const { return m_matchSourceSampleRate; }
    void setMatchSourceSampleRate(bool match);
    // The 32 Hz band; writing shapes 32, 64 and 125 Hz.
    float bassGain() const;
    void setBassGain(float gainDb);
    // The 16 kHz band; writing shapes 16 k, 8 k and 4 kHz.
    float trebleGain() const;
    void setTrebleGain(float gainDb);

    // Writes the nine preferences through the store.
    void savePreferences();
    // Pushes the gains, the preamp and the switch to the engine.
    void applyEqualizer();
    // One band (0 … 9); another index changes nothing.
    Q_INVOKABLE void setEqualizerGain(int band, float gainDb);
    // Replaces every band and turns the equalizer on.
    void applyEqualizerPreset(const QList<float> &gains);
    // Forgets a prepared or running hand-over to the next track.
    Q_INVOKABLE void clearPendingTransition();

    // Transport.

    // Replaces the queue and plays `startTrack`, which need not be one of the
    // tracks; nothing for no tracks.
    void play(const MacTrack &startTrack, const QList<MacTrack> &tracks, const std::optional<QString> &title);
    // Plays a random one of the tracks first, the rest shuffled behind it.
    void shufflePlay(const QList<MacTrack> &tracks);
    Q_INVOKABLE void togglePlayPause();
    // Restarts the track after its first four seconds, else goes back one
    // entry; never wraps.
    Q_INVOKABLE void previous();
    // The next track, or a pause at the end of the queue.
    Q_INVOKABLE void next();
    // Moves within the current track [s].
    Q_INVOKABLE void seek(double seconds);

    // Keeps the queue and the current track to what the library still holds.
    void syncLibraryTracks(const QList<MacTrack> &tracks);
    // Saves the queue and the position, or removes the saved session when
    // there is nothing to save.
    void persistSession();
    // The engine's end of the current file: `handedOver` when it already plays
    // the prepared next file.
    void trackFinished(bool handedOver);
    // Closes one file's access; `spareCurrent` keeps the one playing open.
    void releaseAccess(const std::optional<QString> &url, bool spareCurrent);

    // Track loading.

    // Makes `queue` the queue and `track` current and starts loading it; it
    // plays once the engine has it. `resetPlayCount` starts a fresh play.
    void loadTrack(const MacTrack &track, const QList<MacTrack> &queue, bool resetPlayCount, double startTime);
    // Forgets the engine's file and every open access.
    void stopCurrentFile();
    // The track's file, its access held open; none when it cannot be reached.
    std::optional<QString> resolveSourceURL(const MacTrack &track);
    // Puts the session read at launch back against the library, paused.
    void restoreSession(const QList<MacTrack> &tracks);
    // Applies the equalizer and the sample-rate matching to the engine.
    void refreshOutputSettings();

    // Queue, shuffle, repeat and the sleep timer.

    // The track that follows the current one; none without a current entry,
    // and at the end of the queue unless repeating.
    std::optional<MacTrack> nextTrack() const;
    // The track's first entry.
    std::optional<qsizetype> queueIndex(const MacTrack &track) const;
    Q_INVOKABLE void toggleShuffle();
    Q_INVOKABLE void cycleRepeatMode();
    // "Play Next": right after the current entry.
    void insertNext(const MacTrack &track);
    void playNext(const QList<MacTrack> &tracks);
    // "Add to Up Next": at the end, unless queued already.
    void appendToQueue(const MacTrack &track);
    void addToQueue(const QList<MacTrack> &tracks);
    // Every offset but the current entry's.
    void removeFromQueue(const QSet<qsizetype> &offsets);
    // The entries at `offsets` to before `destination` (an offset before the
    // move); nothing when the selection holds the current entry.
    void moveInQueue(const QSet<qsizetype> &offsets, qsizetype destination);
    // Pauses playback at `date`; at once for a date that has passed.
    void startSleepTimer(const Date &date);
    Q_INVOKABLE void cancelSleepTimer();
    void sleepTimerFired();
    // The first track of each libraryID, in order.
    static QList<MacTrack> uniqueByLibraryID(const QList<MacTrack> &tracks);

    // Progress, play counting and the hand-over to the next track; the
    // ticker calls them with the engine's time, tests with their own.

    // Moves the position to `time` and the duration to `fileDuration` (both
    // [s], from the engine), saves the session when the position's
    // five-second bucket changed, and counts the play once enough of it was
    // heard. True when this call counted it; nothing for a time that is not
    // finite.
    bool updateProgress(const Date &now, double time, double fileDuration);
    // One more play of the track at `date`: its count, its last-played date
    // and a listening event, saved.
    void recordPlay(const MacTrack &track, const Date &date);
    // Starts a crossfade into the next track, or prepares it to follow
    // without a gap, when the time left [s] calls for it; once per track.
    void prepareTransition(double remaining);

    // Auto-follow: when the queue has run out after `seed`, appends the
    // library's tracks nearest to it and titles an untitled queue
    // "Auto-Follow". True when tracks were appended.
    bool autoFollow(const MacTrack &seed);
    // How alike `artist` is to the seed's artist: the graph's answer, 0
    // without a graph.
    float artistAffinity(const QString &artist, const MacTrack &seed) const;

Q_SIGNALS:
    void currentTrackChanged();
    void isPlayingChanged();
    void elapsedChanged();
    void durationChanged();
    void errorMessageChanged();
    void queueChanged();
    void queueTitleChanged();
    void shuffleEnabledChanged();
    void repeatModeChanged();
    void isPreparingCloudTrackChanged();
    void playCountsChanged();
    void lastPlayedChanged();
    void listeningEventsChanged();
    void sleepTimerEndChanged();
    void sleepAtEndOfTrackChanged();
    void hasSleepTimerChanged();
    void volumeChanged();
    void autoFollowEnabledChanged();
    void gaplessEnabledChanged();
    void crossfadeEnabledChanged();
    void crossfadeDurationChanged();
    void equalizerEnabledChanged();
    void equalizerGainsChanged();
    void equalizerPreampChanged();
    void matchSourceSampleRateChanged();
    void pendingSessionChanged();
    void unshuffledQueueChanged();
    void deferredStartTimeChanged();
    void playCountedChanged();
    void lastSessionPersistBucketChanged();
    void tickerChanged();
    void sleepTimerChanged();
    void loadGenerationChanged();
    void currentURLChanged();
    void pendingURLChanged();
    void pendingTransitionAttemptedChanged();
    void accessedURLsChanged();
    void intelligenceLibraryChanged();
    void lastFMChanged();
    void onlineChanged();
    void sonicChanged();
    void loudnessChanged();
    void graphChanged();
    void knownLibraryTracksChanged();

    // The Now Playing entry should be rebuilt for the current track
    // (title, artist, album, artwork, timing and state), or only its timing
    // and play state refreshed.
    void nowPlayingInfoUpdated();
    void nowPlayingStateRefreshed();

private:
    // Sets `field` and announces it, unless the value is the same.
    template<typename T, typename Value> bool assign(T &field, Value &&value, void (DesktopPlayer::*signal)())
    {
        const T &candidate = value;
        if (player_values::same(field, candidate))
            return false;
        field = std::forward<Value>(value);
        Q_EMIT(this->*signal)();
        return true;
    }

    void setCurrentTrack(const std::optional<MacTrack> &track);
    void setIsPlaying(bool isPlaying);
    void setElapsed(double elapsed);
    void setDuration(double duration);
    void setErrorMessage(const std::optional<QString> &message);
    void setQueue(const QList<MacTrack> &queue);
    void setQueueTitle(const std::optional<QString> &title);
    void setShuffleEnabled(bool enabled);
    void setRepeatMode(DesktopRepeatMode mode);
    void setSleepTimerEnd(const std::optional<Date> &end);
    void setPendingSession(const std::optional<MacPlaybackSession> &session);
    void setUnshuffledQueue(const std::optional<QList<MacTrack>> &queue);
    void setDeferredStartTime(double seconds);
    void setPlayCounted(bool counted);
    void setLastSessionPersistBucket(qint64 bucket);
    void setLoadGeneration(const QUuid &generation);
    void setCurrentURL(const std::optional<QString> &url);
    void setPendingURL(const std::optional<QString> &url);
    void setPendingTransitionAttempted(bool attempted);
    void setAccessedURLs(const QSet<QString> &urls);
    void setKnownLibraryTracks(const QList<MacTrack> &tracks);
    // Announces `hasSleepTimer` when a change of its parts changed it.
    void announceSleepTimerChange(bool hadSleepTimer);

    void installEngineCallbacks();
    // Runs `action` a moment later on the main thread while the player and
    // its current load still exist.
    void postForCurrentLoad(std::function<void()> action);
    void outputRecoveryFailed();
    void pauseForStop();
    void startTicker();
    void invalidateTicker();
    void tick();
    void scrobblerTick(const MacTrack &track);
    // The next track becomes current as its crossfade starts.
    // Fades into or queues `next` once its file has opened.
    void handOver(bool crossfade, const MacTrack &next, const QString &nextURL);
    void commitCrossfade(const MacTrack &next);
    void prepareFile(const MacTrack &track, const QString &url, const QUuid &generation, double startTime);
    void finishPreparing(const MacTrack &track, bool loaded, double startTime);
    float gainFor(const MacTrack &track) const;
    bool isCurrent(const MacTrack &track, const QUuid &generation) const;
    // What follows every queue edit: not shuffled any more, and saved.
    void commitQueueEdit();
    void updateNowPlayingInfo();
    void refreshNowPlayingState();
    void announceTrackToScrobbler(const MacTrack &track);
    bool onlineEnabled() const;

    std::unique_ptr<PlaybackEngine> m_audio;
    MacPlaybackPersisting &m_persistence;
    MacPlaybackPreferencesPersisting &m_preferencesStore;
    Shuffle m_shuffle;
    std::shared_ptr<PlayerClock> m_clock;

    std::optional<MacTrack> m_currentTrack;
    bool m_isPlaying = false;
    double m_elapsed = 0;
    double m_duration = 0;
    std::optional<QString> m_errorMessage;
    QList<MacTrack> m_queue;
    std::optional<QString> m_queueTitle;
    bool m_shuffleEnabled = false;
    DesktopRepeatMode m_repeatMode = DesktopRepeatMode::off;
    bool m_isPreparingCloudTrack = false;
    PlayCountMap m_playCounts;
    LastPlayedMap m_lastPlayed;
    QList<MacListeningEvent> m_listeningEvents;
    std::optional<Date> m_sleepTimerEnd;
    bool m_sleepAtEndOfTrack = false;

    double m_volume = 1.0;
    bool m_autoFollowEnabled = true;
    bool m_gaplessEnabled = true;
    bool m_crossfadeEnabled = false;
    double m_crossfadeDuration = 6.0;
    bool m_equalizerEnabled = false;
    QList<float> m_equalizerGains;
    float m_equalizerPreamp = 0;
    bool m_matchSourceSampleRate = false;

    std::optional<MacPlaybackSession> m_pendingSession;
    std::optional<QList<MacTrack>> m_unshuffledQueue;
    double m_deferredStartTime = 0;
    bool m_playCounted = false;
    qint64 m_lastSessionPersistBucket = -1;
    std::unique_ptr<PlayerTimer> m_ticker;
    std::unique_ptr<PlayerTimer> m_sleepTimer;
    QUuid m_loadGeneration;
    std::optional<QString> m_currentURL;
    std::optional<QString> m_pendingURL;
    bool m_pendingTransitionAttempted = false;
    quint64 m_transitionAttempt = 0;
    QSet<QString> m_accessedURLs;
    MusicLibrary *m_intelligenceLibrary = nullptr;
    LastFMFeed *m_lastFM = nullptr;
    OnlineFeatures *m_online = nullptr;
    SonicService *m_sonic = nullptr;
    LoudnessService *m_loudness = nullptr;
    MusicGraphService *m_graph = nullptr;
    QList<MacTrack> m_knownLibraryTracks;
};

} // namespace velmo
