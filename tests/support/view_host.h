#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>

class QQmlEngine;

namespace velmo {
class DesktopAppearance;
class MacArtworkImageCache;
class MacLibrary;
class MacMenuCommands;
class MacPlayerWindowState;
class MacTheme;
class MacWindowRegistry;
class Theme;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

// The fixed family of text in views under test and in snapshots.
inline constexpr char kPinnedFontFamily[] = "DejaVu Sans";

// Loads views over real services in the current home (a temporary one under
// test): settings, a library, the theme and the desktop's appearance, one
// QML engine. Collects every QML warning and binding loop from the time it
// is made. One at a time. The desktop's settings portal is heard only on
// `desktopBus` (none by default), so another test's portal on the shared
// session bus cannot turn a view dark.
class ViewHost {
public:
    explicit ViewHost(const QDBusConnection &desktopBus = QDBusConnection(QString()));
    virtual ~ViewHost();

    ViewHost(const ViewHost &) = delete;
    ViewHost &operator=(const ViewHost &) = delete;

    UserDefaults &defaults() { return *m_defaults; }
    MacLibrary &library() { return *m_library; }
    MacTheme &theme() { return *m_macTheme; }
    DesktopAppearance &desktop() { return *m_desktop; }
    QQmlEngine &engine() { return *m_engine; }
    MacMenuCommands &menuCommands() { return *m_menuCommands; }
    MacWindowRegistry &windows() { return *m_windows; }
    // The now-playing inspector's pane, the engine's singleton.
    MacPlayerWindowState &playerWindowState() { return *m_playerWindowState; }
    // Behind the engine's "image://artwork" provider.
    MacArtworkImageCache &artworkCache() { return *m_artworkCache; }

    // Generated tagged files with covers, imported into the library; false
    // when the import did not end.
    bool importFixtureLibrary();

    // Loads a view of the catalogue by name or a QML file with its required
    // properties, shows it (`size` empty: its own) and waits for its first
    // frame. Nothing when it could not be made; the warnings say why.
    QQuickWindow *load(const QString &name, QSize size = {});
    QQuickWindow *loadUrl(const QUrl &url, const QVariantMap &properties, bool window, QSize size = {});
    QQuickWindow *window() const { return m_window; }

    // Why the window would not show its shader effects (blur, shadows):
    // empty when it renders with OpenGL on a display.
    QString renderingProblem() const;
    // A frame rendered now.
    QImage grab();

    QStringList warnings() const { return m_warnings; }
    QStringList takeWarnings();

private:
    static void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message);
    void showAndWait(QSize size);

    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<MacLibrary> m_library;
    std::unique_ptr<MacTheme> m_macTheme;
    std::unique_ptr<DesktopAppearance> m_desktop;
    std::unique_ptr<Theme> m_theme;
    std::unique_ptr<MacArtworkImageCache> m_artworkCache;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<MacMenuCommands> m_menuCommands;
    std::unique_ptr<MacPlayerWindowState> m_playerWindowState;
    std::unique_ptr<MacWindowRegistry> m_windows;
    std::unique_ptr<QObject> m_viewModels;
    QPointer<QQuickWindow> m_window;
    QStringList m_warnings;
    QtMessageHandler m_previousHandler = nullptr;
};

} // namespace velmo::test
