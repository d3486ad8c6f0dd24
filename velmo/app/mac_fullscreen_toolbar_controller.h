#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace velmo {

// Hides a window's toolbar while the window is full screen and restores the
// visibility it had when attached afterwards. The toolbar is the object in
// the window's "toolbar" property (its "visible" property is set); a window
// without one has no toolbar.
class MacFullscreenToolbarController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~MacFullscreenToolbarController() override;

    // Follows `window`; none keeps the window it has.
    void attach(QWindow *window);
    // Stops following and leaves the toolbar as it was found.
    void detach();
    void applyToolbarVisibility();

    QWindow *window() const { return m_window; }
    int observerCount() const { return int(m_observers.size()); }
    bool restoredToolbarVisibility() const { return m_restoredToolbarVisibility; }

    static QObject *toolbarOf(const QWindow &window);

private:
    QPointer<QWindow> m_window;
    QList<QMetaObject::Connection> m_observers;
    bool m_restoredToolbarVisibility = true;
};

} // namespace velmo
