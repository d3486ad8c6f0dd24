/*
 * Makes a window from QML, shows it and tears it down, leading both the user's close and a close
 * from code into windowClosing, whose work runs once. A subclass calls makeWindow first; until
 * that succeeds, present and raise do nothing. Controllers enter a shared list when constructed
 * and leave it when destroyed, and closeAll works through that list.
 */
#include "velmo/tools/tool_window_controller.h"

#include "velmo/tools/tool_window_services.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcToolWindows, "velmo.tools.windows")

QList<QPointer<ToolWindowController>> &openControllers()
{
    static QList<QPointer<ToolWindowController>> open;
    return open;
}

} // namespace

ToolWindowController::ToolWindowController(QObject *parent) : QObject(parent)
{
    openControllers().append(this);
}

void ToolWindowController::closeAll()
{
    // The shared list is emptied before the walk, since each controller deleted below removes
    // itself from it and would otherwise change it under the loop. The guarded pointers turn null
    // if an onClose callback deletes another controller.
    const QList<QPointer<ToolWindowController>> open = std::exchange(openControllers(), {});
    for (const QPointer<ToolWindowController> &controller : open) {
        if (controller) {
            controller->close();
            // Closing only schedules the deletion for the event loop. Deleting here frees the
            // controller and its window before this call returns.
            delete controller.data();
        }
    }
}

QQuickWindow *ToolWindowController::window() const
{
    return m_window;
}

ToolWindowController::~ToolWindowController()
{
    openControllers().removeAll(this);
    delete m_window.data();
}

void ToolWindowController::makeWindow(QQmlEngine &engine, const QString &file, QObject *model,
    const WindowValues &values, const ToolWindowAppearance &appearance)
{
    // These go in at creation because a required property has to have its value by then. An unset
    // dark becomes an invalid QVariant, which QML sees as undefined.
    QVariantMap properties {{QStringLiteral("model"), QVariant::fromValue(model)},
        {QStringLiteral("tint"), appearance.tint},
        {QStringLiteral("darkScheme"), appearance.dark ? QVariant(*appearance.dark) : QVariant()}};
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Tools/") + file));
    QObject *object = component.createWithInitialProperties(properties);
    auto *window = qobject_cast<QQuickWindow *>(object);
    // The cast of a null object is null too, so this covers both a component that failed and a
    // root that is no window; the latter still has to be deleted.
    if (!window) {
        qCWarning(lcToolWindows).noquote() << "The window" << file << "could not be made:" << component.errorString();
        delete object;
        return;
    }
    // Keeps the QML engine from collecting the window; the controller's destructor deletes it.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    m_window = window;
    window->setTitle(values.title);
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint;
    if (values.minimizable)
        flags |= Qt::WindowMinimizeButtonHint;
    window->setFlags(flags);
    window->resize(values.size);
    window->setMinimumSize(values.minimumSize);
    window->installEventFilter(this);
}

void ToolWindowController::present()
{
    if (!m_window)
        return;
    m_window->show();
    raise();
}

void ToolWindowController::raise()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->requestActivate();
}

void ToolWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
    // A window never shown sends no close event.
    if (!m_closed)
        windowClosing();
}

bool ToolWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed, not consumed, so the window goes on to close as usual.
    if (watched == m_window && event->type() == QEvent::Close)
        windowClosing();
    return QObject::eventFilter(watched, event);
}

void ToolWindowController::windowClosing()
{
    // The flag is set before onClose runs, so a callback that calls close again ends here.
    if (std::exchange(m_closed, true))
        return;
    if (onClose)
        onClose();
    // The window is still inside its own signal: free both afterwards.
    deleteLater();
}

} // namespace velmo
