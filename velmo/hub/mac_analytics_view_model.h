#pragma once

#include "velmo/hub/mac_analytics_insight_view_model.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"
#include "velmo/hub/reorderable_order.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmo {

class DesktopPlayer;
class MacLibrary;
class PlayerClock;
class PlayerTimer;
class UserDefaults;

// The private listening analytics page: one snapshot per change of the
// listens or the library (and at the next local midnight), shared by every
// section, and the sections in the user's order.
class MacAnalyticsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Hub")
    Q_PROPERTY(velmo::ReorderableOrder *order READ order CONSTANT)
    // Every section's raw value, in the default order.
    Q_PROPERTY(QStringList sections READ sections CONSTANT)
    // Listening pulse.
    Q_PROPERTY(QString totalListensText READ totalListensText NOTIFY snapshotChanged)
    Q_PROPERTY(QString playsWord READ playsWord NOTIFY snapshotChanged)
    Q_PROPERTY(QString pulseSentence READ pulseSentence NOTIFY snapshotChanged)
    Q_PROPERTY(QString pulseAccessibleName READ pulseAccessibleName NOTIFY snapshotChanged)
    // The listens of each day of the window, oldest first.
    Q_PROPERTY(QVariantList dailyCounts READ dailyCounts NOTIFY snapshotChanged)
    // The four tiles: title, value, symbol, tint, visual (the picture and
    // its figures), insight.
    Q_PROPERTY(QVariantList metricTiles READ metricTiles NOTIFY snapshotChanged)
    // Listening rhythm: height, empty, weekday, tooltip.
    Q_PROPERTY(QVariantList rhythmBars READ rhythmBars NOTIFY snapshotChanged)
    // Artist orbit: rank, name, countText, key; at most 8.
    Q_PROPERTY(QVariantList artistRows READ artistRows NOTIFY snapshotChanged)
    // Top tracks: rank, title, detail, countText, key; at most 8.
    Q_PROPERTY(QVariantList trackRows READ trackRows NOTIFY snapshotChanged)
    // Library reach.
    Q_PROPERTY(QString reachText READ reachText NOTIFY snapshotChanged)
    Q_PROPERTY(double reachProgress READ reachProgress NOTIFY snapshotChanged)
    Q_PROPERTY(QString reachDetail READ reachDetail NOTIFY snapshotChanged)
    Q_PROPERTY(QString heardText READ heardText NOTIFY snapshotChanged)
    Q_PROPERTY(QString songsText READ songsText NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasRediscover READ hasRediscover NOTIFY rediscoverChanged)
    // The open detail sheet, or none.
    Q_PROPERTY(velmo::MacAnalyticsInsightViewModel *insightSheet READ insightSheet NOTIFY insightSheetChanged)

public:
    static inline const QString kOrderKey = QStringLiteral("analytics.dashboard.order.v3");
    // Days of the window the page shows.
    static constexpr int kDays = 14;
    // Rows of a ranking on the page.
    static constexpr int kRowsShown = 8;
    // Tracks Rediscover plays.
    static constexpr int kRediscoverCount = 40;
    static inline const QString kRediscoverTitle = QStringLiteral("Rediscover");

    struct Services {
        MacLibrary *library = nullptr;
        DesktopPlayer *player = nullptr;
        UserDefaults *defaults = nullptr;
        // The time and the midnight timer.
        PlayerClock *clock = nullptr;
        // The calendar's zone: days begin at its midnight.
        QTimeZone calendar = QTimeZone::systemTimeZone();
    };

    explicit MacAnalyticsViewModel(Services services, QObject *parent = nullptr);
    ~MacAnalyticsViewModel() override;

    ReorderableOrder *order() { return &m_order; }
    static QStringList sections();
    const MacListeningAnalyticsSnapshot &snapshot() const { return m_snapshot; }
    // Snapshots built since construction.
    int snapshotBuilds() const { return m_builds; }

    QString totalListensText() const;
    QString playsWord() const;
    QString pulseSentence() const;
    QString pulseAccessibleName() const;
    QVariantList dailyCounts() const;
    const QVariantList &metricTiles() const { return m_metricTiles; }
    const QVariantList &rhythmBars() const { return m_rhythmBars; }
    const QVariantList &artistRows() const { return m_artistRows; }
    const QVariantList &trackRows() const { return m_trackRows; }
    QString reachText() const;
    double reachProgress() const;
    QString reachDetail() const;
    QString heardText() const;
    QString songsText() const;
    bool hasRediscover() const { return !m_rediscover.isEmpty(); }
    MacAnalyticsInsightViewModel *insightSheet() const { return m_insightSheet; }

    // The first tracks added to the library, oldest first (added together:
    // library order).
    const QList<MacTrack> &rediscoverTracks() const { return m_rediscover; }

    // Plays every ranked track from the one at `row`.
    Q_INVOKABLE void playTopTrack(int row);
    Q_INVOKABLE void playRediscover();
    // Opens the detail sheet of an insight's raw value.
    Q_INVOKABLE void openInsight(const QString &raw);

    // A rhythm bar's height [pt] for a day's listens.
    static double rhythmBarHeight(qint64 count, qint64 scale);
    // The first `count` of `tracks` by the time they were added, ties in
    // their order.
    static QList<MacTrack> firstAdded(const QList<MacTrack> &tracks, qsizetype count);

Q_SIGNALS:
    void snapshotChanged();
    void rediscoverChanged();
    void insightSheetChanged();

private:
    void rebuild();
    void rebuildRediscover();
    void scheduleMidnight();
    void midnightCame();
    void closeInsight();
    void setRows();

    Services m_services;
    QPointer<MacLibrary> m_library;
    QPointer<DesktopPlayer> m_player;
    ReorderableOrder m_order;
    MacListeningAnalyticsSnapshot m_snapshot;
    int m_builds = 0;
    QVariantList m_metricTiles;
    QVariantList m_rhythmBars;
    QVariantList m_artistRows;
    QVariantList m_trackRows;
    QList<MacTrack> m_rediscover;
    QPointer<MacAnalyticsInsightViewModel> m_insightSheet;
    std::unique_ptr<PlayerTimer> m_midnight;
    Date m_nextMidnight;
};

} // namespace velmo
