#pragma once

#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/hub/mac_listening_analytics_snapshot.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class DesktopPlayer;

// One detail sheet of the analytics page: the insight's header, figure and
// panel, from the snapshot the page handed in.
class MacAnalyticsInsightViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the analytics page")

public:
    MacAnalyticsInsightViewModel(MacAnalyticsInsight insight, MacListeningAnalyticsSnapshot snapshot,
        DesktopPlayer *player, QObject *parent = nullptr);
    ~MacAnalyticsInsightViewModel() override;

    MacAnalyticsInsight insight() const { return m_insight; }

    // "Done" (or Escape): the page closes the sheet.
    Q_INVOKABLE void done() { Q_EMIT finished(); }

Q_SIGNALS:
    void finished();

private:
    MacAnalyticsInsight m_insight;
    MacListeningAnalyticsSnapshot m_snapshot;
    QPointer<DesktopPlayer> m_player;
};

} // namespace velmo
