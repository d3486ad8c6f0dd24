/*
 * Keeps one pane per inspector mode, with the queue's in place from construction, and lists the
 * modes that have one.
 */
#include "velmo/playerviews/mac_player_inspector_panes.h"

namespace velmo {

MacPlayerInspectorPanes::MacPlayerInspectorPanes(QObject *parent) : QObject(parent)
{
    m_panes.insert(MacPlayerInspectorMode::queue, {kQueuePane, {}});
}

void MacPlayerInspectorPanes::registerPane(MacPlayerInspectorMode mode, MacPlayerInspectorPane pane)
{
    m_panes.insert(mode, std::move(pane));
    Q_EMIT panesChanged();
}

const MacPlayerInspectorPane *MacPlayerInspectorPanes::pane(MacPlayerInspectorMode mode) const
{
    const auto found = m_panes.constFind(mode);
    // Points into the hash, so use it before the next registerPane, which may overwrite or move
    // the entry.
    return found == m_panes.cend() ? nullptr : &found.value();
}

QList<MacPlayerInspectorMode> MacPlayerInspectorPanes::modes() const
{
    QList<MacPlayerInspectorMode> modes;
    // Walks the fixed mode list because QHash keeps no order.
    for (const MacPlayerInspectorMode mode : allPlayerInspectorModes()) {
        if (m_panes.contains(mode))
            modes.append(mode);
    }
    return modes;
}

} // namespace velmo
