#pragma once

#include "velmo/library/mac_track.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmo {

// How auto-follow ranks the library against the track that just ended, as
// pure functions over values. Artist, album and title are the ones the user
// sees: their edit when there is one, else the tags.
namespace player_rules {

// Sonic neighbours asked for, last queue entries left out, tracks appended.
inline constexpr int kAutoFollowSonicLimit = 50;
inline constexpr qsizetype kAutoFollowRecentEntries = 20;
inline constexpr qsizetype kAutoFollowAppendLimit = 10;

// How alike a candidate's artist is to the seed's: 0 … 1.
using ArtistAffinity = std::function<float(const QString &artist, const MacTrack &seed)>;
// libraryID → place among the sonic neighbours, 0 for the nearest.
using SonicRanks = QHash<QString, qsizetype>;

// 100 × the artist affinity, + 80 for the seed's artist, + 35 for its album
// (both compared without regard to case), + 60 − rank for a sonic neighbour
// (never below 0).
double autoFollowScore(
    const MacTrack &candidate, const MacTrack &seed, const ArtistAffinity &affinity, const SonicRanks &sonicRanks);

// A scored candidate with its "artist|album|title" key in the user's
// locale, case-insensitive.
struct AutoFollowCandidate {
    MacTrack track;
    double score = 0;
    QCollatorSortKey key;
};

// Higher scores first; equal scores by their keys.
bool autoFollowOrder(const AutoFollowCandidate &a, const AutoFollowCandidate &b);

// The library's tracks other than the seed and the recent ids, best first;
// when that leaves none, every track but the seed. `sonicIDs` are the seed's
// neighbours' libraryIDs, nearest first. Equal candidates keep library order.
QList<MacTrack> autoFollowCandidates(const MacTrack &seed, const QList<MacTrack> &library,
    const QSet<QString> &recentIDs, const QStringList &sonicIDs, const ArtistAffinity &affinity);

} // namespace player_rules

} // namespace velmo
