/*
 * Reduces a listening history and a library to one set of figures. build() walks the listens once,
 * gathering tracks, albums and artists by key, then ranks the artists, matches the heard tracks
 * against the library and ranks those, and lastly has countDays() spread the listens over calendar
 * days. Artists and albums are told apart by normalizedKey(), tracks by their exact identity.
 * Nothing is kept between calls; the current time and the zone come in as arguments.
 */
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include "platform/text_folding.h"
#include "velmo/library/album_derivation.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

struct TrackAccumulator {
    qint64 count = 0;
    Date lastPlayedAt;
};

struct ArtistAccumulator {
    QString name;
    qint64 count = 0;
    Date lastPlayedAt;
};

// Folding costs more than a lookup, and a history repeats few artists and
// albums many times over: each distinct text is folded once.
class KeyCache {
public:
    const QString &keyOf(const QString &text)
    {
        auto found = m_keys.constFind(text);
        if (found == m_keys.cend())
            found = m_keys.insert(text, MacListeningAnalyticsSnapshot::normalizedKey(text));
        return *found;
    }

private:
    QHash<QString, QString> m_keys;
};

Date dateOf(const QDateTime &dateTime)
{
    return Date::fromUnix(double(dateTime.toMSecsSinceEpoch()) / 1000);
}

QDate dayOf(Date date, const QTimeZone &calendar)
{
    // The floor matters before 1970: half a millisecond before the epoch is -0.5, which a bare
    // cast would turn into 0 and so, in UTC, into the next day.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(date.sinceUnix() * 1000)), calendar).date();
}

QList<MacListeningAnalyticsSnapshot::DayActivity> countDays(
    const QList<MacListeningEvent> &events, const QTimeZone &calendar, Date now, int days)
{
    const int count = std::max(days, 1);
    const QDate today = dayOf(now, calendar);
    struct Window {
        Date start;
        Date end;
    };
    QList<Window> windows;
    QList<MacListeningAnalyticsSnapshot::DayActivity> activity;
    windows.reserve(count);
    activity.reserve(count);
    for (int i = 0; i < count; ++i) {
        // With 7 days, i runs from 0 to 6 and gives today minus 6 up to today.
        const QDate day = today.addDays(i - (count - 1));
        const QDateTime start = day.startOfDay(calendar);
        // The end is the next day's start, not 24 hours later, since a day with a clock change is
        // longer or shorter.
        const QDateTime end = day.addDays(1).startOfDay(calendar);
        // Both lists leave the day out together, so that their indexes keep matching; the result
        // is then shorter than asked.
        if (!start.isValid() || !end.isValid())
            continue;
        windows.append({dateOf(start), dateOf(end)});
        activity.append({dateOf(start), 0});
    }
    if (windows.isEmpty())
        return activity;
    // The windows are consecutive and in order: one search per listen.
    for (const MacListeningEvent &event : events) {
        // Finds the first window starting after the listen, which makes the one before it the only
        // candidate. With windows for the 10th, 11th and 12th, a listen at noon on the 11th stops
        // at the 12th and steps back to the 11th; one at the very start of the 11th also lands
        // there.
        const auto after = std::upper_bound(windows.cbegin(), windows.cend(), event.playedAt,
            [](Date instant, const Window &window) { return instant < window.start; });
        if (after == windows.cbegin())
            continue;
        const auto window = after - 1;
        // The last window has no successor to bound it: without this test a listen later than
        // today would count as today's, and one from a skipped day as the day before's.
        if (event.playedAt < window->end)
            ++activity[window - windows.cbegin()].listenCount;
    }
    return activity;
}

} // namespace

QString MacListeningAnalyticsSnapshot::normalizedKey(const QString &text)
{
    return Text::foldPosix(Text::trimmedWhitespace(text));
}

QString MacListeningAnalyticsSnapshot::RankedArtist::id() const
{
    return normalizedKey(name);
}

// The totals and distinct counts take in every listen, even of a track absent from `tracks`; only
// topTracks and libraryReach are limited to the library.
MacListeningAnalyticsSnapshot MacListeningAnalyticsSnapshot::build(const QList<MacListeningEvent> &events,
    const QList<MacTrack> &tracks, const QTimeZone &calendar, Date now, int days)
{
    MacListeningAnalyticsSnapshot snapshot;
    snapshot.totalListens = events.size();
    snapshot.totalTrackCount = tracks.size();

    KeyCache keys;
    QHash<QString, TrackAccumulator> heardTracks;
    QSet<QString> albums;
    QHash<QString, ArtistAccumulator> artists;
    heardTracks.reserve(events.size());
    for (const MacListeningEvent &event : events) {
        // A copy: the album title below may grow the cache and move its entries.
        const QString artistKey = keys.keyOf(event.artist);
        // The separator keeps the two parts distinct: without it artist "ab" with album "c" and
        // artist "a" with album "bc" would be one entry. Equal titles by different artists count
        // as separate albums.
        albums.insert(artistKey + QChar(0x1F) + keys.keyOf(event.albumTitle));

        auto artist = artists.find(artistKey);
        if (artist == artists.end()) {
            artists.insert(artistKey, {event.artist, 1, event.playedAt});
        } else {
            ++artist->count;
            // On an equal instant the text met first stays.
            if (event.playedAt > artist->lastPlayedAt) {
                artist->name = event.artist;
                artist->lastPlayedAt = event.playedAt;
            }
        }

        TrackAccumulator &track = heardTracks[event.trackID];
        ++track.count;
        // A new entry starts with a default date, so the first listen sets the date outright
        // instead of being compared with it.
        track.lastPlayedAt = track.count == 1 ? event.playedAt : std::max(track.lastPlayedAt, event.playedAt);
    }
    snapshot.heardTrackCount = heardTracks.size();
    snapshot.heardAlbumCount = albums.size();
    snapshot.heardArtistCount = artists.size();

    const Text::StandardCollator collator;

    struct ArtistEntry {
        RankedArtist artist;
        QString key;
    };
    QList<ArtistEntry> rankedArtists;
    rankedArtists.reserve(artists.size());
    for (auto it = artists.cbegin(); it != artists.cend(); ++it)
        rankedArtists.append({{it->name, it->count, it->lastPlayedAt}, it.key()});
    // The hash yields the artists in no fixed order, so the comparison has to settle every pair:
    // more listens first, then the later last listen, then the name.
    std::sort(rankedArtists.begin(), rankedArtists.end(), [&](const ArtistEntry &a, const ArtistEntry &b) {
        if (a.artist.listenCount != b.artist.listenCount)
            return a.artist.listenCount > b.artist.listenCount;
        if (a.artist.lastPlayedAt != b.artist.lastPlayedAt)
            return a.artist.lastPlayedAt > b.artist.lastPlayedAt;
        const int names = collator.compare(a.artist.name, b.artist.name);
        // Names the collation finds equal still need an order: the unique key.
        return names != 0 ? names < 0 : a.key < b.key;
    });
    snapshot.rankedArtists.reserve(rankedArtists.size());
    for (ArtistEntry &entry : rankedArtists)
        snapshot.rankedArtists.append(std::move(entry.artist));

    // The pointer refers into `tracks`, which stays unchanged during the call, so sorting moves no
    // whole tracks. The title is worked out once here instead of in each comparison.
    struct TrackEntry {
        const MacTrack *track;
        TrackAccumulator heard;
        QString title;
    };
    QList<TrackEntry> rankedTracks;
    rankedTracks.reserve(std::min<qsizetype>(heardTracks.size(), tracks.size()));
    qint64 reached = 0;
    QSet<QString> counted;
    for (const MacTrack &track : tracks) {
        const auto heard = heardTracks.constFind(track.libraryID);
        if (heard == heardTracks.cend())
            continue;
        // A library holding one identity twice still reaches it once.
        if (!counted.contains(track.libraryID)) {
            counted.insert(track.libraryID);
            ++reached;
        }
        rankedTracks.append({&track, *heard, AlbumDerivation::effectiveTitle(track)});
    }
    std::sort(rankedTracks.begin(), rankedTracks.end(), [&](const TrackEntry &a, const TrackEntry &b) {
        if (a.heard.count != b.heard.count)
            return a.heard.count > b.heard.count;
        if (a.heard.lastPlayedAt != b.heard.lastPlayedAt)
            return a.heard.lastPlayedAt > b.heard.lastPlayedAt;
        // "abc" and "ABC" collate equal without being identical: the
        // identity decides then too, or the order would not be strict.
        const int titles = a.title == b.title ? 0 : collator.compare(a.title, b.title);
        return titles != 0 ? titles < 0 : a.track->libraryID < b.track->libraryID;
    });
    snapshot.topTracks.reserve(rankedTracks.size());
    for (const TrackEntry &entry : rankedTracks)
        snapshot.topTracks.append({*entry.track, entry.heard.count, entry.heard.lastPlayedAt});

    // An empty library gives 0 instead of a division by zero; 3 tracks reached out of 4 give 0.75.
    snapshot.libraryReach = tracks.isEmpty() ? 0 : double(reached) / double(tracks.size());
    snapshot.dailyActivity = countDays(events, calendar, now, days);
    return snapshot;
}

} // namespace velmo
