#pragma once

#include "velmo/playback/mac_playback_persistence.h"

#include <QUuid>

namespace velmo::test {

// A full listening history and a session that move on with each step, so
// that every stored value tells which step wrote it.

inline QUuid numberedUuid(int n)
{
    return QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

inline MacListeningEvent listeningEvent(int n)
{
    return {numberedUuid(n), QStringLiteral("track-%1").arg(n % 1000), QStringLiteral("Song %1").arg(n),
        QStringLiteral("Artist"), QStringLiteral("Album"), 201, Date::fromReference(700000000.5 + n)};
}

// The 25,000 events from `step` on.
inline QList<MacListeningEvent> listeningEvents(int step)
{
    QList<MacListeningEvent> events;
    events.reserve(MacPlaybackPersistence::kListeningEventLimit);
    for (int n = step; n < step + MacPlaybackPersistence::kListeningEventLimit; ++n)
        events.append(listeningEvent(n));
    return events;
}

// 1,000 tracks; "track-0" holds the step.
inline PlayCountMap playCounts(int step)
{
    PlayCountMap counts;
    for (int track = 0; track < 1000; ++track)
        counts.insert(QStringLiteral("track-%1").arg(track), track + step);
    return counts;
}

inline LastPlayedMap lastPlayed(int step)
{
    LastPlayedMap times;
    for (int track = 0; track < 1000; ++track)
        times.insert(QStringLiteral("track-%1").arg(track), Date::fromUnix(1.6e9 + track + step));
    return times;
}

// A queue of 100 tracks; `elapsed` holds the step.
inline MacPlaybackSession sessionAt(int step)
{
    MacPlaybackSession session;
    for (int track = 0; track < 100; ++track)
        session.queueIDs.append(numberedUuid(track).toString(QUuid::WithoutBraces).toUpper());
    session.currentTrackID = session.queueIDs[step % 100];
    session.elapsed = step;
    session.duration = 240;
    session.queueTitle = QStringLiteral("Blue Hour");
    session.playCounted = step % 2 == 1;
    session.savedAt = Date::fromReference(700000000.0 + step);
    return session;
}

} // namespace velmo::test
