/*
 * Answers the assistant's look-ups by identifier, by text and for suggestions from the
 * MusicLibrary passed to each call. Two templates carry the song, playlist and album queries: one
 * maps ids to candidates, the other filters by text, and both build an entity only for a hit. Song
 * and artist queries start from the playable tracks, while playlists and albums are taken as the
 * library lists them. SiriAudioSearch joins the song and playlist queries into one list.
 */
#include "velmo/integration/siri_entity_queries.h"

#include "platform/text_folding.h"
#include "velmo/library/music_library.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velmo {

namespace {

// For each identifier, the entity of the first candidate with it.
template<typename Entity, typename Candidate>
QList<Entity> lookUp(const QList<Candidate> &candidates, const QList<QUuid> &identifiers)
{
    // Maps each id to a row in candidates. With candidates A, B, A, the ids B, A, B read rows 1,
    // 0, 1; the second A is never used because insert() runs only for a new id.
    QHash<QUuid, qsizetype> firstRow;
    for (qsizetype row = 0; row < candidates.size(); ++row) {
        if (!firstRow.contains(candidates[row].id))
            firstRow.insert(candidates[row].id, row);
    }
    QList<Entity> found;
    for (const QUuid &id : identifiers) {
        const auto row = firstRow.constFind(id);
        if (row != firstRow.constEnd())
            found.append(Entity::from(candidates[*row]));
    }
    return found;
}

// Results keep the order of the candidates; there is no ranking. Candidate must be a type that
// Entity::from() accepts.
template<typename Entity, typename Candidate, typename Fields>
QList<Entity> matching(const QList<Candidate> &candidates, const QString &text, Fields fields)
{
    QList<Entity> found;
    for (const Candidate &candidate : candidates) {
        if (SiriAudioLibrary::matches(text, fields(candidate)))
            found.append(Entity::from(candidate));
    }
    return found;
}

QStringList songFields(const Track &track)
{
    return {track.title, track.artist, track.albumTitle};
}

} // namespace

namespace SiriSongQuery {

QList<SiriSongEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers)
{
    // Filtering comes before the look-up, so an unplayable track counts as unknown and cannot hide
    // a playable one with the same id.
    return lookUp<SiriSongEntity>(SiriAudioLibrary::playableTracks(library.tracks()), identifiers);
}

QList<SiriSongEntity> entitiesMatching(const MusicLibrary &library, const QString &text)
{
    return matching<SiriSongEntity>(SiriAudioLibrary::playableTracks(library.tracks()), text, songFields);
}

QList<SiriSongEntity> suggestedEntities(const MusicLibrary &library)
{
    QList<SiriSongEntity> songs;
    for (const Track &track : SiriAudioLibrary::playableTracks(library.tracks())) {
        // Tested before appending, so the limit counts playable tracks and the list never exceeds
        // it.
        if (songs.size() == kSuggestionLimit)
            break;
        songs.append(SiriSongEntity::from(track));
    }
    return songs;
}

} // namespace SiriSongQuery

namespace SiriPlaylistQuery {

QList<SiriPlaylistEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers)
{
    // A playlist without playable tracks is still returned, with a trackCount of 0; the play
    // intent refuses it later.
    return lookUp<SiriPlaylistEntity>(library.playlists(), identifiers);
}

QList<SiriPlaylistEntity> entitiesMatching(const MusicLibrary &library, const QString &text)
{
    // Only the playlist's name is searched, not the tracks in it.
    return matching<SiriPlaylistEntity>(
        library.playlists(), text, [](const Playlist &playlist) { return QStringList {playlist.name}; });
}

QList<SiriPlaylistEntity> suggestedEntities(const MusicLibrary &library)
{
    QList<SiriPlaylistEntity> playlists;
    for (const Playlist &playlist : library.playlists())
        playlists.append(SiriPlaylistEntity::from(playlist));
    return playlists;
}

} // namespace SiriPlaylistQuery

namespace SiriArtistQuery {

QStringList artistNames(const MusicLibrary &library)
{
    struct Name {
        // UTF-32 makes the comparison go by code point. In UTF-16, U+1F600 starts with 0xD83D and
        // would sort before U+FF21; here it sorts after it.
        std::u32string key;
        QString spelling;
    };
    std::vector<Name> names;
    QSet<QString> seen;
    for (const Track &track : SiriAudioLibrary::playableTracks(library.tracks())) {
        // "é" as one character and as "e" with a combining accent compose to the same text and
        // count once. Spellings that differ in case stay separate.
        const QString composed = Text::nfc(track.artist);
        if (seen.contains(composed))
            continue;
        seen.insert(composed);
        names.push_back({composed.toStdU32String(), track.artist});
    }
    // The keys are distinct because of `seen`, so an unstable sort still gives one fixed order.
    std::sort(names.begin(), names.end(), [](const Name &a, const Name &b) { return a.key < b.key; });
    QStringList sorted;
    for (const Name &name : names)
        sorted.append(name.spelling);
    return sorted;
}

QList<SiriArtistEntity> entities(const MusicLibrary &library, const QStringList &identifiers)
{
    QSet<QString> known;
    // artistNames() returns the spellings found in the tracks, so they are composed again before
    // comparing.
    for (const QString &name : artistNames(library))
        known.insert(Text::nfc(name));
    QList<SiriArtistEntity> found;
    for (const QString &identifier : identifiers) {
        if (known.contains(Text::nfc(identifier)))
            found.append(SiriArtistEntity::named(identifier));
    }
    return found;
}

QList<SiriArtistEntity> entitiesMatching(const MusicLibrary &library, const QString &text)
{
    QList<SiriArtistEntity> found;
    for (const QString &name : artistNames(library)) {
        if (SiriAudioLibrary::matches(text, {name}))
            found.append(SiriArtistEntity::named(name));
    }
    return found;
}

} // namespace SiriArtistQuery

namespace SiriAlbumQuery {

QList<SiriAlbumEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers)
{
    return lookUp<SiriAlbumEntity>(library.albums(), identifiers);
}

QList<SiriAlbumEntity> entitiesMatching(const MusicLibrary &library, const QString &text)
{
    return matching<SiriAlbumEntity>(library.albums(), text, [](const Album &album) {
        return QStringList {album.title, album.artist};
    });
}

} // namespace SiriAlbumQuery

namespace SiriAudioSearch {

// The text is used only for searchQuery; Criteria::other falls through to the empty list.
QList<SiriAudioEntity> values(const MusicLibrary &library, Criteria criteria, const QString &text)
{
    QList<SiriAudioEntity> values;
    if (criteria == Criteria::unspecified) {
        for (const SiriSongEntity &song : SiriSongQuery::suggestedEntities(library))
            values.append(song);
    } else if (criteria == Criteria::searchQuery) {
        const QList<SiriSongEntity> songs = SiriSongQuery::entitiesMatching(library, text);
        // Playlists go in before songs. A song that matches is listed even when a playlist
        // containing it matches too.
        for (const SiriPlaylistEntity &playlist : SiriPlaylistQuery::entitiesMatching(library, text))
            values.append(playlist);
        for (const SiriSongEntity &song : songs)
            values.append(song);
    }
    return values;
}

} // namespace SiriAudioSearch

} // namespace velmo
