/*
 * Creates the application's windows from QML on demand and keeps them for reuse. open finds a
 * window by id or has make build it, while openPanel keeps a separate mini-player instance that is
 * placed beside a given point. The registry owns what it makes and deletes it in its destructor,
 * so it must go before the engine it refers to.
 */
#include "velmo/app/mac_window_registry.h"

#include "platform/user_defaults.h"
#include "velmo/app/window_frames.h"
#include "velmo/design/engine_singleton.h"
#include "velmo/navigation/window_ids.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace velmo {

namespace {

Q_LOGGING_CATEGORY(lcWindows, "velmo.windows")

constexpr const char *kEngineProperty = "_velmo_window_registry";

QUrl sourceOf(const QString &id)
{
    if (id == kMainWindowID)
        return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
    if (id == kNowPlayingWindowID)
        return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/NowPlayingWindow.qml"));
    if (id == kMiniPlayerWindowID)
        return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/MiniPlayerWindow.qml"));
    return {};
}

} // namespace

MacWindowRegistry::MacWindowRegistry(QQmlEngine &engine, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_engine(engine), m_defaults(defaults)
{
    // The property is computed from the stored setting, so a change made anywhere in the defaults
    // has to be passed on as its signal.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kMiniPlayerFloatsKey)
            Q_EMIT miniPlayerOnTopChanged();
    });
}

MacWindowRegistry::~MacWindowRegistry()
{
    // The pointers are guarded, so a window already destroyed elsewhere reads as null and deleting
    // it does nothing.
    for (const QPointer<QQuickWindow> &window : std::as_const(m_windows))
        delete window.data();
    delete m_panel.data();
}

QQuickWindow *MacWindowRegistry::open(const QString &id)
{
    QQuickWindow *window = this->window(id);
    if (!window)
        window = make(id);
    if (!window)
        return nullptr;
    window->show();
    window->raise();
    window->requestActivate();
    return window;
}

void MacWindowRegistry::close(const QString &id)
{
    if (QQuickWindow *window = this->window(id))
        window->close();
}

QQuickWindow *MacWindowRegistry::window(const QString &id) const
{
    // An id never opened and a window since destroyed both give null, and open then makes a new
    // one.
    return m_windows.value(id).data();
}

QQuickWindow *MacWindowRegistry::openPanel(QPoint anchor)
{
    if (!m_panel) {
        m_panel = make(kMiniPlayerWindowID, {{QStringLiteral("panel"), true}});
        if (!m_panel)
            return nullptr;
    }
    const QScreen *screen = QGuiApplication::screenAt(anchor);
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor, m_panel->size());
    QRect frame(anchor - QPoint(m_panel->width() / 2, 0), m_panel->size());
    // A tray at the bottom of the screen: above the icon.
    if (frame.bottom() > area.bottom())
        frame.moveBottom(anchor.y());
    // Keeps the panel inside the usable area. With an area of 1920 by 1040 at the origin, a 300 by
    // 400 panel and an anchor at (1800, 1079), the frame starts at left 1650, is moved up to top
    // 680, and is then limited to (1619, 639).
    frame.moveLeft(qBound(area.left(), frame.left(), area.right() - frame.width()));
    frame.moveTop(qBound(area.top(), frame.top(), area.bottom() - frame.height()));
    m_panel->setPosition(frame.topLeft());
    m_panel->show();
    m_panel->raise();
    m_panel->requestActivate();
    return m_panel;
}

QQuickWindow *MacWindowRegistry::make(const QString &id, const QVariantMap &properties)
{
    const QUrl source = sourceOf(id);
    if (source.isEmpty()) {
        qCWarning(lcWindows) << "No window has the id" << id;
        return nullptr;
    }
    QQmlComponent component(&m_engine, source);
    QObject *object = component.createWithInitialProperties(properties);
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qCWarning(lcWindows).noquote() << "The window" << id << "could not be made:" << component.errorString();
        // Reached with null when creation failed, or with an object that is not a window; deleting
        // covers both.
        delete object;
        return nullptr;
    }
    // The engine's windows live until the engine goes; closing only hides.
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    // The panel is not entered in m_windows, so it neither replaces the ordinary mini-player
    // window with the same id nor has its position remembered.
    if (!properties.contains(QStringLiteral("panel"))) {
        // Where it was left, else beside the main window; on a screen either way.
        QWindow *near = id == kMainWindowID ? nullptr : this->window(kMainWindowID);
        new WindowFrameKeeper(*window, m_defaults, kWindowFrameKeyPrefix + id, near, window);
        m_windows.insert(id, window);
    }
    // Runs once per window made, the panel included, before open or openPanel shows it. The panel
    // arrives with the mini player's id.
    if (onWindowMade)
        onWindowMade(id, *window);
    return window;
}

// A missing setting counts as off. Wayland gives ordinary clients no standard way to stay on top,
// so the answer there is false whatever is stored; the prefix test also covers names such as
// "wayland-egl".
bool MacWindowRegistry::miniPlayerOnTop() const
{
    return m_defaults.boolValue(kMiniPlayerFloatsKey).value_or(false)
        && !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void MacWindowRegistry::provide(QQmlEngine &engine, MacWindowRegistry &registry)
{
    provideToEngine(engine, kEngineProperty, registry);
}

// Finds the registry that provide stored on this engine, so provide has to come before the first
// use from QML.
MacWindowRegistry *MacWindowRegistry::create(QQmlEngine *engine, QJSEngine *)
{
    return qobject_cast<MacWindowRegistry *>(providedByEngine(*engine, kEngineProperty, "Windows"));
}

} // namespace velmo
