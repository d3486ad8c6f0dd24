#pragma once

#include "platform/date.h"
#include "tests/support/view_catalogue.h"
#include "velmo/playback/mac_listening_event.h"

#include <QList>
#include <QObject>
#include <QTimeZone>

#include <memory>

namespace velmo {
class MacAnalyticsViewModel;
class MacLibrary;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

// The analytics page's services over a library: the real player on an
// offline output over `events` stored in `defaults`, a clock held at `now`,
// Berlin's days, and the page's model.
class AnalyticsWorld : public QObject {
public:
    static inline const QTimeZone kZone {"Europe/Berlin"};

    AnalyticsWorld(MacLibrary &library, UserDefaults &defaults, const QList<MacListeningEvent> &events, Date now,
        QObject *parent = nullptr);
    ~AnalyticsWorld() override;

    MacAnalyticsViewModel &model();

    // An instant of Berlin's day `day` of December 2026.
    static Date december(int day, int hour, int minute = 0);

private:
    struct Services;
    std::unique_ptr<Services> m_services;
};

// A library of a dozen songs heard over the last fortnight, and an empty one.
ViewEntry analytics(const char *name, bool empty);

} // namespace velmo::test
