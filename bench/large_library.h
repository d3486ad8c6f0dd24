#pragma once

#include "velmo/library/mac_track.h"

#include <QList>

namespace velmo::bench {

// A large library: 100,000 tracks in 10,000 albums, each album with its own
// cover of 48 KiB (random bytes), the files in a folder nobody has.
constexpr int kLargeLibraryTrackCount = 100000;
constexpr int kLargeLibraryTracksPerAlbum = 10;
constexpr qsizetype kLargeLibraryCoverSize = 48 * 1024;

// The first `trackCount` tracks of that library (a cover every 10 tracks).
QList<MacTrack> makeLargeLibrary(int trackCount = kLargeLibraryTrackCount);

} // namespace velmo::bench
