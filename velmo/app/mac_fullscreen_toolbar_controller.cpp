/*
 * Ties a toolbar's visibility to its window's full-screen state. attach remembers the current
 * visibility and watches the window; each state change leads to applyToolbarVisibility on a later
 * event-loop turn, and detach puts the remembered value back. The toolbar is looked up afresh each
 * time, so it may appear or be replaced while the window is followed.
 */
#include "velmo/app/mac_fullscreen_toolbar_controller.h"

#include <QTimer>

namespace velmo {

namespace {

bool isFullScreen(const QWindow &window)
{
    return window.windowStates().testFlag(Qt::WindowFullScreen);
}

} // namespace

MacFullscreenToolbarController::~MacFullscreenToolbarController()
{
    detach();
}

QObject *MacFullscreenToolbarController::toolbarOf(const QWindow &window)
{
    return window.property("toolbar").value<QObject *>();
}

void MacFullscreenToolbarController::attach(QWindow *window)
{
    if (!window)
        return;
    // Attaching the same window again must not read the visibility again: in full screen it would
    // remember the hidden state as the one to restore.
    if (m_window == window) {
        applyToolbarVisibility();
        return;
    }
    // This has to precede the assignments below, because it restores the old window's toolbar from
    // the value they overwrite.
    detach();
    m_window = window;
    QObject *toolbar = toolbarOf(*window);
    m_restoredToolbarVisibility = toolbar ? toolbar->property("visible").toBool() : true;
    // Entering and leaving full screen both change the window's states.
    QPointer<MacFullscreenToolbarController> self(this);
    m_observers = {connect(window, &QWindow::windowStateChanged, this, [self] {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->applyToolbarVisibility();
        });
    })};
    applyToolbarVisibility();
}

void MacFullscreenToolbarController::detach()
{
    // Repeated calls are harmless: the list is then empty and the window null.
    for (const QMetaObject::Connection &observer : std::as_const(m_observers))
        disconnect(observer);
    m_observers.clear();
    if (m_window) {
        if (QObject *toolbar = toolbarOf(*m_window))
            toolbar->setProperty("visible", m_restoredToolbarVisibility);
    }
    m_window = nullptr;
}

void MacFullscreenToolbarController::applyToolbarVisibility()
{
    if (!m_window)
        return;
    // Showing happens at once, while hiding waits a turn and checks the state again, so a quick
    // exit from full screen leaves the toolbar visible.
    if (!isFullScreen(*m_window)) {
        if (QObject *toolbar = toolbarOf(*m_window))
            toolbar->setProperty("visible", m_restoredToolbarVisibility);
        return;
    }
    // Hidden on a later turn, while the window is still this one and still
    // full screen.
    QPointer<MacFullscreenToolbarController> self(this);
    QPointer<QWindow> window(m_window);
    QTimer::singleShot(0, this, [self, window] {
        if (!self || !window || self->m_window != window || !isFullScreen(*window))
            return;
        if (QObject *toolbar = toolbarOf(*window))
            toolbar->setProperty("visible", false);
    });
}

} // namespace velmo
