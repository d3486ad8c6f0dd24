/*
 * Copies library records into plain value entities for the assistant and flattens those entities
 * into D-Bus dictionaries. The from() functions read a Track, Album or Playlist, and the
 * toBusMap() overloads nest artists, and a song's album if set, inside the outer map. The
 * playability test and the text match defined here are shared rules that playlist totals, entity
 * queries and the play intent build on. Nothing is kept between calls, so an entity is a snapshot
 * that does not follow later library changes.
 */
#include "velmo/integration/siri_entities.h"

#include "platform/json_coding.h"
#include "platform/text_folding.h"

#include <QVariantList>

#include <algorithm>

namespace velmo {

// Id and name are the same text, so SiriArtistQuery can find the artist again from the id alone.
SiriArtistEntity SiriArtistEntity::named(const QString &name)
{
    SiriArtistEntity artist;
    artist.id = name;
    artist.name = name;
    return artist;
}

SiriAlbumEntity SiriAlbumEntity::from(const Album &album)
{
    SiriAlbumEntity entity;
    entity.id = album.id;
    entity.title = album.title;
    entity.artistName = album.artist;
    // The whole artist text becomes one entry; a text naming several artists is not split.
    entity.artists = {SiriArtistEntity::named(album.artist)};
    return entity;
}

// Leaves album, composers, composerName and the recording code unset, so the song's map has an
// empty "composers" list and no key for the other three.
SiriSongEntity SiriSongEntity::from(const Track &track)
{
    SiriSongEntity entity;
    entity.id = track.id;
    entity.title = track.title;
    entity.artistName = track.artist;
    entity.albumTitle = track.albumTitle;
    entity.artists = {SiriArtistEntity::named(track.artist)};
    entity.duration = double(track.durationSeconds);
    return entity;
}

QString SiriPlaylistOwner::rawValue(SiriPlaylistOwnerCases kind)
{
    return kind == SiriPlaylistOwnerCases::curator ? QStringLiteral("curator") : QStringLiteral("person");
}

std::optional<SiriPlaylistOwner::SiriPlaylistOwnerCases> SiriPlaylistOwner::caseFromRawValue(const QString &raw)
{
    // Compares against rawValue() so the spellings exist in one place. The match is exact:
    // "Curator" gives no case. A new case has to be added to this list as well.
    for (const auto kind : {SiriPlaylistOwnerCases::curator, SiriPlaylistOwnerCases::person}) {
        if (raw == rawValue(kind))
            return kind;
    }
    return std::nullopt;
}

SiriPlaylistOwner::SiriPlaylistOwnerCases SiriPlaylistOwner::kind() const
{
    // Depends on the order of the variant's alternatives: index 0 is the curator's QString.
    // Swapping them would swap the kinds.
    return value.index() == 0 ? SiriPlaylistOwnerCases::curator : SiriPlaylistOwnerCases::person;
}

SiriPlaylistEntity SiriPlaylistEntity::from(const Playlist &playlist)
{
    SiriPlaylistEntity entity;
    entity.id = playlist.id;
    entity.title = playlist.name;
    qint64 seconds = 0;
    for (const Track &track : playlist.tracks) {
        // Count and duration skip the same tracks. Of tracks lasting 200, 180 and 240 seconds, the
        // second without a bookmark, trackCount is 2 and totalDuration 440.
        if (!SiriAudioLibrary::isPlayable(track))
            continue;
        ++entity.trackCount;
        seconds += track.durationSeconds;
    }
    entity.totalDuration = double(seconds);
    // The two built-in playlists are known by fixed ids and count as curated, not created. An AI
    // mix that is not built in gets both flags true, any other playlist only createdByMe.
    const bool builtIn = playlist.id == favoritesPlaylistID || playlist.id == dailyMixPlaylistID;
    entity.createdByMe = !builtIn;
    entity.curatedForMe = playlist.isAIMix() || builtIn;
    return entity;
}

QString SiriPlaylistEntity::displaySubtitle() const
{
    return QStringLiteral("%1 tracks").arg(trackCount);
}

namespace SiriAudioLibrary {

QString unavailableText()
{
    return QStringLiteral(
        "That song or playlist has no available music in your velmo library. Open the app to check its files.");
}

bool isPlayable(const Track &track)
{
    return track.bookmark && !track.bookmark->isEmpty();
}

QList<Track> playableTracks(const QList<Track> &tracks)
{
    // Most libraries are playable throughout: the list itself, shared
    // rather than copied record by record.
    if (std::all_of(tracks.cbegin(), tracks.cend(), isPlayable))
        return tracks;
    QList<Track> playable;
    for (const Track &track : tracks) {
        if (isPlayable(track))
            playable.append(track);
    }
    return playable;
}

// Terms may be found in different fields and inside words: "abba old" matches title "Gold" with
// artist "ABBA".
bool matches(const QString &text, const QStringList &fields)
{
    QStringList terms;
    QString term;
    for (const QChar character : text) {
        if (character.isSpace()) {
            // The test skips runs of white space, which would otherwise add empty terms; the
            // exchange leaves term empty for the next word.
            if (!term.isEmpty())
                terms.append(std::exchange(term, {}));
        } else {
            term.append(character);
        }
    }
    // The last word has no white space after it to close it.
    if (!term.isEmpty())
        terms.append(term);
    // With no terms the loop below would reject nothing, and a blank text would match every
    // candidate.
    if (terms.isEmpty())
        return false;
    // Fields and terms go through the same folding, otherwise they could not be compared.
    const QString haystack = Text::foldPosix(fields.join(QLatin1Char(' ')));
    for (const QString &each : std::as_const(terms)) {
        if (!haystack.contains(Text::foldPosix(each)))
            return false;
    }
    return true;
}

} // namespace SiriAudioLibrary

namespace {

QVariantList artistMaps(const QList<SiriArtistEntity> &artists)
{
    QVariantList maps;
    for (const SiriArtistEntity &artist : artists)
        maps.append(toBusMap(artist));
    return maps;
}

// Tests presence, not content: an optional holding an empty string is still written.
void insertIfPresent(QVariantMap &map, const QString &key, const std::optional<QString> &value)
{
    if (value)
        map.insert(key, *value);
}

} // namespace

QVariantMap toBusMap(const SiriSongEntity &song)
{
    QVariantMap map {{"id", Json::uuidText(song.id)}, {"title", song.title}, {"artistName", song.artistName},
        {"artists", artistMaps(song.artists)}, {"composers", artistMaps(song.composers)}, {"duration", song.duration},
        {"displayTitle", song.displayTitle()}, {"displaySubtitle", song.displaySubtitle()}};
    insertIfPresent(map, QStringLiteral("albumTitle"), song.albumTitle);
    insertIfPresent(map, QStringLiteral("composerName"), song.composerName);
    insertIfPresent(map, QStringLiteral("internationalStandardRecordingCode"), song.internationalStandardRecordingCode);
    // The nested album map carries an empty "songs" list, so nesting ends there and never leads
    // back to a song.
    if (song.album)
        map.insert(QStringLiteral("album"), toBusMap(*song.album));
    return map;
}

QVariantMap toBusMap(const SiriAlbumEntity &album)
{
    QVariantMap map {{"id", Json::uuidText(album.id)}, {"title", album.title}, {"artistName", album.artistName},
        {"artists", artistMaps(album.artists)}, {"songs", QVariantList()}, {"displayTitle", album.displayTitle()},
        {"displaySubtitle", album.displaySubtitle()}};
    insertIfPresent(map, QStringLiteral("universalProductCode"), album.universalProductCode);
    return map;
}

QVariantMap toBusMap(const SiriArtistEntity &artist)
{
    // The empty lists are written without reading the entity, which keeps the keys present and
    // ends the recursion between artists and albums.
    return {{"id", artist.id}, {"name", artist.name}, {"albums", QVariantList()}, {"songs", QVariantList()},
        {"displayTitle", artist.displayTitle()}};
}

QVariantMap toBusMap(const SiriPlaylistEntity &playlist)
{
    QVariantMap map {{"id", Json::uuidText(playlist.id)}, {"title", playlist.title},
        {"trackCount", playlist.trackCount}, {"totalDuration", playlist.totalDuration},
        {"displayTitle", playlist.displayTitle()}, {"displaySubtitle", playlist.displaySubtitle()}};
    // Tests whether the flag is set, not its value, so a stored false is sent too.
    if (playlist.createdByMe)
        map.insert(QStringLiteral("createdByMe"), *playlist.createdByMe);
    if (playlist.curatedForMe)
        map.insert(QStringLiteral("curatedForMe"), *playlist.curatedForMe);
    if (playlist.owner) {
        const SiriPlaylistOwner &owner = *playlist.owner;
        // Only the owner's name is sent, not which kind it is. kind() picks the alternative first
        // because std::get throws on the wrong one.
        map.insert(QStringLiteral("owner"),
            owner.kind() == SiriPlaylistOwner::SiriPlaylistOwnerCases::curator
                ? std::get<QString>(owner.value)
                : std::get<SiriIntentPerson>(owner.value).displayName);
    }
    return map;
}

} // namespace velmo
