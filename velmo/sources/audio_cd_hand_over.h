#pragma once

#include <QStringList>

namespace velmo {

class MacLibrary;

// Hands the copied tracks of a disc to the library's import, which then
// reports "Imported N CD tracks.". While the library is busy with another
// import the files wait for its end instead of being dropped: they are on
// disk and the user was told nothing went wrong.
void handOverCopiedTracks(MacLibrary &library, const QStringList &files);

// "Imported 3 CD tracks.", "Imported 1 CD track."
QString importedTracksStatus(qsizetype count);

} // namespace velmo
