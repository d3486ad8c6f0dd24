#pragma once

#include "platform/date.h"
#include "velmo/library/album.h"
#include "velmo/library/artist_group.h"
#include "velmo/library/mac_track.h"
#include "velmo/library/mix_recipe.h"
#include "velmo/library/music_library_store.h"
#include "velmo/library/playlist.h"
#include "velmo/library/track.h"
#include "velmo/library/track_details.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class MacLibrary;
class UserDefaults;

// The shared library model: the library's tracks and albums as shared values,
// the user's playlists and AI mixes, the built-in daily mix and Favorites,
// per-track credits and the albums whose credits were looked up. Lives on the
// main thread and follows the library service it was made over.
//
// While the library is held for a backup restore, the changes below refuse
// (with the hold's text in the library's status) and write nothing.
//
// `tracks`, `albums` and `playlists` are built when first read after a change
// of what they depend on and then served as they are, so views bound to them
// do not rebuild the model on every read.
class MusicLibrary : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<velmo::Track> tracks READ tracks NOTIFY tracksChanged)
    Q_PROPERTY(QList<velmo::Album> albums READ albums NOTIFY albumsChanged)
    Q_PROPERTY(QList<velmo::Playlist> playlists READ playlists NOTIFY playlistsChanged)
    Q_PROPERTY(
        QList<velmo::Playlist> userPlaylists READ userPlaylists WRITE setUserPlaylists NOTIFY userPlaylistsChanged)
    Q_PROPERTY(velmo::TrackDetailsMap details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(
        QSet<QString> enrichedAlbumIDs READ enrichedAlbumIDs WRITE setEnrichedAlbumIDs NOTIFY enrichedAlbumIDsChanged)

public:
    static constexpr QUuid dailyMixPlaylistID = velmo::dailyMixPlaylistID;
    static constexpr QUuid favoritesPlaylistID = velmo::favoritesPlaylistID;
    // The daily mix's length.
    static constexpr qint64 kDailyMixLimit = 20;

    // The settings the player writes when it counts a play: libraryID → plays
    // (integer), libraryID → seconds since 1970 of the last counted play.
    static inline const QString kPlayCountsKey = QStringLiteral("mac.listening.playCounts");
    static inline const QString kLastPlayedKey = QStringLiteral("mac.listening.lastPlayed");

    // The moment and the user's calendar (its time zone) the daily mix is made
    // for; the local time by default.
    using Clock = std::function<QDateTime()>;

    // The daily mix's cover and the key it was made for.
    struct DailyMixArtwork {
        QString key;
        std::optional<QByteArray> artwork;
    };

    // How often each served list was built, and the daily mix's cover drawn.
    struct Rebuilds {
        int tracks = 0;
        int albums = 0;
        int playlists = 0;
        int dailyMixes = 0;
        int dailyMixCovers = 0;
    };

    // Loads the three stores from `storageDirectory`, or from the library
    // index's folder when none is given. Nothing is announced or written.
    MusicLibrary(MacLibrary &source, const UserDefaults &defaults,
        const std::optional<QString> &storageDirectory = std::nullopt, QObject *parent = nullptr);

    MacLibrary &source() const { return m_source; }
    const QString &storageDirectory() const { return m_store->directoryPath(); }
    void setClock(Clock clock);
    // Grows with every change of the stored playlists.
    quint64 userPlaylistsRevision() const { return m_userPlaylistsRevision; }

    // Reads.

    // Every library track, in library order.
    const QList<Track> &tracks() const;
    // Every library album, in the library's album order.
    const QList<Album> &albums() const;
    // The first album holding a track with that `id`.
    std::optional<Album> album(const QUuid &containingTrackID) const;
    // One group per exact artist text (canonically equal spellings are one),
    // albums in the given order, groups by name in the file manager's order.
    static QList<ArtistGroup> artistGroups(const QList<Album> &from);
    std::optional<TrackDetails> details(const Track &track) const;
    // Nothing, and 0, unless the player's whole entry reads as numbers
    // (respectively integers).
    std::optional<Date> lastPlayed(const Track &track) const;
    qint64 playCount(const Track &track) const;
    // The player's stored entries behind playCount() and lastPlayed(), as
    // shared copies that another thread may read whole.
    struct ListeningEntries {
        std::optional<QVariantMap> playCounts;
        std::optional<QVariantMap> lastPlayed;

        // Plays and last plays by stableID, by the rules of playCount() and
        // lastPlayed(): an entry with one value of another type holds none.
        QHash<QString, qint64> playCountsByID() const;
        QHash<QString, Date> lastPlayedByID() const;
    };
    ListeningEntries listeningEntries() const;
    // The library records of `tracks`, each once, in the order the list first
    // names it; tracks the library does not hold are left out.
    QList<MacTrack> macTracks(const QList<Track> &tracks) const;
    // The same for each playlist's tracks, in one walk over the library.
    QList<QList<MacTrack>> macTracks(const QList<Playlist> &playlists) const;
    // The given tracks as the library holds them now: repeats and tracks the
    // library lost are dropped.
    QList<Track> currentTracks(const QList<Track> &tracks) const;

    // The stores. Assigning announces a real change only and writes nothing.

    const QList<Playlist> &userPlaylists() const { return m_userPlaylists; }
    void setUserPlaylists(QList<Playlist> playlists);
    const TrackDetailsMap &details() const { return m_details; }
    void setDetails(TrackDetailsMap details);
    const QSet<QString> &enrichedAlbumIDs() const { return m_enrichedAlbumIDs; }
    void setEnrichedAlbumIDs(QSet<QString> albumIDs);

    // Stores each entry under the stableID of the library track with that id
    // (others are skipped), then writes the credits file.
    void updateDetails(const QHash<QUuid, TrackDetails> &details);
    // Writes the file only when the album was not marked yet.
    void markAlbumEnriched(const Album &album);

    // Playlists.

    // The daily mix and Favorites when present, then the stored playlists
    // matched to the library.
    const QList<Playlist> &playlists() const;
    std::optional<Playlist> favoritesPlaylist() const;
    // The daily mix's last cover and its key.
    const std::optional<DailyMixArtwork> &dailyMixArtworkCache() const { return m_dailyMixArtworkCache; }

    // New playlists go first and get a fresh random id.
    Playlist createPlaylist(const QString &named);
    Playlist createPlaylist(const QString &named, const QList<Track> &tracks);
    Playlist saveMix(const QString &named, const QList<Track> &tracks, const MixRecipe &recipe,
        const std::optional<QByteArray> &artworkImageData);
    // Replaces the stored playlist with the same id in place, else puts it first.
    void upsertPlaylist(const Playlist &playlist);
    // Writes even when no playlist had that id.
    void deletePlaylist(const QUuid &id);
    // Appends the library's current value of `track`, unless the playlist
    // holds it already or the library does not.
    void addTracks(const Track &track, const QUuid &toPlaylist);
    // The same for each of `tracks` in order (a repeat is added once), saved
    // and announced once.
    void addTracks(const QList<Track> &tracks, const QUuid &toPlaylist);
    // Offsets into the stored list; out-of-range ones are ignored.
    void moveTracks(const QUuid &inPlaylist, const QSet<qsizetype> &fromOffsets, qsizetype toOffset);
    void removeTracks(const QSet<qsizetype> &atOffsets, const QUuid &fromPlaylist);
    // The bytes are stored as given.
    void setArtwork(const QByteArray &data, const QUuid &forPlaylist);
    void removeArtwork(const QUuid &fromPlaylist);

    // For tests: how often the served lists were built.
    const Rebuilds &rebuilds() const { return m_rebuilds; }

Q_SIGNALS:
    void tracksChanged();
    void albumsChanged();
    void playlistsChanged();
    void userPlaylistsChanged();
    void detailsChanged();
    void enrichedAlbumIDsChanged();

private:
    // Cache keys: the library revisions and our own playlist changes.
    struct PlaylistsKey {
        quint64 tracks = 0;
        quint64 favorites = 0;
        quint64 userPlaylists = 0;
        Date dayStart;
        friend bool operator==(const PlaylistsKey &, const PlaylistsKey &) = default;
    };

    QList<QList<MacTrack>> recordsNamed(const QList<const QList<Track> *> &lists) const;
    const TrackMap &tracksByID() const;
    std::optional<Playlist> dailyMixPlaylist(const QDateTime &now) const;
    std::optional<QByteArray> dailyMixCover(const QList<Track> &picks, Date dayStart) const;
    // Index of the first stored playlist with that id.
    std::optional<qsizetype> storedIndex(const QUuid &id) const;
    PlaylistsKey playlistsKey(const QDateTime &now) const;
    // Counts a change of the stored playlists, announces it and writes them
    // off the main thread (the library's waitForFileWrites waits for them).
    void userPlaylistsEdited();
    void announceAndWriteUserPlaylists();
    // A reorder moves the list's own tracks and adds or drops none.
    enum class StoredEdit { any, reorder };
    // Puts `playlist` (with its subtitle recomputed) back at `index`, then
    // announces and writes.
    void replaceStored(qsizetype index, Playlist playlist, StoredEdit edit = StoredEdit::any);
    Playlist insertNew(Playlist playlist);

    MacLibrary &m_source;
    const UserDefaults &m_defaults;
    // Shared with its writes off the main thread.
    std::shared_ptr<MusicLibraryStore> m_store;
    Clock m_clock;

    QList<Playlist> m_userPlaylists;
    quint64 m_userPlaylistsRevision = 0;
    TrackDetailsMap m_details;
    QSet<QString> m_enrichedAlbumIDs;

    mutable std::optional<DailyMixArtwork> m_dailyMixArtworkCache;
    mutable std::optional<quint64> m_tracksRevision;
    mutable QList<Track> m_tracks;
    mutable std::optional<TrackMap> m_tracksByID;
    mutable std::optional<quint64> m_albumsRevision;
    mutable QList<Album> m_albums;
    mutable std::optional<PlaylistsKey> m_playlistsKey;
    mutable QList<Playlist> m_playlists;
    mutable Rebuilds m_rebuilds;
};

} // namespace velmo
