// Auto-follow: when the queue runs out, the library's tracks nearest to the
// one that just ended keep the music going.
#include "velmo/playback/desktop_player.h"

#include "velmo/library/track.h"
#include "velmo/playback/auto_follow_rules.h"

#include <algorithm>

namespace velmo {

namespace rules = player_rules;

// True comes back only when tracks were appended; on false the queue, its title and its shuffle
// state are left as they were.
bool DesktopPlayer::autoFollow(const MacTrack &seed)
{
    if (!m_autoFollowEnabled || !m_intelligenceLibrary)
        return false;

    QStringList sonicIDs;
    if (m_sonic) {
        const QList<Track> similar
            = m_sonic->similarTracks(Track::fromMacTrack(seed), rules::kAutoFollowSonicLimit, *m_intelligenceLibrary);
        for (const Track &track : similar)
            sonicIDs << track.stableID;
    }

    QSet<QString> recentIDs;
    // The smaller count keeps the start index from going negative: a queue of 3 under a larger
    // limit gives 3, so the loop runs from 0.
    const qsizetype recentCount = std::min(rules::kAutoFollowRecentEntries, m_queue.size());
    for (qsizetype i = m_queue.size() - recentCount; i < m_queue.size(); ++i)
        recentIDs.insert(m_queue[i].libraryID);

    const QList<MacTrack> ranked = rules::autoFollowCandidates(seed, m_knownLibraryTracks, recentIDs, sonicIDs,
        [this](const QString &artist, const MacTrack &seedTrack) { return artistAffinity(artist, seedTrack); });
    if (ranked.isEmpty())
        return false;

    setQueue(m_queue + ranked.first(std::min(rules::kAutoFollowAppendLimit, ranked.size())));
    // A queue that already has a title keeps it.
    if (!m_queueTitle)
        setQueueTitle(kAutoFollowTitle);
    // The saved unshuffled order lacks the appended tracks, so toggling shuffle off later would
    // lose them; the extended order becomes the plain one.
    setUnshuffledQueue(std::nullopt);
    setShuffleEnabled(false);
    persistSession();
    return true;
}

float DesktopPlayer::artistAffinity(const QString &artist, const MacTrack &seed) const
{
    if (!m_graph)
        return 0;
    return m_graph->similarity(artist, Track::fromMacTrack(seed).artist);
}

} // namespace velmo
