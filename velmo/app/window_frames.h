#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWindow>

#include <optional>

namespace velmo {

class UserDefaults;

// Where a window opens: the frame it was left in when that still lies
// mostly on a screen (cut to that screen), otherwise `size` centred over
// `near` (the main window) or on the first screen; always inside a screen's
// available area and never larger than it.
QRect placedFrame(
    QSize size, const std::optional<QRect> &saved, const std::optional<QRect> &near, const QList<QRect> &screens);

// Keeps a window's frame and maximised state in the settings under `key`:
// restores them when attached, then stores every change. A frame is only
// stored while the window is neither maximised nor full screen.
class WindowFrameKeeper : public QObject {
    Q_OBJECT

public:
    WindowFrameKeeper(
        QWindow &window, UserDefaults &defaults, QString key, QWindow *near = nullptr, QObject *parent = nullptr);

    static std::optional<QRect> storedFrame(const UserDefaults &defaults, const QString &key);

private:
    void store();

    QPointer<QWindow> m_window;
    UserDefaults &m_defaults;
    QString m_key;
};

} // namespace velmo
