#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;
class QWindow;

namespace velmo {

// Whether an item's window draws at all: shown, not minimised and exposed
// (where the display server says a window is covered, it is not exposed).
// Animations read it so that a window nobody sees wakes nothing. Attached
// to an item as `OnScreen.showing`.
class OnScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("OnScreen is attached to an item.")
    QML_ATTACHED(OnScreen)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit OnScreen(QObject *attachee);

    static OnScreen *qmlAttachedProperties(QObject *object);

    bool showing() const { return m_showing; }
    static bool windowShows(const QWindow *window);

Q_SIGNALS:
    void showingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setWindow(QQuickWindow *window);
    void refresh();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_visibility;
    bool m_showing = false;
};

} // namespace velmo
