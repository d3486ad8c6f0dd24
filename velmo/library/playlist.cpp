/*
 * Holds the playlist value's rules: its JSON form, its hash, the history of its AI mixes and how
 * its tracks are matched to the library. Stored playlists carry full track values, which can fall
 * behind the library. To bring them up to date, a map from stableID to the library's track is
 * built first, and refreshedPlaylist then replaces or drops tracks through it and recomputes the
 * subtitle. Decoding is all or nothing: one bad track, recipe or version fails the whole playlist.
 */
#include "velmo/library/playlist.h"

#include "platform/json_coding.h"
#include "platform/text_folding.h"
#include "velmo/library/mac_album.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>
#include <vector>

namespace velmo {

namespace {

namespace Key {
// These spellings are the stored format, shared by fromJson and toJson. A changed one would no
// longer match the playlists already on disk.
const QString id = QStringLiteral("id");
const QString name = QStringLiteral("name");
const QString subtitle = QStringLiteral("subtitle");
const QString tracks = QStringLiteral("tracks");
const QString artworkImageData = QStringLiteral("artworkImageData");
const QString origin = QStringLiteral("origin");
const QString mixRecipe = QStringLiteral("mixRecipe");
const QString mixVersions = QStringLiteral("mixVersions");
} // namespace Key

const QString kAIMixOrigin = QStringLiteral("aiMix");

// The first track of each stableID, in order; `current` gives what a track
// becomes (nothing drops it).
template<typename Current> QList<Track> deduplicated(const QList<Track> &tracks, Current current)
{
    QList<Track> result;
    result.reserve(tracks.size());
    QSet<QString> seen;
    for (const Track &track : tracks) {
        if (seen.contains(track.stableID))
            continue;
        // Marked as seen before `current` is asked, so a track that is dropped once is not asked
        // about again when it repeats.
        seen.insert(track.stableID);
        if (std::optional<Track> kept = current(track))
            result.append(std::move(*kept));
    }
    return result;
}

Result<QList<Track>> decodeTracks(const QJsonArray &array)
{
    QList<Track> tracks;
    tracks.reserve(array.size());
    for (const QJsonValue &item : array) {
        auto track = Track::fromJson(item);
        if (!track)
            return track.error();
        tracks.append(std::move(track).value());
    }
    return tracks;
}

} // namespace

QString Playlist::symbolName() const
{
    // The first match wins, so Favorites keeps its heart whatever its origin is.
    if (id == favoritesPlaylistID)
        return QStringLiteral("heart.fill");
    if (id == dailyMixPlaylistID || isAIMix())
        return QStringLiteral("sparkles");
    return QStringLiteral("music.note.list");
}

Playlist Playlist::addingMixVersion(const QList<Track> &newTracks, const MixRecipe &recipe, Date createdAt) const
{
    // A playlist that never had a recipe is recorded as if it had been asked
    // for by its name.
    const MixRecipe previous = mixRecipe.value_or(MixRecipe {
        .prompt = name,
        .vibe = subtitle,
        .requirements = {},
        .targetCount = std::max<qint64>(tracks.size(), 1),
        .adventure = MixAdventure::balanced,
        .createdAt = createdAt,
    });
    // The replaced state goes to the front, so versions run from newest to oldest and the cut
    // below drops the oldest. With the history already at kMaxMixVersions, adding one makes it one
    // too long and the last entry goes.
    QList<MixVersion> versions {MixVersion {createdAt, tracks, previous}};
    versions.append(mixVersions.value_or(QList<MixVersion>()));
    if (versions.size() > kMaxMixVersions)
        versions.resize(kMaxMixVersions);

    // Starting from a copy keeps the id, name and artwork. The subtitle also stays when the new
    // recipe has no vibe.
    Playlist result = *this;
    result.tracks = newTracks;
    result.mixRecipe = recipe;
    result.origin = Origin::aiMix;
    result.mixVersions = std::move(versions);
    if (!recipe.vibe.isEmpty())
        result.subtitle = recipe.vibe;
    return result;
}

Result<Playlist> Playlist::fromJson(const QJsonValue &value)
{
    Json::ObjectReader reader = Json::ObjectReader::of(value);
    Playlist playlist;
    playlist.id = reader.uuid(Key::id);
    playlist.name = reader.string(Key::name);
    playlist.subtitle = reader.string(Key::subtitle);
    const QJsonArray trackArray = reader.array(Key::tracks);
    playlist.artworkImageData = reader.optionalData(Key::artworkImageData);
    // A missing origin is accepted, but an unknown text fails the playlist, and with it the whole
    // list in MusicLibraryStore::loadPlaylists.
    if (const auto origin = reader.optionalString(Key::origin)) {
        if (*origin == kAIMixOrigin)
            playlist.origin = Origin::aiMix;
        else
            reader.fail(QStringLiteral("unknown origin \"%1\"").arg(*origin));
    }
    const auto recipeObject = reader.optionalObject(Key::mixRecipe);
    const auto versionArray = reader.optionalArray(Key::mixVersions);
    // The plain fields are all read before this single check, and the nested values are decoded
    // only once it passes.
    if (!reader.ok())
        return Error::failure(QStringLiteral("Playlist: ") + reader.error());

    auto tracks = decodeTracks(trackArray);
    if (!tracks)
        return Error::failure(QStringLiteral("Playlist: ") + tracks.error().message);
    playlist.tracks = std::move(tracks).value();
    if (recipeObject) {
        auto recipe = MixRecipe::fromJson(*recipeObject);
        if (!recipe)
            return Error::failure(QStringLiteral("Playlist: ") + recipe.error().message);
        playlist.mixRecipe = std::move(recipe).value();
    }
    if (versionArray) {
        QList<MixVersion> versions;
        for (const QJsonValue &item : *versionArray) {
            auto version = MixVersion::fromJson(item);
            if (!version)
                return Error::failure(QStringLiteral("Playlist: ") + version.error().message);
            versions.append(std::move(version).value());
        }
        playlist.mixVersions = std::move(versions);
    }
    return playlist;
}

QJsonObject Playlist::toJson() const
{
    QJsonArray trackObjects;
    for (const Track &track : tracks)
        trackObjects.append(track.toJson());
    QJsonObject object {
        {Key::id, Json::uuidText(id)},
        {Key::name, name},
        {Key::subtitle, subtitle},
        {Key::tracks, trackObjects},
    };
    Json::insertIfPresent(object, Key::artworkImageData, artworkImageData);
    // The same text is written for whatever origin is set, so a further Origin value would need
    // its own text here and in fromJson.
    if (origin)
        object.insert(Key::origin, kAIMixOrigin);
    if (mixRecipe)
        object.insert(Key::mixRecipe, mixRecipe->toJson());
    if (mixVersions) {
        QJsonArray versionObjects;
        for (const MixVersion &version : *mixVersions)
            versionObjects.append(version.toJson());
        object.insert(Key::mixVersions, versionObjects);
    }
    return object;
}

size_t qHash(const Playlist &playlist, size_t seed)
{
    seed = qHashMulti(seed, playlist.id, playlist.name, playlist.subtitle, playlist.tracks.size(), playlist.tracks);
    // Whether an optional is set is hashed apart from its value, so that an absent one and an
    // empty one feed different input to the hash. The same pattern follows for the other
    // optionals.
    seed = qHashMulti(seed, playlist.artworkImageData.has_value());
    if (playlist.artworkImageData)
        seed = qHash(*playlist.artworkImageData, seed);
    seed = qHashMulti(seed, playlist.origin.has_value());
    if (playlist.origin)
        seed = qHashMulti(seed, int(*playlist.origin));
    seed = qHashMulti(seed, playlist.mixRecipe.has_value());
    if (playlist.mixRecipe)
        seed = qHash(*playlist.mixRecipe, seed);
    seed = qHashMulti(seed, playlist.mixVersions.has_value());
    if (playlist.mixVersions)
        seed = qHashMulti(seed, playlist.mixVersions->size(), *playlist.mixVersions);
    return seed;
}

TrackMap trackMap(const QList<Track> &tracks)
{
    TrackMap map;
    map.reserve(tracks.size());
    for (const Track &track : tracks) {
        // The first track with a stableID wins. Without the test, insert would replace it with the
        // later one.
        if (!map.contains(track.stableID))
            map.insert(track.stableID, track);
    }
    return map;
}

TrackMap trackMap(const QList<Track> &tracks, const QList<Playlist> &playlists)
{
    // Only tracks that some playlist names go into the map, which keeps it small for a large
    // library. Earlier mix versions count too, because refreshedPlaylist looks their tracks up in
    // the same map.
    QSet<QString> named;
    for (const Playlist &playlist : playlists) {
        for (const Track &track : playlist.tracks)
            named.insert(track.stableID);
        if (playlist.mixVersions) {
            for (const MixVersion &version : *playlist.mixVersions) {
                for (const Track &track : version.tracks)
                    named.insert(track.stableID);
            }
        }
    }
    TrackMap map;
    map.reserve(named.size());
    for (const Track &track : tracks) {
        if (named.contains(track.stableID) && !map.contains(track.stableID))
            map.insert(track.stableID, track);
    }
    return map;
}

QString normalizedPlaylistName(const QString &name)
{
    // A name of nothing but whitespace counts as empty and gets the default name; any other name
    // loses only its outer whitespace.
    const QString trimmed = Text::trimmedWhitespace(name);
    return trimmed.isEmpty() ? QStringLiteral("New Playlist") : trimmed;
}

QString playlistSubtitle(const std::optional<MixRecipe> &recipe, qsizetype trackCount)
{
    if (recipe && !recipe->vibe.isEmpty())
        return recipe->vibe;
    return songCountText(trackCount);
}

namespace {

// Every track held by the library as it is, each once.
bool isCurrent(const QList<Track> &tracks, const TrackMap &tracksByID)
{
    // Repeats are found by address: equal stableIDs lead to the same map entry. For tracks A, B, A
    // the sorted pointers hold A's address twice side by side, so the list is not current. The
    // addresses stay valid because the map is not changed meanwhile.
    std::vector<const Track *> found;
    found.reserve(size_t(tracks.size()));
    for (const Track &track : tracks) {
        const auto it = tracksByID.constFind(track.stableID);
        // Values copied from the library share their texts: compared without reading them.
        if (it == tracksByID.constEnd() || !(*it == track))
            return false;
        found.push_back(&*it);
    }
    std::sort(found.begin(), found.end());
    return std::adjacent_find(found.begin(), found.end()) == found.end();
}

} // namespace

QList<Track> currentTracks(const QList<Track> &tracks, const TrackMap &tracksByID)
{
    // A list that is current already is shared, not copied record by record.
    if (isCurrent(tracks, tracksByID))
        return tracks;
    // Each remaining track becomes the library's present value, in the list's order. With A, B, A
    // and a library holding only A, the result is A alone.
    return deduplicated(tracks, [&](const Track &track) -> std::optional<Track> {
        const auto it = tracksByID.constFind(track.stableID);
        return it == tracksByID.constEnd() ? std::nullopt : std::optional(*it);
    });
}

Playlist refreshedPlaylist(const Playlist &playlist, const TrackMap &tracksByID)
{
    Playlist refreshed = playlist;
    // The input is left alone; only the copy changes. Tracks the library lost are dropped from the
    // current list, unlike in the versions below.
    refreshed.tracks = currentTracks(playlist.tracks, tracksByID);
    if (refreshed.mixVersions) {
        for (MixVersion &version : *refreshed.mixVersions) {
            // An earlier version keeps the tracks the library has lost.
            version.tracks = deduplicated(version.tracks,
                [&](const Track &track) -> std::optional<Track> { return tracksByID.value(track.stableID, track); });
        }
    }
    // Comes after the tracks are matched, since the count must be that of the tracks kept: three
    // stored tracks with one lost are counted as two. A recipe's vibe, when not empty, takes the
    // place of the count.
    refreshed.subtitle = playlistSubtitle(refreshed.mixRecipe, refreshed.tracks.size());
    return refreshed;
}

} // namespace velmo
