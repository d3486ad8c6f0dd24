/*
 * Looks up the library's records for the given tracks and starts the player on the first, with the
 * whole list passed along; the empty check must come before `first`.
 */
#include "velmo/aihub/ai_hub_play.h"

#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_player.h"

namespace velmo {

void playLibraryTracks(const MusicLibrary &library, DesktopPlayer &player, const QList<Track> &tracks)
{
    const QList<MacTrack> records = library.macTracks(tracks);
    if (records.isEmpty())
        return;
    player.play(records.first(), records, std::nullopt);
}

} // namespace velmo
