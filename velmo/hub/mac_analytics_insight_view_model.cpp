/*
 * Turns one listening snapshot into the texts, colours and row models of a single insight's detail
 * sheet. The constructor and `setSnapshot` both go through `refreshRows`, which refills the day,
 * song, artist and reach models whichever insight is shown, while the header texts are worked out
 * from the snapshot when asked for. The selected day is kept as a date rather than a row, so it
 * outlives new figures and is matched again by calendar day. Models are refilled before the change
 * signals go out, so a listener that reacts to a signal reads rows that agree with the texts.
 */
#include "velmo/hub/mac_analytics_insight_view_model.h"

#include "platform/date_skeleton_format.h"
#include "platform/number_format.h"
#include "velmo/hub/mac_analytics_format.h"
#include "velmo/hub/mac_hub_palette.h"
#include "velmo/library/album_derivation.h"
#include "velmo/playback/desktop_player.h"

#include <algorithm>

namespace velmo {

namespace {

// Shown before a day is picked, and again when the picked day is no longer in the snapshot.
const QString kSelectPrompt = QStringLiteral("Select a day to inspect your listening rhythm");

// Replaces the colour's opacity instead of multiplying it. The colour is taken by value, so the
// caller's own stays as it was.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

// The row models are children of this object, so Qt deletes them with it. Their pointers stay the
// same for the sheet's life, and updates replace the rows inside. The player is held through a
// QPointer, which turns null if the player is destroyed first.
MacAnalyticsInsightViewModel::MacAnalyticsInsightViewModel(MacAnalyticsInsight insight,
    MacListeningAnalyticsSnapshot snapshot, DesktopPlayer *player, const QTimeZone &calendar, QObject *parent)
    : QObject(parent),
      m_insight(insight),
      m_snapshot(std::move(snapshot)),
      m_player(player),
      m_calendar(calendar),
      m_days(new ViewRowsModel({"barHeight", "barColor", "weekday", "selected", "accessibleName"}, this)),
      m_songs(new ViewRowsModel({"trackID", "rank", "title", "artist", "countText"}, this)),
      m_artists(new ViewRowsModel({"artistID", "rank", "name", "countText", "share"}, this)),
      m_reachRows(new ViewRowsModel({"title", "value"}, this))
{
    refreshRows();
}

MacAnalyticsInsightViewModel::~MacAnalyticsInsightViewModel() = default;

QString MacAnalyticsInsightViewModel::title() const
{
    // There is no default case, so a compiler that checks switches over enums can point out an
    // insight added later. The empty return is reached only by a value outside the enum.
    switch (m_insight) {
    case MacAnalyticsInsight::totalListens:
        return QStringLiteral("Listening pulse");
    case MacAnalyticsInsight::songsHeard:
        return QStringLiteral("Songs heard");
    case MacAnalyticsInsight::artistsHeard:
        return QStringLiteral("Artists heard");
    case MacAnalyticsInsight::libraryReach:
        return QStringLiteral("Library reach");
    }
    return {};
}

QString MacAnalyticsInsightViewModel::symbol() const
{
    switch (m_insight) {
    case MacAnalyticsInsight::totalListens:
        return QStringLiteral("waveform.path.ecg");
    case MacAnalyticsInsight::songsHeard:
        return QStringLiteral("music.note.list");
    case MacAnalyticsInsight::artistsHeard:
        return QStringLiteral("person.2.fill");
    case MacAnalyticsInsight::libraryReach:
        return QStringLiteral("scope");
    }
    return {};
}

QColor MacAnalyticsInsightViewModel::tint() const
{
    return insightTint(m_insight);
}

QString MacAnalyticsInsightViewModel::formattedValue() const
{
    switch (m_insight) {
    case MacAnalyticsInsight::totalListens:
        return integerText(m_snapshot.totalListens);
    case MacAnalyticsInsight::songsHeard:
        return integerText(m_snapshot.heardTrackCount);
    case MacAnalyticsInsight::artistsHeard:
        return integerText(m_snapshot.heardArtistCount);
    case MacAnalyticsInsight::libraryReach:
        return reachText();
    }
    return {};
}

// Only the library reach text carries a figure, which is why the property follows
// `snapshotChanged` although the other texts are fixed.
QString MacAnalyticsInsightViewModel::detailText() const
{
    switch (m_insight) {
    case MacAnalyticsInsight::totalListens:
        return QStringLiteral("Your complete counted-listen history on this computer");
    case MacAnalyticsInsight::songsHeard:
        return QStringLiteral("Unique tracks that have entered your rotation");
    case MacAnalyticsInsight::artistsHeard:
        return QStringLiteral("Artists represented in your listening history");
    case MacAnalyticsInsight::libraryReach:
        // No singular: "Of 1 tracks in your collection".
        return QStringLiteral("Of ") + integerText(m_snapshot.totalTrackCount)
            + QStringLiteral(" tracks in your collection");
    }
    return {};
}

// Only the two panels that are lists have such a text; the others get an empty string.
QString MacAnalyticsInsightViewModel::emptyText() const
{
    switch (m_insight) {
    case MacAnalyticsInsight::songsHeard:
        return QStringLiteral("Your played tracks will appear here.");
    case MacAnalyticsInsight::artistsHeard:
        return QStringLiteral("Your played artists will appear here.");
    default:
        return {};
    }
}

// Two moments are the same day when their dates in the calendar's zone agree. At UTC+2, 21:30 and
// 22:30 UTC on 1 May are 23:30 on 1 May and 00:30 on 2 May, so they count as different days.
bool MacAnalyticsInsightViewModel::sameDay(Date a, Date b) const
{
    return a.toDateTime().toTimeZone(m_calendar).date() == b.toDateTime().toTimeZone(m_calendar).date();
}

QString MacAnalyticsInsightViewModel::selectedDaySummary() const
{
    if (!m_selectedDay)
        return kSelectPrompt;
    // The summary is looked up afresh on each call, so the count is the current snapshot's and not
    // the one from when the day was picked.
    for (const auto &day : m_snapshot.dailyActivity) {
        if (sameDay(day.date, *m_selectedDay)) {
            return dateSkeletonText(day.date.toDateTime().toTimeZone(m_calendar), QStringLiteral("EEEEMMMd"))
                + QStringLiteral(" · ") + listenCountText(day.listenCount);
        }
    }
    // The day left the window (after midnight).
    return kSelectPrompt;
}

double MacAnalyticsInsightViewModel::reachProgress() const
{
    return libraryReachProgress(m_snapshot.libraryReach);
}

QString MacAnalyticsInsightViewModel::reachText() const
{
    return percentText(m_snapshot.libraryReach);
}

// Leaves the selected day alone: if the new window still holds it, `refreshRows` marks it again.
void MacAnalyticsInsightViewModel::setSnapshot(MacListeningAnalyticsSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    refreshRows();
    Q_EMIT snapshotChanged();
    // The summary quotes a count from the snapshot but is announced only by this signal, so it
    // must go out even though the selection itself did not change.
    Q_EMIT selectionChanged();
}

// Weekdays, spoken dates and the selection's match depend on the zone; songs, artists and reach
// figures do not, so only the day rows are rebuilt.
void MacAnalyticsInsightViewModel::setCalendar(const QTimeZone &calendar)
{
    m_calendar = calendar;
    refreshDays();
    Q_EMIT selectionChanged();
}

void MacAnalyticsInsightViewModel::selectDay(int row)
{
    if (row < 0 || row >= m_snapshot.dailyActivity.size())
        return;
    const Date day = m_snapshot.dailyActivity[row].date;
    // An empty selection equals no day, so the first pick gets through. Picking the selected day
    // again ends here, with no rows set and no signal.
    if (m_selectedDay == day)
        return;
    m_selectedDay = day;
    refreshSelection();
    Q_EMIT selectionChanged();
}

void MacAnalyticsInsightViewModel::playSong(int row)
{
    // The limit is the number of rows shown: with 35 ranked tracks rows 0 to 19 are accepted, with
    // 3 tracks rows 0 to 2. A row can be used as the track's rank because `refreshRows` fills the
    // songs from the top of the same list.
    if (!m_player || row < 0 || row >= std::min<qsizetype>(kListLimit, m_snapshot.topTracks.size()))
        return;
    // Every ranked track, not only the rows shown.
    playTopTracks(*m_player, m_snapshot, row);
}

void MacAnalyticsInsightViewModel::refreshDays()
{
    const qint64 maxCount = dayBarScale(m_snapshot.dailyActivity);
    QList<QVariantMap> rows;
    for (const auto &day : m_snapshot.dailyActivity) {
        const bool selected = m_selectedDay && sameDay(day.date, *m_selectedDay);
        const QDateTime start = day.date.toDateTime().toTimeZone(m_calendar);
        // Heights are in proportion to the scale, with a floor that keeps quiet days visible. With
        // a scale of 12, 3 listens give 170 * 3 / 12 = 42.5, while 0 listens give 0 and are raised
        // to 6. The casts to double keep the fraction.
        rows.append({
            {QStringLiteral("barHeight"),
                std::max(kMinimumBarHeight, kBarHeight * double(day.listenCount) / double(maxCount))},
            {QStringLiteral("barColor"), dayBarColor(day.listenCount, selected)},
            {QStringLiteral("weekday"), narrowWeekdayText(day.date, m_calendar)},
            {QStringLiteral("selected"), selected},
            {QStringLiteral("accessibleName"),
                dateSkeletonText(start, QStringLiteral("EEEEMMMd")) + QStringLiteral(", ")
                    + listenCountText(day.listenCount)},
        });
    }
    m_days->setRows(std::move(rows));
}

void MacAnalyticsInsightViewModel::refreshSelection()
{
    // Only the selection's marks change: the texts stay.
    QList<QVariantMap> rows = m_days->rows();
    // Row i stands for day i, since `refreshDays` adds one row per day in the same order. Going
    // over all the rows, not just the new pick, also removes the mark from the day selected
    // before.
    for (qsizetype i = 0; i < std::min(rows.size(), m_snapshot.dailyActivity.size()); ++i) {
        const auto &day = m_snapshot.dailyActivity[i];
        const bool selected = m_selectedDay && sameDay(day.date, *m_selectedDay);
        rows[i][QStringLiteral("selected")] = selected;
        rows[i][QStringLiteral("barColor")] = dayBarColor(day.listenCount, selected);
    }
    m_days->setRows(std::move(rows));
}

QColor MacAnalyticsInsightViewModel::dayBarColor(qint64 listenCount, bool selected) const
{
    // Selection wins over the count. Otherwise a day with listens is nearly solid and a day
    // without is faint, which tells it apart from a small count raised to the same minimum height.
    return selected ? MacHubPalette::amber() : withAlpha(tint(), listenCount > 0 ? 0.86 : 0.18);
}

// Emits no signal of its own; `setSnapshot` does that once all the models are filled.
void MacAnalyticsInsightViewModel::refreshRows()
{
    refreshDays();

    QList<QVariantMap> songs;
    const qsizetype shownSongs = std::min<qsizetype>(kListLimit, m_snapshot.topTracks.size());
    for (qsizetype i = 0; i < shownSongs; ++i) {
        const auto &ranked = m_snapshot.topTracks[i];
        songs.append({
            {QStringLiteral("trackID"), ranked.id()},
            {QStringLiteral("rank"), QString::number(i + 1)},
            {QStringLiteral("title"), AlbumDerivation::effectiveTitle(ranked.track)},
            {QStringLiteral("artist"), AlbumDerivation::effectiveArtist(ranked.track)},
            {QStringLiteral("countText"), listenCountText(ranked.listenCount)},
        });
    }
    m_songs->setRows(std::move(songs));

    QList<QVariantMap> artists;
    const qsizetype shownArtists = std::min<qsizetype>(kListLimit, m_snapshot.rankedArtists.size());
    // The top artist's count is the full share: counts of 40 and 10 give 1.0 and 0.25. Shares stay
    // within 1 only while the list is ranked highest first. The floor of 1 avoids a division by
    // zero.
    const qint64 topCount = shownArtists > 0 ? std::max<qint64>(1, m_snapshot.rankedArtists[0].listenCount) : 1;
    for (qsizetype i = 0; i < shownArtists; ++i) {
        const auto &ranked = m_snapshot.rankedArtists[i];
        artists.append({
            {QStringLiteral("artistID"), ranked.id()},
            {QStringLiteral("rank"), QString::number(i + 1)},
            {QStringLiteral("name"), ranked.name},
            {QStringLiteral("countText"), listenCountText(ranked.listenCount)},
            {QStringLiteral("share"), double(ranked.listenCount) / double(topCount)},
        });
    }
    m_artists->setRows(std::move(artists));

    // The difference can be negative if more tracks were heard than the total holds, so the row
    // stops at 0: 120 tracks with 45 heard show 75, and 10 with 12 heard show 0.
    const qint64 unheard = m_snapshot.totalTrackCount - m_snapshot.heardTrackCount;
    m_reachRows->setRows({
        {{QStringLiteral("title"), QStringLiteral("Heard songs")},
            {QStringLiteral("value"), integerText(m_snapshot.heardTrackCount)}},
        {{QStringLiteral("title"), QStringLiteral("Unheard songs")},
            {QStringLiteral("value"), integerText(unheard < 1 ? 0 : unheard)}},
        {{QStringLiteral("title"), QStringLiteral("Albums in rotation")},
            {QStringLiteral("value"), integerText(m_snapshot.heardAlbumCount)}},
    });
}

} // namespace velmo
