/*
 * Keeps one listening snapshot for the analytics page and derives its tiles, bars and ranking rows
 * from it. A change of the library or of the listening events leads to `rebuild`, and so does
 * local midnight when there is a clock. It builds the snapshot, refills the row lists, hands the
 * same snapshot to an open detail sheet and then emits `snapshotChanged`. The Rediscover tracks
 * are kept apart, since they depend on the library alone. One detail sheet at a time is current; a
 * replaced or finished sheet is deleted later by the event loop.
 */
#include "velmo/hub/mac_analytics_view_model.h"

#include "platform/date_skeleton_format.h"
#include "platform/number_format.h"
#include "platform/player_clock.h"
#include "velmo/hub/mac_analytics_format.h"
#include "velmo/hub/mac_analytics_insight_view_model.h"
#include "velmo/hub/mac_analytics_metric_visual.h"
#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"

#include <QVariantMap>

#include <algorithm>
#include <limits>
#include <numeric>

namespace velmo {

namespace {

// The day in the locale's abbreviated date style ("Dec 15, 2026").
QString abbreviatedDateText(Date date, const QTimeZone &zone)
{
    return dateSkeletonText(date.toDateTime().toTimeZone(zone), QStringLiteral("yMMMd"));
}

} // namespace

// `m_services` must stay declared before the members that are initialised from it, because the
// argument has been moved into it and members are set up in declaration order.
MacAnalyticsViewModel::MacAnalyticsViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_library(m_services.library),
      m_player(m_services.player),
      m_order(m_services.defaults, kOrderKey, allRawValues<MacAnalyticsDashboardSection>())
{
    if (m_library) {
        // A library change can alter both the Rediscover tracks and the figures. New listens alter
        // only the figures, so the player's signal goes straight to `rebuild`.
        connect(m_library, &MacLibrary::tracksChanged, this, [this] {
            rebuildRediscover();
            rebuild();
        });
    }
    if (m_player)
        connect(m_player, &DesktopPlayer::listeningEventsChanged, this, &MacAnalyticsViewModel::rebuild);
    rebuildRediscover();
    rebuild();
    scheduleMidnight();
}

MacAnalyticsViewModel::~MacAnalyticsViewModel() = default;

QStringList MacAnalyticsViewModel::sections()
{
    return allRawValues<MacAnalyticsDashboardSection>();
}

void MacAnalyticsViewModel::rebuild()
{
    // Without a clock the system time is used. A missing player or library counts as having no
    // listens or no tracks, so the page still gets a snapshot.
    const Date now = m_services.clock ? m_services.clock->now() : Date::now();
    m_snapshot
        = MacListeningAnalyticsSnapshot::build(m_player ? m_player->listeningEvents() : QList<MacListeningEvent>(),
            m_library ? m_library->tracks() : QList<MacTrack>(), m_services.calendar, now, kDays);
    ++m_builds;
    // The rows are refilled and the open sheet updated before the signal, so whoever reads the
    // page on `snapshotChanged` finds everything at the same figures.
    setRows();
    if (m_insightSheet)
        m_insightSheet->setSnapshot(m_snapshot);
    Q_EMIT snapshotChanged();
}

void MacAnalyticsViewModel::setRows()
{
    const MacListeningAnalyticsSnapshot &s = m_snapshot;
    const auto tile = [](const QString &title, const QString &value, const QString &symbol,
                          const MacAnalyticsMetricVisual &visual, MacAnalyticsInsight insight) {
        return QVariantMap {{QStringLiteral("title"), title}, {QStringLiteral("value"), value},
            {QStringLiteral("symbol"), symbol}, {QStringLiteral("tint"), insightTint(insight)},
            {QStringLiteral("visual"), QVariant::fromValue(visual)}, {QStringLiteral("insight"), rawValue(insight)}};
    };
    // The picture takes plain ints, so a larger 64-bit count is held at the int maximum instead of
    // wrapping round in the cast.
    QList<int> daily;
    for (const auto &day : s.dailyActivity)
        daily.append(int(std::min<qint64>(day.listenCount, std::numeric_limits<int>::max())));
    const QVariantMap plays = tile(QStringLiteral("Total plays"), integerText(s.totalListens),
        QStringLiteral("waveform"), MacAnalyticsMetricVisual::pulse(daily), MacAnalyticsInsight::totalListens);
    const QVariantMap songs = tile(QStringLiteral("Songs heard"), integerText(s.heardTrackCount),
        QStringLiteral("music.note.list"), MacAnalyticsMetricVisual::records(), MacAnalyticsInsight::songsHeard);
    // The cap only makes the cast to int harmless to the picture: the tile's constellation has
    // seven stars, so any count from 7 up lights them all. The tile's text still shows the full
    // count.
    const QVariantMap artists
        = tile(QStringLiteral("Artists heard"), integerText(s.heardArtistCount), QStringLiteral("person.2.fill"),
            MacAnalyticsMetricVisual::constellation(int(std::min<qint64>(s.heardArtistCount, 1000))),
            MacAnalyticsInsight::artistsHeard);
    const QVariantMap reach = tile(QStringLiteral("Library reach"), reachText(), QStringLiteral("scope"),
        MacAnalyticsMetricVisual::reach(s.libraryReach), MacAnalyticsInsight::libraryReach);
    m_metricTiles = {plays, songs, artists, reach};

    // The row lists are members that are filled again on every rebuild, so they are cleared first
    // or the old rows would stay in front.
    m_rhythmBars.clear();
    const qint64 scale = dayBarScale(s.dailyActivity);
    for (const auto &day : s.dailyActivity) {
        // The empty flag is needed because height alone cannot tell: no listens and 1 listen at a
        // scale of 100 both end up at the minimum of 5.
        m_rhythmBars.append(QVariantMap {{QStringLiteral("height"), rhythmBarHeight(day.listenCount, scale)},
            {QStringLiteral("empty"), day.listenCount == 0},
            {QStringLiteral("weekday"), narrowWeekdayText(day.date, m_services.calendar)},
            {QStringLiteral("tooltip"),
                abbreviatedDateText(day.date, m_services.calendar) + QStringLiteral(": ")
                    + listenCountText(day.listenCount)}});
    }

    m_artistRows.clear();
    for (qsizetype i = 0; i < std::min<qsizetype>(kRowsShown, s.rankedArtists.size()); ++i) {
        const auto &artist = s.rankedArtists[i];
        m_artistRows.append(QVariantMap {{QStringLiteral("rank"), QString::number(i + 1)},
            {QStringLiteral("name"), artist.name}, {QStringLiteral("countText"), listenCountText(artist.listenCount)},
            {QStringLiteral("key"), artist.id()}});
    }

    m_trackRows.clear();
    // Rows are taken from the top of the ranking without gaps, so a row's index is also its index
    // in `topTracks`, which `playTopTrack` relies on. The displayed rank is one higher.
    for (qsizetype i = 0; i < std::min<qsizetype>(kRowsShown, s.topTracks.size()); ++i) {
        const auto &entry = s.topTracks[i];
        m_trackRows.append(QVariantMap {{QStringLiteral("rank"), QString::number(i + 1)},
            {QStringLiteral("title"), AlbumDerivation::effectiveTitle(entry.track)},
            {QStringLiteral("detail"),
                AlbumDerivation::effectiveArtist(entry.track) + QStringLiteral(" · ")
                    + AlbumDerivation::effectiveAlbum(entry.track)},
            {QStringLiteral("countText"), listenCountText(entry.listenCount)}, {QStringLiteral("key"), entry.id()}});
    }
}

void MacAnalyticsViewModel::rebuildRediscover()
{
    QList<MacTrack> tracks = firstAdded(m_library ? m_library->tracks() : QList<MacTrack>(), kRediscoverCount);
    // An unchanged selection ends here, so a library change that leaves the earliest tracks as
    // they were costs no update.
    if (tracks == m_rediscover)
        return;
    const bool had = !m_rediscover.isEmpty();
    m_rediscover = std::move(tracks);
    // The only property behind this signal is whether there are tracks at all, so it is sent when
    // the list becomes empty or stops being empty, not when its tracks change.
    if (had != !m_rediscover.isEmpty())
        Q_EMIT rediscoverChanged();
}

QList<MacTrack> MacAnalyticsViewModel::firstAdded(const QList<MacTrack> &tracks, qsizetype count)
{
    // The library's position breaks ties, so a partial sort gives what a
    // stable sort of the whole library would.
    QList<qsizetype> rows(tracks.size());
    // Row numbers are sorted instead of tracks, which avoids moving whole tracks about and keeps
    // the position at hand for ties. With rows 0 to 3 added on 5, 2, 5 and 1 May and a count of 3,
    // the result is rows 3, 1, 0: row 0 goes before row 2 on the tie.
    std::iota(rows.begin(), rows.end(), 0);
    // `partial_sort` needs its middle inside the range, so a negative count becomes 0 and one
    // beyond the library becomes its size.
    const qsizetype kept = std::clamp<qsizetype>(count, 0, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + kept, rows.end(), [&tracks](qsizetype a, qsizetype b) {
        const Date first = tracks[a].dateAdded;
        const Date second = tracks[b].dateAdded;
        return first != second ? first < second : a < b;
    });
    QList<MacTrack> result;
    result.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i)
        result.append(tracks[rows[i]]);
    return result;
}

void MacAnalyticsViewModel::scheduleMidnight()
{
    // Without a clock there is no timer, and the window moves on only with the next change of the
    // library or the listens.
    if (!m_services.clock)
        return;
    const QDateTime now = m_services.clock->now().toDateTime().toTimeZone(m_services.calendar);
    // Takes the start of the next date rather than adding 24 hours, because a day on which the
    // clocks change can last 23 or 25 hours. `startOfDay` also copes with a zone that skips
    // midnight itself.
    m_nextMidnight = Date::fromDateTime(now.date().addDays(1).startOfDay(m_services.calendar));
    m_midnight
        = m_services.clock->schedule(m_nextMidnight.secondsSince(m_services.clock->now()), [this] { midnightCame(); });
}

void MacAnalyticsViewModel::midnightCame()
{
    // A timer may fire a little early: wait for the day to turn.
    const double left = m_nextMidnight.secondsSince(m_services.clock->now());
    // Rebuilding before the day has turned would give yesterday's window again. A timer that fires
    // 0.2 seconds early is set once more for those 0.2 seconds.
    if (left > 0) {
        m_midnight = m_services.clock->schedule(left, [this] { midnightCame(); });
        return;
    }
    // By now the clock has passed the stored midnight, so the snapshot covers the new day and
    // `scheduleMidnight` aims at the following one.
    rebuild();
    scheduleMidnight();
}

void MacAnalyticsViewModel::playTopTrack(int row)
{
    // Any ranked track is accepted here, not just the eight rows on the page, whereas the detail
    // sheet's `playSong` stops at its shown rows.
    if (!m_player || row < 0 || row >= m_snapshot.topTracks.size())
        return;
    playTopTracks(*m_player, m_snapshot, row);
}

void MacAnalyticsViewModel::playRediscover()
{
    if (!m_player || m_rediscover.isEmpty())
        return;
    // Starts with the earliest added track and passes the whole list along as what to play.
    m_player->play(m_rediscover.first(), m_rediscover, kRediscoverTitle);
}

void MacAnalyticsViewModel::openInsight(const QString &raw)
{
    // A text that names no insight is ignored and leaves an open sheet as it is.
    const auto insight = fromRawValue<MacAnalyticsInsight>(raw);
    if (!insight)
        return;
    if (m_insightSheet) {
        // Its "Done" must not close the new sheet while it waits for deletion.
        m_insightSheet->disconnect(this);
        m_insightSheet->deleteLater();
    }
    // The sheet gets its own copy of the snapshot, and later ones reach it through `rebuild`. As
    // the pointer goes straight from the old sheet to the new, listeners see one change and no
    // moment without a sheet.
    m_insightSheet = new MacAnalyticsInsightViewModel(*insight, m_snapshot, m_player, m_services.calendar, this);
    connect(m_insightSheet, &MacAnalyticsInsightViewModel::finished, this, &MacAnalyticsViewModel::closeInsight);
    Q_EMIT insightSheetChanged();
}

void MacAnalyticsViewModel::closeInsight()
{
    if (!m_insightSheet)
        return;
    // The sheet's own signal is still running.
    m_insightSheet->deleteLater();
    // The QPointer would clear itself only once the deletion has happened, so it is cleared by
    // hand for listeners to find no sheet when the signal arrives.
    m_insightSheet = nullptr;
    Q_EMIT insightSheetChanged();
}

QString MacAnalyticsViewModel::totalListensText() const
{
    return integerText(m_snapshot.totalListens);
}

QString MacAnalyticsViewModel::playsWord() const
{
    // Only exactly 1 takes the singular; 0 reads "plays".
    return m_snapshot.totalListens == 1 ? QStringLiteral("play") : QStringLiteral("plays");
}

QString MacAnalyticsViewModel::pulseSentence() const
{
    // The 14 is written out in the text and must be changed together with `kDays`.
    return m_snapshot.totalListens == 0 ? QStringLiteral("Your listening story starts with the next song.")
                                        : QStringLiteral("Your last 14 days, counted privately on this computer.");
}

QString MacAnalyticsViewModel::pulseAccessibleName() const
{
    return QStringLiteral("Listening pulse, ") + totalListensText() + QStringLiteral(" total plays. Open details");
}

// Passes the counts on without the int limit that the pulse tile's picture applies.
QVariantList MacAnalyticsViewModel::dailyCounts() const
{
    QVariantList counts;
    for (const auto &day : m_snapshot.dailyActivity)
        counts.append(day.listenCount);
    return counts;
}

QString MacAnalyticsViewModel::reachText() const
{
    return percentText(m_snapshot.libraryReach);
}

double MacAnalyticsViewModel::reachProgress() const
{
    return libraryReachProgress(m_snapshot.libraryReach);
}

QString MacAnalyticsViewModel::reachDetail() const
{
    return m_snapshot.heardTrackCount > 0 ? QStringLiteral("Tracks that have entered your rotation")
                                          : QStringLiteral("Every collection has a first spin");
}

QString MacAnalyticsViewModel::heardText() const
{
    return integerText(m_snapshot.heardTrackCount) + QStringLiteral(" heard");
}

QString MacAnalyticsViewModel::songsText() const
{
    return integerText(m_snapshot.totalTrackCount) + QStringLiteral(" songs");
}

double MacAnalyticsViewModel::rhythmBarHeight(qint64 count, qint64 scale)
{
    // A day at the full scale is 88 high: with a scale of 12, 3 listens give 22. The result is
    // never below 5, and a scale under 1 is treated as 1 to avoid dividing by zero. A count above
    // the scale would exceed 88, so the scale must be the largest count shown.
    return std::max(5.0, double(count) * 88.0 / double(std::max<qint64>(1, scale)));
}

} // namespace velmo
