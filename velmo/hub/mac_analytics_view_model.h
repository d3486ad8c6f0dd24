#pragma once

#include "velmo/hub/mac_listening_analytics_snapshot.h"
#include "velmo/hub/reorderable_order.h"

#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class DesktopPlayer;
class MacLibrary;
class PlayerClock;
class UserDefaults;

// The private listening analytics page: one snapshot per change of the
// listens or the library (and at the next local midnight), shared by every
// section, and the sections in the user's order.
class MacAnalyticsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Hub")
    Q_PROPERTY(velmo::ReorderableOrder *order READ order CONSTANT)

public:
    static inline const QString kOrderKey = QStringLiteral("analytics.dashboard.order.v3");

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
    const MacListeningAnalyticsSnapshot &snapshot() const { return m_snapshot; }

Q_SIGNALS:
    void snapshotChanged();

private:
    Services m_services;
    ReorderableOrder m_order;
    MacListeningAnalyticsSnapshot m_snapshot;
};

} // namespace velmo
