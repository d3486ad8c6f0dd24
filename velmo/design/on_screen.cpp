/*
 * Follows the window of the object it is attached to and condenses its state into one flag. Window
 * changes arrive through setWindow, state changes through the event filter and visibilityChanged,
 * and all of them end in refresh, which signals only when the flag flips.
 */
#include "velmo/design/on_screen.h"

#include <QEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace velmo {

OnScreen::OnScreen(QObject *attachee) : QObject(attachee)
{
    if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
        connect(item, &QQuickItem::windowChanged, this, &OnScreen::setWindow);
        setWindow(item->window());
    } else {
        // A window can be the attachee itself; any other object casts to null, and showing stays
        // false.
        setWindow(qobject_cast<QQuickWindow *>(attachee));
    }
}

OnScreen *OnScreen::qmlAttachedProperties(QObject *object)
{
    return new OnScreen(object);
}

bool OnScreen::windowShows(const QWindow *window)
{
    if (!window || !window->isVisible() || !window->isExposed())
        return false;
    const QWindow::Visibility visibility = window->visibility();
    return visibility != QWindow::Hidden && visibility != QWindow::Minimized;
}

bool OnScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The window's exposed flag is already set when its expose event passes.
    if (watched == m_window && (event->type() == QEvent::Expose || event->type() == QEvent::Hide))
        refresh();
    // Returning false lets the window handle the event as usual.
    return false;
}

void OnScreen::setWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    // The QPointer is null once the old window is destroyed, so the filter is removed only from a
    // living one.
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(m_visibility);
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_visibility = connect(window, &QWindow::visibilityChanged, this, &OnScreen::refresh);
    }
    refresh();
}

void OnScreen::refresh()
{
    const bool showing = windowShows(m_window);
    if (showing == m_showing)
        return;
    m_showing = showing;
    Q_EMIT showingChanged();
}

} // namespace velmo
