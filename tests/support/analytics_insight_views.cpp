/*
 * Makes catalogue entries that show one analytics insight over a fixed pattern of listens. A
 * helper invents the events by cycling through the library's tracks, then reduces them to a 14-day
 * snapshot ending on 27 March 2026. The entry's callback builds that snapshot when it runs, so it
 * uses the tracks the library holds at that moment.
 */
#include "tests/support/analytics_insight_views.h"

#include "velmo/hub/mac_analytics_insight_view_model.h"
#include "velmo/library/mac_library.h"

#include <QTimeZone>

namespace velmo::test {

namespace {

const QUrl kSample(QStringLiteral("qrc:/velmo/tests/hub/InsightSheetSample.qml"));

MacListeningAnalyticsSnapshot sampleSnapshot(const QList<MacTrack> &tracks)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate today(2026, 3, 27);
    // Listens per day, oldest first, with the last entry on `today`. The peak of 9 is at index 8,
    // five days earlier, on 22 March.
    const QList<int> perDay {2, 0, 4, 6, 3, 0, 1, 5, 9, 2, 0, 7, 4, 3};
    const QStringList removed {"Mara Quell", "The Low Hum", "Ines Varga", "Northbound Choir", "Tomasz Reed"};
    QList<MacListeningEvent> events;
    int serial = 0;
    auto add = [&](QDate day, int minutes) {
        MacListeningEvent event;
        // Six tracks, some more often than others; every fifth listen a removed one.
        static constexpr int kOrder[] = {0, 1, 0, 2, 3, 0, 1, 4, 5, 2, 0, 3, 1, 4};
        // Serials 4, 9, 14 and so on take a removed artist: 4 / 5 gives index 0, 9 / 5 gives 1,
        // and 29 / 5 wraps back to 0. With an empty library all events come here, which also keeps
        // the modulo below from dividing by zero.
        if (serial % 5 == 4 || tracks.isEmpty()) {
            const QString artist = removed[serial / 5 % removed.size()];
            event.trackID = QStringLiteral("removed-") + artist;
            event.artist = artist;
            event.albumTitle = QStringLiteral("Sessions");
        } else {
            // The second modulo folds the six positions onto a smaller library: with four tracks,
            // position 5 becomes track 1.
            const MacTrack &track = tracks[kOrder[serial % 14] % tracks.size()];
            event.trackID = track.libraryID;
            event.artist = track.descriptor.artist;
            event.albumTitle = track.descriptor.album;
        }
        event.playedAt = Date::fromDateTime(QDateTime(day, QTime(8, 0), zone).addSecs(minutes * 60));
        events << event;
        ++serial;
    };
    // Older listens, outside the chart's window.
    for (int i = 0; i < 40; ++i)
        add(today.addDays(-20 - i % 30), i * 13);
    for (int day = 0; day < perDay.size(); ++day) {
        for (int n = 0; n < perDay[day]; ++n)
            add(today.addDays(day - (perDay.size() - 1)), n * 37);
    }
    return MacListeningAnalyticsSnapshot::build(
        events, tracks, zone, Date::fromDateTime(QDateTime(today, QTime(20, 0), zone)), 14);
}

} // namespace

ViewEntry analyticsInsight(const char *name, MacAnalyticsInsight insight)
{
    return {QString::fromLatin1(name), kSample, false, {1000, 760}, [insight](ViewServices &services, QObject &owner) {
                auto *model = new MacAnalyticsInsightViewModel(
                    insight, sampleSnapshot(services.library.tracks()), nullptr, QTimeZone::systemTimeZone(), &owner);
                // Day 8 is the index of the 9 in perDay, so a change to that list has to be
                // matched here.
                if (insight == MacAnalyticsInsight::totalListens)
                    model->selectDay(8);
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(model)}};
            }};
}

} // namespace velmo::test
