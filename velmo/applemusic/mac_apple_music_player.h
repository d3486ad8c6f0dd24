#pragma once

#include "platform/cancellation.h"
#include "platform/player_clock.h"
#include "velmo/applemusic/mac_apple_music_section.h"
#include "velmo/musicservice/apple_music_player.h"
#include "velmo/musicservice/apple_music_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace velmo {

class DesktopPlayer;
class UserDefaults;

// Apple Music browsing and playback over an `AppleMusic::Service`: whether
// Apple Music may be used, the lists the browser shows with their paging,
// and the queue handed to the service's player, mirrored here. A monitor
// reads the player's state every 0.45 s for the player's whole life; a
// property signals only when its value really changes, so a refresh that
// finds nothing new redraws nothing. Without a service (the base the tests
// use) access stays `needsPermission` and the transport does nothing.
class MacAppleMusicPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY isPlayingChanged)
    Q_PROPERTY(double elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(bool shuffleEnabled READ shuffleEnabled NOTIFY shuffleEnabledChanged)
    Q_PROPERTY(bool hasCurrentSong READ hasCurrentSong NOTIFY currentSongChanged)
    Q_PROPERTY(QString nowPlayingSubtitle READ nowPlayingSubtitle NOTIFY currentSongChanged)
    Q_PROPERTY(QString audioVariantLabel READ audioVariantLabel NOTIFY activeAudioVariantChanged)
public:
    enum class Access { needsPermission, unavailable, ready };
    Q_ENUM(Access)
    using Section = MacAppleMusicSection;

    static inline const QString kAffectsListeningHistoryKey
        = QStringLiteral("appleMusic.playback.affectsListeningHistory");
    static inline const QString kAnalyticsEnabledKey = QStringLiteral("appleMusic.analyticsEnabled");
    static inline const QString kListenLogKey = QStringLiteral("mac.appleMusic.analytics.events.v1");
    // The monitor's interval [s].
    static constexpr double kMonitorInterval = 0.45;
    // The most listens the log keeps.
    static constexpr qsizetype kListenLogLimit = 25'000;

    static inline const QString kStartFailedText
        = QStringLiteral("Couldn’t start this Apple Music track. Please try another song.");
    static inline const QString kResumeFailedText = QStringLiteral("Couldn’t resume Apple Music playback.");
    static inline const QString kNoNextText = QStringLiteral("There isn’t another Apple Music track in this queue.");
    static inline const QString kNoPreviousText
        = QStringLiteral("There isn’t a previous Apple Music track in this queue.");
    static inline const QString kLoadMoreFailedText
        = QStringLiteral("Couldn’t load more of your Apple Music library. Try refresh.");
    static inline const QString kSearchFailedText
        = QStringLiteral("Couldn’t search Apple Music right now. Please try again.");
    // Items per library page and per kind of a catalogue search; a page of
    // this many or more may have a next one.
    static constexpr int kPageSize = 30;

    struct Options {
        // Holds the history flag and the listen log; without it the flag is
        // true and nothing is logged.
        UserDefaults *defaults = nullptr;
        // The library's player, paused when Apple Music starts.
        DesktopPlayer *localPlayer = nullptr;
        // The monitor's clock and the listens' time; the system's when absent.
        std::shared_ptr<PlayerClock> clock;
    };

    explicit MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service = nullptr, QObject *parent = nullptr);
    MacAppleMusicPlayer(std::unique_ptr<AppleMusic::Service> service, Options options, QObject *parent = nullptr);
    ~MacAppleMusicPlayer() override;

    // Whether an account stands behind the service (its history can count).
    bool hasAccount() const { return m_service && m_service->hasAccount(); }
    // Null without a service.
    AppleMusic::Service *service() const { return m_service.get(); }
    PlayerClock &clock() const { return *m_clock; }

    Access access() const { return m_access; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(std::optional<QString> message);
    bool isWorking() const { return m_isWorking; }
    void setWorking(bool working);

    const QList<AppleMusic::Song> &librarySongs() const { return m_librarySongs; }
    const QList<AppleMusic::Album> &libraryAlbums() const { return m_libraryAlbums; }
    const QList<AppleMusic::Artist> &libraryArtists() const { return m_libraryArtists; }
    const QList<AppleMusic::Playlist> &libraryPlaylists() const { return m_libraryPlaylists; }
    const QList<AppleMusic::Song> &catalogSongs() const { return m_catalogSongs; }
    const QList<AppleMusic::Album> &catalogAlbums() const { return m_catalogAlbums; }
    const QList<AppleMusic::Artist> &catalogArtists() const { return m_catalogArtists; }
    const QList<AppleMusic::Playlist> &catalogPlaylists() const { return m_catalogPlaylists; }
    void setLibrarySongs(QList<AppleMusic::Song> songs);
    void setLibraryAlbums(QList<AppleMusic::Album> albums);
    void setLibraryArtists(QList<AppleMusic::Artist> artists);
    void setLibraryPlaylists(QList<AppleMusic::Playlist> playlists);
    void setCatalogSongs(QList<AppleMusic::Song> songs);
    void setCatalogAlbums(QList<AppleMusic::Album> albums);
    void setCatalogArtists(QList<AppleMusic::Artist> artists);
    void setCatalogPlaylists(QList<AppleMusic::Playlist> playlists);

    bool isPlaying() const { return m_isPlaying; }
    const std::optional<AppleMusic::ItemID> &currentSongID() const { return m_currentSongID; }
    double elapsed() const { return m_elapsed; }
    bool shuffleEnabled() const { return m_shuffleEnabled; }
    AppleMusic::RepeatMode repeatMode() const { return m_repeatMode; }
    const std::optional<AppleMusic::AudioVariant> &activeAudioVariant() const { return m_activeAudioVariant; }
    const std::optional<AppleMusic::Song> &currentSong() const { return m_currentSong; }
    const QList<AppleMusic::Song> &queuedSongs() const { return m_queuedSongs; }
    qsizetype currentQueueIndex() const { return m_currentQueueIndex; }
    const std::optional<AppleMusic::Artwork> &queueArtwork() const { return m_queueArtwork; }

    // Library paging: inserting or removing a section always signals.
    const QSet<Section> &loadedSections() const { return m_loadedSections; }
    const QHash<Section, int> &libraryOffsets() const { return m_libraryOffsets; }
    const QSet<Section> &sectionsWithMore() const { return m_sectionsWithMore; }
    const QSet<Section> &loadingMoreSections() const { return m_loadingMoreSections; }
    void insertLoadedSection(Section section);
    void removeLoadedSection(Section section);
    void setLibraryOffset(Section section, int offset);
    void removeLibraryOffset(Section section);
    void insertSectionWithMore(Section section);
    void removeSectionWithMore(Section section);
    void insertLoadingMoreSection(Section section);
    void removeLoadingMoreSection(Section section);

    bool didRecordCurrentListen() const { return m_didRecordCurrentListen; }
    bool isMonitoring() const { return m_monitor != nullptr; }

    bool hasCurrentSong() const { return m_currentSong.has_value(); }
    QString nowPlayingSubtitle() const;
    std::optional<AppleMusic::Artwork> nowPlayingArtwork() const;
    QString audioVariantLabel() const;
    bool hasActiveAudioVariant() const { return m_activeAudioVariant.has_value(); }

    // Reads the authorisation and the subscription again; never asks.
    QCoro::Task<> refreshAccess();
    // Lets the service ask for access, then checks it again.
    QCoro::Task<> requestAccess();

    // The first page of a library section, unless it is loaded already (then
    // only the message goes).
    QCoro::Task<> loadLibrarySection(Section section);
    // The next page of a loaded section that may have more; one at a time per
    // section. Items the list holds already are dropped, yet counted in the
    // offset. An answer for a section refreshed meanwhile is dropped.
    QCoro::Task<> loadMore(Section section);
    // Forgets what was loaded of the section, then loads its first page; the
    // list stays until that page replaces it.
    QCoro::Task<> refreshLibrarySection(Section section);
    // Songs, albums, artists and playlists for `term`. Once `cancel` is
    // cancelled the answer changes nothing, and `isWorking` is cleared only
    // when no later search or load has set it since.
    QCoro::Task<> searchCatalog(QString term, CancellationToken cancel = {});

    // Hands all `songs` to the service's player from `index` on and plays;
    // an index outside the list changes nothing.
    QCoro::Task<> play(QList<AppleMusic::Song> songs, qsizetype index, std::optional<AppleMusic::Artwork> artwork);
    QCoro::Task<> togglePlayPause();
    QCoro::Task<> skipToNext();
    QCoro::Task<> skipToPrevious();
    void toggleShuffle();
    void cycleRepeatMode();
    void seek(double seconds);
    void stop();
    // Reads the service player's state and checks for a listen to log.
    void refreshPlaybackState();

    // Whether streams started here count in the user's Apple Music history;
    // every assignment is stored and applied to the current queue.
    bool contributesToAppleMusicHistory() const { return m_contributesToAppleMusicHistory; }
    void setContributesToAppleMusicHistory(bool contributes);

Q_SIGNALS:
    void accessChanged();
    void messageChanged();
    void isWorkingChanged();
    void librarySongsChanged();
    void libraryAlbumsChanged();
    void libraryArtistsChanged();
    void libraryPlaylistsChanged();
    void catalogSongsChanged();
    void catalogAlbumsChanged();
    void catalogArtistsChanged();
    void catalogPlaylistsChanged();
    void isPlayingChanged();
    void currentSongIDChanged();
    void elapsedChanged();
    void shuffleEnabledChanged();
    void repeatModeChanged();
    void activeAudioVariantChanged();
    void currentSongChanged();
    void queuedSongsChanged();
    void currentQueueIndexChanged();
    void queueArtworkChanged();
    void loadedSectionsChanged();
    void libraryOffsetsChanged();
    void sectionsWithMoreChanged();
    void loadingMoreSectionsChanged();
    void didRecordCurrentListenChanged();
    void contributesToAppleMusicHistoryChanged();

private:
    template<typename T> void assign(T &member, T value, void (MacAppleMusicPlayer::*changed)());
    void alterSet(QSet<Section> &set, Section section, bool insert, void (MacAppleMusicPlayer::*changed)());
    void setAccess(Access access, std::optional<QString> message);
    void moveQueueIndex(qsizetype step);
    void setCurrent(qsizetype index);
    void recordListenIfNeeded(const AppleMusic::Player &system);
    QCoro::Task<> skip(int step);
    // Sets `isWorking`; the number tells this start from later ones.
    quint64 startWork();
    void replaceLibraryList(Section section, const AppleMusic::Items &page);
    void appendToLibraryList(Section section, const AppleMusic::Items &page);

    std::unique_ptr<AppleMusic::Service> m_service;
    UserDefaults *m_defaults = nullptr;
    QPointer<DesktopPlayer> m_localPlayer;
    std::shared_ptr<PlayerClock> m_clock;

    Access m_access = Access::needsPermission;
    std::optional<QString> m_message;
    bool m_isWorking = false;
    QList<AppleMusic::Song> m_librarySongs;
    QList<AppleMusic::Album> m_libraryAlbums;
    QList<AppleMusic::Artist> m_libraryArtists;
    QList<AppleMusic::Playlist> m_libraryPlaylists;
    QList<AppleMusic::Song> m_catalogSongs;
    QList<AppleMusic::Album> m_catalogAlbums;
    QList<AppleMusic::Artist> m_catalogArtists;
    QList<AppleMusic::Playlist> m_catalogPlaylists;
    bool m_isPlaying = false;
    std::optional<AppleMusic::ItemID> m_currentSongID;
    double m_elapsed = 0;
    bool m_shuffleEnabled = false;
    AppleMusic::RepeatMode m_repeatMode = AppleMusic::RepeatMode::none;
    std::optional<AppleMusic::AudioVariant> m_activeAudioVariant;
    std::optional<AppleMusic::Song> m_currentSong;
    QList<AppleMusic::Song> m_queuedSongs;
    qsizetype m_currentQueueIndex = 0;
    std::optional<AppleMusic::Artwork> m_queueArtwork;
    QSet<Section> m_loadedSections;
    QHash<Section, int> m_libraryOffsets;
    QSet<Section> m_sectionsWithMore;
    QSet<Section> m_loadingMoreSections;
    bool m_didRecordCurrentListen = false;
    quint64 m_workStarts = 0;
    // Counts each section's refreshes: a next page asked before one is stale.
    QHash<Section, quint64> m_sectionRefreshes;
    std::unique_ptr<PlayerTimer> m_monitor;
    bool m_contributesToAppleMusicHistory = true;
    // Cancelled as the player goes: its requests end.
    CancellationSource m_closing;
};

} // namespace velmo
