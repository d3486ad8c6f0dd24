#pragma once

#include "platform/date.h"
#include "velmo/design/view_rows_model.h"
#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class DesktopPlayer;

// One detail sheet of the analytics page: the insight's header, figure and
// panel, from the snapshot the page handed in. Only the daily chart's day
// selection is the sheet's own; it lives as long as the sheet.
class MacAnalyticsInsightViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the analytics page")
    // "totalListens", "songsHeard", "artistsHeard" or "libraryReach": which panel shows.
    Q_PROPERTY(QString panel READ panel CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QColor tint READ tint CONSTANT)
    Q_PROPERTY(QString formattedValue READ formattedValue NOTIFY snapshotChanged)
    Q_PROPERTY(QString detailText READ detailText NOTIFY snapshotChanged)
    // The daily chart: one row per day, oldest first.
    Q_PROPERTY(QString selectedDaySummary READ selectedDaySummary NOTIFY selectionChanged)
    Q_PROPERTY(velmo::ViewRowsModel *days READ days CONSTANT)
    // The top songs and artists, 20 at most; empty: `emptyText`.
    Q_PROPERTY(velmo::ViewRowsModel *songs READ songs CONSTANT)
    Q_PROPERTY(velmo::ViewRowsModel *artists READ artists CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    // The reach ring's share (0 to 1), its text and the breakdown's rows.
    Q_PROPERTY(double reachProgress READ reachProgress NOTIFY snapshotChanged)
    Q_PROPERTY(QString reachText READ reachText NOTIFY snapshotChanged)
    Q_PROPERTY(velmo::ViewRowsModel *reachRows READ reachRows CONSTANT)

public:
    static constexpr int kListLimit = 20;
    static constexpr double kBarHeight = 170;
    static constexpr double kMinimumBarHeight = 6;

    // Days are compared in `calendar`'s zone (the user's, unless a test says).
    MacAnalyticsInsightViewModel(MacAnalyticsInsight insight, MacListeningAnalyticsSnapshot snapshot,
        DesktopPlayer *player, const QTimeZone &calendar = QTimeZone::systemTimeZone(), QObject *parent = nullptr);
    ~MacAnalyticsInsightViewModel() override;

    MacAnalyticsInsight insight() const { return m_insight; }
    QString panel() const { return rawValue(m_insight); }
    QString title() const;
    QString symbol() const;
    QColor tint() const;
    QString formattedValue() const;
    QString detailText() const;
    QString selectedDaySummary() const;
    QString emptyText() const;
    double reachProgress() const;
    QString reachText() const;
    ViewRowsModel *days() const { return m_days; }
    ViewRowsModel *songs() const { return m_songs; }
    ViewRowsModel *artists() const { return m_artists; }
    ViewRowsModel *reachRows() const { return m_reachRows; }
    const std::optional<Date> &selectedDay() const { return m_selectedDay; }

    // New figures while the sheet is open; the selected day stays.
    void setSnapshot(MacListeningAnalyticsSnapshot snapshot);
    void setCalendar(const QTimeZone &calendar);

    // Selects the day of that row of `days`; the selection is never cleared.
    Q_INVOKABLE void selectDay(int row);
    // Plays the song of that row within every ranked track, titled "Top Tracks".
    Q_INVOKABLE void playSong(int row);
    // "Done" (or Escape): the page closes the sheet.
    Q_INVOKABLE void done() { Q_EMIT finished(); }

Q_SIGNALS:
    void finished();
    void snapshotChanged();
    void selectionChanged();

private:
    bool sameDay(Date a, Date b) const;
    void refreshRows();
    void refreshDays();
    void refreshSelection();
    QColor dayBarColor(qint64 listenCount, bool selected) const;

    MacAnalyticsInsight m_insight;
    MacListeningAnalyticsSnapshot m_snapshot;
    QPointer<DesktopPlayer> m_player;
    QTimeZone m_calendar;
    std::optional<Date> m_selectedDay;
    ViewRowsModel *m_days;
    ViewRowsModel *m_songs;
    ViewRowsModel *m_artists;
    ViewRowsModel *m_reachRows;
};

} // namespace velmo
