#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QQmlEngine;
class QQuickWindow;

namespace velmo {

struct ToolWindowAppearance;

// A tool window's controller: owns the one window it makes from a QML file of
// the tools module in the application's engine, with its view-model as the
// required property `model`. When the window closes it calls `onClose` and
// frees itself later, never inside the window's own signal. Main thread only.
class ToolWindowController : public QObject {
    Q_OBJECT

public:
    // The window's fixed values.
    struct WindowValues {
        QString title;
        QSize size;
        QSize minimumSize;
        bool minimizable = true;
    };

    ~ToolWindowController() override;

    // Nothing when the window could not be made.
    QQuickWindow *window() const;
    // Called once, when the window closes.
    std::function<void()> onClose;

    // Shows the window, then makes it the active one in front.
    void present();
    // Only brings the window to the front and activates it.
    void raise();
    // Closes the window as its close button would.
    void close();
    // Closes every tool window, as before the engine goes.
    static void closeAll();

protected:
    explicit ToolWindowController(QObject *parent = nullptr);
    // `appearance` is read once, here: the root's tint and colour scheme.
    void makeWindow(QQmlEngine &engine, const QString &file, QObject *model, const WindowValues &values,
        const ToolWindowAppearance &appearance);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowClosing();

    QPointer<QQuickWindow> m_window;
    bool m_closed = false;
};

} // namespace velmo
