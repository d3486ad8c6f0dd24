/*
 * Resolves a requested song or playlist to playable library tracks, then plays them or places them
 * in the player's queue. Only the id is taken from the entity, so an old snapshot still resolves
 * against the current library. Each check that can return an error comes before the first change
 * to the player, so a refused request leaves its repeat mode and queue alone.
 */
#include "velmo/integration/siri_play_audio_intent.h"

#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace velmo {

namespace {

// The one error for a vanished entity, an entity without playable tracks and an empty queue.
Error unavailable()
{
    return Error::failure(SiriAudioLibrary::unavailableText());
}

// The ids the entity stands for, or none when the library no longer has it.
std::optional<QList<QUuid>> wantedIdentifiers(
    const SiriAudioEntity &audioEntity, const QList<Track> &tracks, const QList<Playlist> &playlists)
{
    if (const auto *playlistEntity = std::get_if<SiriPlaylistEntity>(&audioEntity)) {
        const auto playlist = std::find_if(playlists.cbegin(), playlists.cend(),
            [&](const Playlist &candidate) { return candidate.id == playlistEntity->id; });
        if (playlist == playlists.cend())
            return std::nullopt;
        // Only ids are taken from the playlist; resolveTracks() finds the library's own records
        // for them. An empty playlist gives an empty list here and is refused there.
        QList<QUuid> identifiers;
        for (const Track &track : playlist->tracks)
            identifiers.append(track.id);
        return identifiers;
    }
    const QUuid &id = std::get<SiriSongEntity>(audioEntity).id;
    if (std::none_of(tracks.cbegin(), tracks.cend(), [&](const Track &track) { return track.id == id; }))
        return std::nullopt;
    return QList<QUuid> {id};
}

} // namespace

QList<Track> SiriPlayAudioIntent::uniformRandomOrder(QList<Track> tracks)
{
    std::shuffle(tracks.begin(), tracks.end(), *QRandomGenerator::global());
    return tracks;
}

Result<QList<Track>> SiriPlayAudioIntent::resolveTracks(
    const SiriAudioEntity &audioEntity, const QList<Track> &tracks, const QList<Playlist> &playlists)
{
    const std::optional<QList<QUuid>> wanted = wantedIdentifiers(audioEntity, tracks, playlists);
    if (!wanted)
        return unavailable();
    // Points into `tracks`, which must stay unchanged while the map is used. Playability is tested
    // first, so an unplayable record cannot hide a playable one with the same id.
    QHash<QUuid, const Track *> playable;
    for (const Track &track : tracks) {
        if (SiriAudioLibrary::isPlayable(track) && !playable.contains(track.id))
            playable.insert(track.id, &track);
    }
    QSet<QUuid> seen;
    QList<Track> taken;
    for (const QUuid &id : *wanted) {
        // For a playlist A, B, A, C with B unplayable, the result is A, C.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        if (const Track *track = playable.value(id))
            taken.append(*track);
    }
    if (taken.isEmpty())
        return unavailable();
    return taken;
}

Result<void> SiriPlayAudioIntent::perform(const SiriPlayRequest &request, MusicLibrary &library, DesktopPlayer &player,
    const std::function<void()> &showNowPlaying, const RandomOrder &randomOrder)
{
    Result<QList<Track>> resolved = resolveTracks(request.audioEntity, library.tracks(), library.playlists());
    if (!resolved)
        return resolved.error();
    const QList<Track> &tracks = *resolved;
    // The order is randomised here only for queue placement; shufflePlay() below gets the tracks
    // in their resolved order.
    const QList<MacTrack> queue
        = library.macTracks(request.shuffle && request.queueLocation ? randomOrder(tracks) : tracks);
    // Also needed for queue.first() below, which requires a non-empty list.
    if (queue.isEmpty())
        return unavailable();

    if (request.repeat) {
        // Steps the mode round until it is all, so cycleRepeatMode() has to reach that mode. A
        // request without repeat leaves the mode as it is.
        while (player.repeatMode() != DesktopRepeatMode::all)
            player.cycleRepeatMode();
    }
    // Placement needs a current track. With nothing current, a request for next or tail starts
    // playback instead, shuffled if asked.
    const bool placed = request.queueLocation && player.currentTrack();
    if (placed && *request.queueLocation == SiriQueueLocation::next)
        player.playNext(queue);
    else if (placed)
        player.addToQueue(queue);
    else if (request.shuffle)
        player.shufflePlay(library.macTracks(tracks));
    else
        player.play(queue.first(), queue, std::nullopt);
    // An empty std::function throws when called, so the callback may be left out.
    if (showNowPlaying)
        showNowPlaying();
    return {};
}

} // namespace velmo
