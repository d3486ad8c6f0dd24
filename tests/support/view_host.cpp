/*
 * Loads one QML view at a time into a window, over services and an engine of its own, and gathers
 * the warnings that come up meanwhile. The constructor takes over Qt's message handler, builds the
 * services and hands them to the engine, so they are in place before a load. A load by name looks
 * up the catalogue and goes on to load by URL, which replaces the window, shows it and grabs a
 * frame. A view that cannot be loaded comes back as null, with any error text added to the
 * warnings.
 */
#include "tests/support/view_host.h"

#include "platform/desktop/desktop_appearance.h"
#include "platform/user_defaults.h"
#include "tests/support/fixture_library.h"
#include "tests/support/view_catalogue.h"
#include "velmo/app/mac_menu_commands.h"
#include "velmo/app/mac_window_registry.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/playerviews/mac_player_window_state.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>

namespace velmo::test {

namespace {

// Qt's message handler is a plain function without an object, so handleMessage reaches the host
// through this pointer. One pointer means one host at a time.
ViewHost *activeHost = nullptr;

// QML's own reports: its categories, console output of QML files, and what
// the types of our modules report about their use.
bool isQmlMessage(QtMsgType type, const QMessageLogContext &context)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return false;
    const QLatin1String category(context.category ? context.category : "");
    // A critical message counts whatever its category; the rest need a matching category or a QML
    // source file. A warning in "qt.qml.binding" is kept, one in "qt.qpa.xcb" from a C++ file is
    // not.
    return type == QtCriticalMsg || category.startsWith(QLatin1String("qt.qml"))
        || category.startsWith(QLatin1String("qt.quick")) || category.startsWith(QLatin1String("velmo.qml"))
        || category == QLatin1String("js") || category == QLatin1String("qml")
        || (context.file && QLatin1String(context.file).endsWith(QLatin1String(".qml")));
}

} // namespace

ViewHost::ViewHost(const QDBusConnection &desktopBus)
{
    Q_ASSERT(!activeHost);
    activeHost = this;
    // Installed before the services and the engine exist, so what they report while being built is
    // caught too.
    m_previousHandler = qInstallMessageHandler(&ViewHost::handleMessage);
    QGuiApplication::setFont(QFont(QString::fromLatin1(kPinnedFontFamily), 10));

    m_defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
    m_library
        = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(MacLibraryStore::defaultDirectoryPath()));
    m_macTheme = std::make_unique<MacTheme>(*m_defaults);
    m_desktop = std::make_unique<DesktopAppearance>(desktopBus);
    m_theme = std::make_unique<Theme>(*m_macTheme, *m_desktop, QString::fromLatin1(kPinnedFontFamily));
    m_artworkCache = std::make_unique<MacArtworkImageCache>();
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The engine's warnings arrive through the signal below. Printed as well, they would pass
    // through handleMessage and be listed twice.
    m_engine->setOutputWarningsToStandardError(false);
    QObject::connect(m_engine.get(), &QQmlEngine::warnings, m_engine.get(), [this](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            m_warnings << error.toString();
    });
    Theme::provide(*m_engine, *m_theme);
    ArtworkImageProvider::install(*m_engine, *m_artworkCache);
    m_menuCommands = std::make_unique<MacMenuCommands>(m_library.get());
    MacMenuCommands::provide(*m_engine, *m_menuCommands);
    m_playerWindowState = std::make_unique<MacPlayerWindowState>();
    MacPlayerWindowState::provide(*m_engine, *m_playerWindowState);
    m_windows = std::make_unique<MacWindowRegistry>(*m_engine, *m_defaults);
    MacWindowRegistry::provide(*m_engine, *m_windows);
    m_viewModels = std::make_unique<QObject>();
}

ViewHost::~ViewHost()
{
    // The window goes first, while the engine and the view-models its bindings read still exist.
    // The registry holds a reference to the engine, so it goes before it.
    delete m_window.data();
    m_windows.reset();
    m_engine.reset();
    m_viewModels.reset();
    qInstallMessageHandler(m_previousHandler);
    activeHost = nullptr;
}

void ViewHost::handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (activeHost && isQmlMessage(type, context))
        activeHost->m_warnings << message;
    // Recorded or not, a message is still passed on, so test logs keep it.
    if (activeHost && activeHost->m_previousHandler)
        activeHost->m_previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

bool ViewHost::importFixtureLibrary()
{
    // Qualified, because the plain name would find this method instead of the free function.
    return velmo::test::importFixtureLibrary(*m_library);
}

QQuickWindow *ViewHost::load(const QString &name, QSize size)
{
    const ViewEntry *entry = findView(name);
    if (!entry) {
        m_warnings << QStringLiteral("No view is named \"%1\" (known: %2)").arg(name, viewNames().join(u", "));
        return nullptr;
    }
    ViewServices services {*m_engine, *m_defaults, *m_library, *m_macTheme, *m_artworkCache};
    // Calling an empty std::function throws, so an entry without one gets an empty map. The owner
    // passed here lasts until the host is destroyed, not just until the next load.
    const QVariantMap properties = entry->properties ? entry->properties(services, *m_viewModels) : QVariantMap();
    // A default QSize is -1 by -1 and so empty, which selects the catalogue's size.
    return loadUrl(entry->url, properties, entry->window, size.isEmpty() ? entry->size : size);
}

QQuickWindow *ViewHost::loadUrl(const QUrl &url, const QVariantMap &properties, bool window, QSize size)
{
    // The old window is gone even if the new load fails, so pointers to it or its items must not
    // be kept across loads.
    delete m_window.data();
    if (window) {
        QQmlComponent component(m_engine.get(), url);
        if (!QTest::qWaitFor([&component] { return !component.isLoading(); }, 10000) || !component.isReady()) {
            m_warnings << component.errorString();
            return nullptr;
        }
        // Required properties must be set during creation; setting them afterwards would be too
        // late.
        QObject *object = component.createWithInitialProperties(properties);
        if (!object) {
            m_warnings << component.errorString();
            return nullptr;
        }
        m_window = qobject_cast<QQuickWindow *>(object);
        if (!m_window) {
            m_warnings << QStringLiteral("%1 is not a window").arg(url.toString());
            // The caller owns a created object, and this one has no window to keep it.
            delete object;
            return nullptr;
        }
    } else {
        auto *view = new QQuickView(m_engine.get(), nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        // Must precede setSource, which may create the root object at once.
        view->setInitialProperties(properties);
        view->setSource(url);
        if (!QTest::qWaitFor([view] { return view->status() != QQuickView::Loading; }, 10000)
            || view->status() != QQuickView::Ready) {
            // The errors belong to the view, so they are copied before it is deleted.
            for (const QQmlError &error : view->errors())
                m_warnings << error.toString();
            delete view;
            return nullptr;
        }
        m_window = view;
    }
    showAndWait(size);
    return m_window;
}

void ViewHost::showAndWait(QSize size)
{
    if (!size.isEmpty())
        m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window, 10000))
        m_warnings << QStringLiteral("The window was never shown");
    grab(); // its first frame
}

QString ViewHost::renderingProblem() const
{
    if (!m_window)
        return QStringLiteral("no window");
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return QStringLiteral("the \"%1\" platform has no display; run on xcb (scripts/test-env.sh starts Xvfb)")
            .arg(platform);
    QSGRendererInterface *renderer = m_window->rendererInterface();
    if (!renderer || renderer->graphicsApi() != QSGRendererInterface::OpenGL)
        return QStringLiteral("rendered without OpenGL, so shader effects (blur, shadows) are not drawn");
    return {};
}

QImage ViewHost::grab()
{
    return m_window ? m_window->grabWindow() : QImage();
}

QStringList ViewHost::takeWarnings()
{
    return std::exchange(m_warnings, {});
}

} // namespace velmo::test
