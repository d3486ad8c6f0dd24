/*
 * Ranks the library against a seed track without keeping any state between calls. Tracks are
 * filtered first, then each one left gets a score and a collation key, and a sort over both gives
 * the order.
 */
#include "velmo/playback/auto_follow_rules.h"

#include "platform/text_folding.h"
#include "velmo/library/track.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace velmo::player_rules {

namespace {

bool sameText(const QString &a, const QString &b)
{
    // Normalising first makes a precomposed é equal to an e with a combining accent.
    return Text::nfc(a).compare(Text::nfc(b), Qt::CaseInsensitive) == 0;
}

} // namespace

double autoFollowScore(
    const MacTrack &candidate, const MacTrack &seed, const ArtistAffinity &affinity, const SonicRanks &sonicRanks)
{
    const Track shown = Track::fromMacTrack(candidate);
    const Track seedShown = Track::fromMacTrack(seed);
    // With affinity 0.5, the seed's artist, another album and rank 3, the score is 50 + 80 + 57 =
    // 187.
    double score = 100.0 * double(affinity(shown.artist, seed));
    if (sameText(shown.artist, seedShown.artist))
        score += 80;
    if (sameText(shown.albumTitle, seedShown.albumTitle))
        score += 35;
    const auto rank = sonicRanks.constFind(candidate.libraryID);
    if (rank != sonicRanks.cend())
        score += double(std::max<qsizetype>(0, 60 - *rank));
    return score;
}

bool autoFollowOrder(const AutoFollowCandidate &a, const AutoFollowCandidate &b)
{
    // Scores are compared exactly: a tolerance would break the consistent ordering the sort relies
    // on.
    if (a.score != b.score)
        return a.score > b.score;
    return a.key.compare(b.key) < 0;
}

QList<MacTrack> autoFollowCandidates(const MacTrack &seed, const QList<MacTrack> &library,
    const QSet<QString> &recentIDs, const QStringList &sonicIDs, const ArtistAffinity &affinity)
{
    SonicRanks ranks;
    // An id listed twice keeps its last place, since `insert` replaces the earlier value.
    for (qsizetype i = 0; i < sonicIDs.size(); ++i)
        ranks.insert(sonicIDs[i], i);

    QList<MacTrack> candidates;
    for (const MacTrack &track : library) {
        if (track.libraryID != seed.libraryID && !recentIDs.contains(track.libraryID))
            candidates.append(track);
    }
    // Recently queued tracks come back rather than the music stopping.
    if (candidates.isEmpty()) {
        for (const MacTrack &track : library) {
            if (track.libraryID != seed.libraryID)
                candidates.append(track);
        }
    }

    // Each candidate is scored and keyed once, not once per comparison.
    QCollator collator {QLocale()};
    // Must come before the first `sortKey`, because a key is built with the collator's settings at
    // that moment.
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<AutoFollowCandidate> scored;
    scored.reserve(size_t(candidates.size()));
    for (const MacTrack &track : std::as_const(candidates)) {
        const Track shown = Track::fromMacTrack(track);
        const QString key = shown.artist + QLatin1Char('|') + shown.albumTitle + QLatin1Char('|') + shown.title;
        scored.push_back({track, autoFollowScore(track, seed, affinity, ranks), collator.sortKey(key)});
    }
    std::stable_sort(scored.begin(), scored.end(), autoFollowOrder);

    QList<MacTrack> ranked;
    ranked.reserve(qsizetype(scored.size()));
    // The tracks are moved out, so `scored` must not be read after this loop.
    for (AutoFollowCandidate &candidate : scored)
        ranked.append(std::move(candidate.track));
    return ranked;
}

} // namespace velmo::player_rules
