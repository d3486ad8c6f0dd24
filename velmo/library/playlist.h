#pragma once

#include "platform/date.h"
#include "platform/result.h"
#include "velmo/library/mix_recipe.h"
#include "velmo/library/mix_version.h"
#include "velmo/library/track.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmo {

// The built-in playlists' fixed identities: the daily mix "Made for You" and
// Favorites.
inline constexpr QUuid dailyMixPlaylistID {0xFA00A17E, 0x0000, 0x4000, 0xA0, 0x00, 0, 0, 0, 0, 0, 0x04};
inline constexpr QUuid favoritesPlaylistID {0xFA00A17E, 0x0000, 0x4000, 0xA0, 0x00, 0, 0, 0, 0, 0, 0x01};

// A playlist as served and stored: the user's own, an AI mix with its recipe
// and earlier versions, or one of the built-in ones.
struct Playlist {
    enum class Origin { aiMix };

    QUuid id;
    QString name;
    // The song count, or the mix's vibe.
    QString subtitle;
    // Never two with the same stableID.
    QList<Track> tracks;
    std::optional<QByteArray> artworkImageData;
    std::optional<Origin> origin;
    std::optional<MixRecipe> mixRecipe;
    // Newest first, at most 5; absent until the mix is first regenerated.
    std::optional<QList<MixVersion>> mixVersions;

    // Most regenerations remembered.
    static constexpr qsizetype kMaxMixVersions = 5;

    friend bool operator==(const Playlist &, const Playlist &) = default;

    bool isAIMix() const { return origin == Origin::aiMix && mixRecipe.has_value(); }
    // The system symbol drawn beside the playlist.
    QString symbolName() const;
    // This playlist regenerated: its current state becomes the newest version
    // (recorded at `createdAt`), `tracks` and `recipe` become current, and it
    // is an AI mix from then on.
    Playlist addingMixVersion(const QList<Track> &tracks, const MixRecipe &recipe, Date createdAt) const;

    // "id", "name", "subtitle" and "tracks" are required; an origin other
    // than "aiMix" fails the playlist.
    static Result<Playlist> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;
};

size_t qHash(const Playlist &playlist, size_t seed = 0);

// The library's current track per stableID; the first track of an id wins.
using TrackMap = QHash<QString, Track>;
TrackMap trackMap(const QList<Track> &tracks);
// The same, of the tracks `playlists` and their versions name only.
TrackMap trackMap(const QList<Track> &tracks, const QList<Playlist> &playlists);

// Trimmed of white space and line breaks; "New Playlist" when nothing is left.
QString normalizedPlaylistName(const QString &name);
// A mix's non-empty vibe, else the song count.
QString playlistSubtitle(const std::optional<MixRecipe> &recipe, qsizetype trackCount);
// `tracks` with repeats (by stableID) dropped, each replaced by the library's
// current value; tracks the library no longer holds are dropped. A list
// with nothing to change is returned itself (shared).
QList<Track> currentTracks(const QList<Track> &tracks, const TrackMap &tracksByID);
// The playlist matched to the library: its tracks as currentTracks() gives
// them, its versions' tracks deduplicated and updated (kept as stored where
// the library lost them), its subtitle recomputed.
Playlist refreshedPlaylist(const Playlist &playlist, const TrackMap &tracksByID);

} // namespace velmo
