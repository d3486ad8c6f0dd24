#pragma once

#include "velmo/playerviews/mini_player_view_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class UserDefaults;

// The application's windows by id ("main", "now-playing", "mini-player"):
// `open` makes a window on its first request and afterwards shows and raises
// the one it made. A per-engine QML singleton, given with `provide`.
class MacWindowRegistry : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Windows)
    QML_SINGLETON
    // The mini player stays above other windows ("mac.miniPlayer.floats";
    // Wayland lets no client ask for that).
    Q_PROPERTY(bool miniPlayerOnTop READ miniPlayerOnTop NOTIFY miniPlayerOnTopChanged)

public:
    static inline const QString &kMiniPlayerFloatsKey = MiniPlayerViewModel::kFloatsAboveWindowsKey;
    // A window's frame and maximised state, by window id.
    static inline const QString kWindowFrameKeyPrefix = QStringLiteral("velmo.windowFrame.");

    MacWindowRegistry(QQmlEngine &engine, UserDefaults &defaults, QObject *parent = nullptr);
    // Closes and deletes the windows it made.
    ~MacWindowRegistry() override;

    // Shows and raises the window `id`, making it first when needed; null for
    // an unknown id or a window that could not be made.
    Q_INVOKABLE QQuickWindow *open(const QString &id);
    // Closes (hides) the window `id` when it was made; a tray panel stays.
    Q_INVOKABLE void close(const QString &id);
    // Shows a frameless mini-player panel with its corner nearest `anchor`
    // (the tray icon or the pointer), inside that screen.
    QQuickWindow *openPanel(QPoint anchor);
    // The window `id` when it was made and still exists.
    QQuickWindow *window(const QString &id) const;
    // The tray's mini-player panel when it was made.
    QQuickWindow *panel() const { return m_panel.data(); }
    // Called with every window when it is made.
    std::function<void(const QString &id, QQuickWindow &)> onWindowMade;

    bool miniPlayerOnTop() const;

    static void provide(QQmlEngine &engine, MacWindowRegistry &registry);
    static MacWindowRegistry *create(QQmlEngine *engine, QJSEngine *);

Q_SIGNALS:
    void miniPlayerOnTopChanged();

private:
    QQuickWindow *make(const QString &id, const QVariantMap &properties = {});

    QQmlEngine &m_engine;
    UserDefaults &m_defaults;
    QHash<QString, QPointer<QQuickWindow>> m_windows;
    QPointer<QQuickWindow> m_panel;
};

} // namespace velmo
