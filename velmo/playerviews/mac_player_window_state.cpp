/*
 * Keeps the inspector's chosen pane and shares that one object with QML engines. Text input and
 * showQueue both go through setInspector, which is where the field changes and the signal is sent.
 * provide files the object under the key that create looks up, so it has to run before QML first
 * asks for the singleton.
 */
#include "velmo/playerviews/mac_player_window_state.h"

#include "velmo/design/engine_singleton.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPlayerWindowState, "velmo.qml.playerwindowstate")

namespace velmo {

namespace {
const char *const kEngineProperty = "_velmo_player_window_state";
}

MacPlayerWindowState::MacPlayerWindowState(QObject *parent) : QObject(parent)
{ }

void MacPlayerWindowState::setInspector(MacPlayerInspectorMode mode)
{
    if (mode == m_inspector)
        return;
    m_inspector = mode;
    Q_EMIT inspectorChanged();
}

void MacPlayerWindowState::setInspectorText(const QString &rawValue)
{
    // Unrecognised text leaves the current pane as it is and only logs a warning.
    if (const std::optional<MacPlayerInspectorMode> mode = playerInspectorModeFromText(rawValue))
        setInspector(*mode);
    else
        qCWarning(lcPlayerWindowState, "Unknown inspector pane \"%s\"", qUtf8Printable(rawValue));
}

void MacPlayerWindowState::showQueue()
{
    if (m_inspector != MacPlayerInspectorMode::queue)
        setInspector(MacPlayerInspectorMode::queue);
}

void MacPlayerWindowState::provide(QQmlEngine &engine, MacPlayerWindowState &state)
{
    provideToEngine(engine, kEngineProperty, state);
}

MacPlayerWindowState *MacPlayerWindowState::create(QQmlEngine *engine, QJSEngine *)
{
    // The cast yields null when the object found is of another type.
    return qobject_cast<MacPlayerWindowState *>(providedByEngine(*engine, kEngineProperty, "MacPlayerWindowState"));
}

} // namespace velmo
