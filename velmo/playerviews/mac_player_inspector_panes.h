#pragma once

#include "velmo/library/mac_track.h"
#include "velmo/playerviews/mac_player_inspector_mode.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

namespace velmo {

// One pane of the now-playing inspector: a QML component that the inspector
// creates anew for every mode and track. The component may declare
// `property QtObject paneModel` (what `makeModel` made for the track, or
// null) and `property QtObject playerModel` (the window's player
// view-model); the inspector hands both.
struct MacPlayerInspectorPane {
    QUrl component;
    // The pane's own model for `track`, parented to `parent`, which deletes
    // it when the pane goes; none: the pane has no model of its own.
    std::function<QObject *(const MacTrack &track, QObject *parent)> makeModel;
};

// The inspector's panes by mode. Up Next is registered from the start; the
// subsystems that bring lyrics and details register theirs. A mode without
// a pane is not offered.
class MacPlayerInspectorPanes : public QObject {
    Q_OBJECT

public:
    static inline const QUrl kQueuePane
        = QUrl(QStringLiteral("qrc:/qt/qml/Velmo/PlayerViews/MacPlayerQueueInspector.qml"));

    explicit MacPlayerInspectorPanes(QObject *parent = nullptr);

    // Takes the place of the mode's pane, if any.
    void registerPane(MacPlayerInspectorMode mode, MacPlayerInspectorPane pane);
    bool hasPane(MacPlayerInspectorMode mode) const { return m_panes.contains(mode); }
    // Null when the mode has none.
    const MacPlayerInspectorPane *pane(MacPlayerInspectorMode mode) const;
    // In case order.
    QList<MacPlayerInspectorMode> modes() const;

Q_SIGNALS:
    void panesChanged();

private:
    QHash<MacPlayerInspectorMode, MacPlayerInspectorPane> m_panes;
};

} // namespace velmo
