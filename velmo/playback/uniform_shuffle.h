#pragma once

#include "velmo/library/mac_track.h"

#include <QList>

#include <functional>

namespace velmo {

// A source of uniformly random 64-bit words.
using RandomWords = std::function<quint64()>;

// The system's cryptographically secure source.
RandomWords systemRandomWords();

// A number in 0 ..< `bound` (above 0), every one equally likely: the word
// times the bound, keeping the high half, with the words whose low half falls
// in the biased range drawn again.
quint64 uniformBelow(quint64 bound, const RandomWords &random);

// A uniformly random permutation: a Fisher–Yates pass from the first element.
QList<MacTrack> uniformShuffle(QList<MacTrack> tracks, const RandomWords &random);
// The same from the system's secure source; what the player shuffles with.
QList<MacTrack> uniformShuffle(QList<MacTrack> tracks);

} // namespace velmo
