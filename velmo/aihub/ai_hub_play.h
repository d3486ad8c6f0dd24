#pragma once

#include "velmo/library/track.h"

#include <QList>

namespace velmo {

class DesktopPlayer;
class MusicLibrary;

// Plays tracks the AI screens hold as the library's own records, in order,
// from the first that is still in the library; nothing when none is.
void playLibraryTracks(const MusicLibrary &library, DesktopPlayer &player, const QList<Track> &tracks);

} // namespace velmo
