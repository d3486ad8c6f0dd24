#pragma once

#include "velmo/playerviews/mac_player_inspector.h"
#include "velmo/playerviews/mac_player_inspector_mode.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

// Which pane the now-playing window's inspector shows: one per process,
// owned by the service container, so that the places that open the window on
// Up Next choose the pane first. Starts on the lyrics and is never saved.
// A per-engine QML singleton: the engine's owner hands it over with
// `provide` before loading anything.
class MacPlayerWindowState : public QObject, public MacPlayerInspector {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The raw value of the pane; an unknown one is refused.
    Q_PROPERTY(QString inspector READ inspectorText WRITE setInspectorText NOTIFY inspectorChanged)

public:
    explicit MacPlayerWindowState(QObject *parent = nullptr);

    MacPlayerInspectorMode inspector() const { return m_inspector; }
    // Announces only a change.
    void setInspector(MacPlayerInspectorMode mode);
    QString inspectorText() const { return toText(m_inspector); }
    void setInspectorText(const QString &rawValue);

    // Up Next unless it is chosen already.
    void showQueue() override;

    static void provide(QQmlEngine &engine, MacPlayerWindowState &state);
    static MacPlayerWindowState *create(QQmlEngine *engine, QJSEngine *);

Q_SIGNALS:
    void inspectorChanged();

private:
    MacPlayerInspectorMode m_inspector = MacPlayerInspectorMode::lyrics;
};

} // namespace velmo
