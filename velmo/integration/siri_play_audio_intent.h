#pragma once

#include "platform/result.h"
#include "velmo/integration/siri_entity_queries.h"

#include <QList>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MusicLibrary;

enum class SiriQueueLocation { next, tail };

// What the assistant asks to play, and how.
struct SiriPlayRequest {
    SiriAudioEntity audioEntity;
    bool shuffle = false;
    bool repeat = false;
    std::optional<SiriQueueLocation> queueLocation;
};

// Plays a song or a playlist of the library: shuffled or not, with repeat
// switched to all, or placed next or last in the queue. Main thread.
class SiriPlayAudioIntent {
public:
    // Puts tracks into a random order; the standard one is uniform.
    using RandomOrder = std::function<QList<Track>(QList<Track>)>;
    static QList<Track> uniformRandomOrder(QList<Track> tracks);

    // The playable tracks of the entity: the first playlist or library track
    // with its id; repeats and unplayable tracks dropped. Fails with
    // SiriAudioLibrary::unavailableText() when none is left.
    static Result<QList<Track>> resolveTracks(
        const SiriAudioEntity &audioEntity, const QList<Track> &tracks, const QList<Playlist> &playlists);

    // Resolves, then (only when that succeeded) sets repeat to all when asked,
    // plays or queues, and asks for the now-playing view.
    static Result<void> perform(const SiriPlayRequest &request, MusicLibrary &library, DesktopPlayer &player,
        const std::function<void()> &showNowPlaying, const RandomOrder &randomOrder = uniformRandomOrder);
};

} // namespace velmo
