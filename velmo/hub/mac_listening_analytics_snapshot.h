#pragma once

#include "platform/date.h"
#include "velmo/library/mac_track.h"
#include "velmo/playback/mac_listening_event.h"

#include <QList>
#include <QString>
#include <QTimeZone>

namespace velmo {

// The private listening figures: totals, distinct counts, the share of the
// library heard, the rankings and the listens per day, built in one pure call
// from the counted listens and the library's tracks.
struct MacListeningAnalyticsSnapshot {
    struct RankedArtist {
        // As the artist's latest listen stored it.
        QString name;
        qint64 listenCount = 0;
        Date lastPlayedAt;

        // The artist key.
        QString id() const;
        friend bool operator==(const RankedArtist &, const RankedArtist &) = default;
    };

    struct RankedTrack {
        MacTrack track;
        qint64 listenCount = 0;
        Date lastPlayedAt;

        const QString &id() const { return track.libraryID; }
        friend bool operator==(const RankedTrack &, const RankedTrack &) = default;
    };

    struct DayActivity {
        // The day's first instant in the calendar's zone.
        Date date;
        qint64 listenCount = 0;

        friend bool operator==(const DayActivity &, const DayActivity &) = default;
    };

    qint64 totalListens = 0;
    qint64 totalTrackCount = 0;
    qint64 heardTrackCount = 0;
    qint64 heardAlbumCount = 0;
    qint64 heardArtistCount = 0;
    // 0 to 1.
    double libraryReach = 0;
    QList<RankedArtist> rankedArtists;
    QList<RankedTrack> topTracks;
    // Oldest day first, today last.
    QList<DayActivity> dailyActivity;

    // `days` below 1 counts as 1.
    static MacListeningAnalyticsSnapshot build(const QList<MacListeningEvent> &events, const QList<MacTrack> &tracks,
        const QTimeZone &calendar, Date now, int days);

    // Trimmed, then folded without case or accents, the same in every locale.
    static QString normalizedKey(const QString &text);
};

} // namespace velmo
