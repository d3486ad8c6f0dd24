/*
 * Holds one fixed table of menu items and works out which can be chosen and what each does.
 * Windows publish their actions, focus changes select whose actions count, and refresh turns those
 * into the enabled map that QML reads. A chosen item comes back through trigger, which looks up
 * the callback again. Publishing, withdrawing, focus and import changes all end in refresh, so the
 * map follows them.
 */
#include "velmo/app/mac_menu_commands.h"

#include "velmo/design/engine_singleton.h"
#include "velmo/library/mac_library.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QQmlEngine>

namespace velmo {

namespace {

constexpr const char *kEngineProperty = "_velmo_menu_commands";

const QString kNavigatePrefix = QStringLiteral("navigate-");

// The order here is the order on screen, and a menu's place comes from its first item. An entry
// with an empty id is a separator. A new command that acts on a window also needs a line in
// callback's table, or it stays disabled.
QList<MacMenuItem> makeItems()
{
    const QString app = QStringLiteral("Velmo");
    const QString file = QStringLiteral("File");
    const QString edit = QStringLiteral("Edit");
    const QString navigate = QStringLiteral("Navigate");
    const QString playback = QStringLiteral("Playback");
    const QString transfer = QStringLiteral("Transfer");
    QList<MacMenuItem> items {
        {app, QStringLiteral("show-settings"), QStringLiteral("Settings…"), QStringLiteral("Ctrl+,")},
        {app, MacMenuCommands::kCheckForUpdates, QStringLiteral("Check for Updates…"), {}},
        {app, {}, {}, {}},
        {app, MacMenuCommands::kQuit, QStringLiteral("Quit Velmo"), QStringLiteral("Ctrl+Q")},
        {file, QStringLiteral("import-music"), QStringLiteral("Import Music…"), QStringLiteral("Ctrl+O")},
        {file, QStringLiteral("import-playlist"), QStringLiteral("Import Playlist…"), QStringLiteral("Ctrl+Shift+O")},
        {file, QStringLiteral("export-playlist"), QStringLiteral("Export Playlist…"), {}},
        {file, QStringLiteral("new-playlist"), QStringLiteral("New Playlist…"), QStringLiteral("Ctrl+N")},
        {edit, QStringLiteral("focus-search"), QStringLiteral("Search Library"), QStringLiteral("Ctrl+F")},
    };
    int number = 1;
    // Sections are numbered in list order, so the first gets Ctrl+1 and the second Ctrl+2. The raw
    // value serves as both title and id suffix, and callback turns that suffix back into a
    // section.
    for (MacLibrarySection section : kMacLibrarySections)
        items.append({navigate, kNavigatePrefix + rawValue(section), rawValue(section),
            QStringLiteral("Ctrl+%1").arg(number++)});
    items.append({
        {playback, QStringLiteral("toggle-playback"), QStringLiteral("Play or Pause"), QStringLiteral("Space")},
        {playback, QStringLiteral("previous-track"), QStringLiteral("Previous Track"), QStringLiteral("Ctrl+Left")},
        {playback, QStringLiteral("next-track"), QStringLiteral("Next Track"), QStringLiteral("Ctrl+Right")},
        {playback, {}, {}, {}},
        {playback, QStringLiteral("show-now-playing"), QStringLiteral("Show Now Playing"),
            QStringLiteral("Ctrl+Shift+N")},
        {playback, QStringLiteral("show-mini-player"), QStringLiteral("Show Mini Player"),
            QStringLiteral("Ctrl+Shift+M")},
        // Ctrl+Shift+U is the input method's Unicode entry.
        {playback, QStringLiteral("show-queue"), QStringLiteral("Show Up Next"), QStringLiteral("Ctrl+Shift+L")},
        {transfer, QStringLiteral("send-to-phone"), QStringLiteral("Send to Velmo for iPhone…"),
            QStringLiteral("Ctrl+Shift+T")},
        // Alt+Ctrl+T opens a terminal on common desktops.
        {transfer, QStringLiteral("show-receiver"), QStringLiteral("Receive on This Computer…"),
            QStringLiteral("Ctrl+Shift+R")},
    });
    return items;
}

} // namespace

MacMenuCommands::MacMenuCommands(MacLibrary *library, QObject *parent) : QObject(parent), m_library(library)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        m_focused = window;
        refresh();
    });
    // An import starting or ending changes whether "import-music" can be chosen, without any
    // change of focus.
    if (m_library)
        connect(m_library, &MacLibrary::isImportingChanged, this, &MacMenuCommands::refresh);
    // The signal reports later changes only, so a window that already has the focus is picked up
    // here.
    m_focused = QGuiApplication::focusWindow();
    refresh();
}

const QList<MacMenuItem> &MacMenuCommands::items()
{
    static const QList<MacMenuItem> list = makeItems();
    return list;
}

QStringList MacMenuCommands::menus() const
{
    QStringList names;
    for (const MacMenuItem &item : items()) {
        // Items of one menu need not be adjacent in the table: a repeated name is skipped and the
        // first appearance sets the order.
        if (!names.contains(item.menu))
            names.append(item.menu);
    }
    return names;
}

QVariantList MacMenuCommands::itemsOf(const QString &menu) const
{
    QVariantList list;
    for (const MacMenuItem &item : items()) {
        // The callback is looked at on each call and setting it emits no signal, so it should be
        // in place before the menus are built.
        if (item.id == kCheckForUpdates && !checkForUpdates)
            continue;
        if (item.menu == menu)
            list.append(QVariantMap {{QStringLiteral("id"), item.id}, {QStringLiteral("title"), item.title},
                {QStringLiteral("shortcut"), item.shortcut},
                {QStringLiteral("shortcutText"), QKeySequence(item.shortcut).toString(QKeySequence::NativeText)},
                {QStringLiteral("separator"), item.id.isEmpty()}});
    }
    return list;
}

void MacMenuCommands::publish(QWindow *window, MacCommandActions actions)
{
    // One connection is enough while the window stays published; publishing again just replaces
    // its actions.
    if (!m_published.contains(window))
        connect(window, &QObject::destroyed, this, [this, window] { withdraw(window); });
    m_published.insert(window, std::move(actions));
    refresh();
}

void MacMenuCommands::withdraw(QWindow *window)
{
    // The pointer serves as a key and is not dereferenced, which matters because this also runs
    // from the window's destroyed signal. An unknown window changes nothing.
    if (m_published.remove(window))
        refresh();
}

// The pointer leads into m_published, so use it at once and do not keep it across a publish or
// withdraw. A null focus gives null even if the hash held a null key.
const MacCommandActions *MacMenuCommands::currentActions() const
{
    const auto found = m_published.constFind(m_focused.data());
    return found == m_published.constEnd() || !m_focused ? nullptr : &found.value();
}

// Returns a copy of the function, so an action that publishes or withdraws while it runs does not
// destroy itself.
std::function<void()> MacMenuCommands::callback(const MacCommandActions &actions, const QString &id)
{
    if (id.startsWith(kNavigatePrefix)) {
        const auto section = macLibrarySectionFromRawValue(id.mid(kNavigatePrefix.size()));
        // The test for an empty navigate belongs here: the lambda below is never empty, so the
        // item would look enabled and then throw when called. "navigate-Shelf" is looked up as
        // "Shelf", and a name that matches no section gives an empty function.
        if (!section || !actions.navigate)
            return {};
        return [navigate = actions.navigate, section = *section] { navigate(section); };
    }
    // Each id maps to a pointer to a member, so one shared table serves every window's actions. An
    // id that is absent yields a null member pointer and so an empty function.
    static const QHash<QString, std::function<void()> MacCommandActions::*> fields {
        {QStringLiteral("import-music"), &MacCommandActions::importMusic},
        {QStringLiteral("import-playlist"), &MacCommandActions::importPlaylist},
        {QStringLiteral("export-playlist"), &MacCommandActions::exportPlaylist},
        {QStringLiteral("new-playlist"), &MacCommandActions::newPlaylist},
        {QStringLiteral("focus-search"), &MacCommandActions::focusSearch},
        {QStringLiteral("toggle-playback"), &MacCommandActions::togglePlayback},
        {QStringLiteral("previous-track"), &MacCommandActions::previousTrack},
        {QStringLiteral("next-track"), &MacCommandActions::nextTrack},
        {QStringLiteral("show-now-playing"), &MacCommandActions::showNowPlaying},
        {QStringLiteral("show-mini-player"), &MacCommandActions::showMiniPlayer},
        {QStringLiteral("show-queue"), &MacCommandActions::showQueue},
        {QStringLiteral("send-to-phone"), &MacCommandActions::sendToPhone},
        {QStringLiteral("show-receiver"), &MacCommandActions::showReceiver},
        {QStringLiteral("show-settings"), &MacCommandActions::showSettings},
    };
    const auto field = fields.value(id);
    return field ? actions.*field : std::function<void()> {};
}

void MacMenuCommands::refresh()
{
    const MacCommandActions *actions = currentActions();
    QVariantMap enabled;
    for (const MacMenuItem &item : items()) {
        if (item.id.isEmpty())
            continue;
        // The update check and quitting belong to the application, so they stay enabled with no
        // focused window. Other items need a non-empty callback from the current actions.
        bool on = item.id == kCheckForUpdates || item.id == kQuit || (actions && callback(*actions, item.id));
        // The import panel cannot open while an import runs.
        if (item.id == QLatin1String("import-music") && m_library && m_library->isImporting())
            on = false;
        enabled.insert(item.id, on);
    }
    // Focus moves often, and comparing whole maps spares the QML bindings a signal when nothing
    // differs.
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void MacMenuCommands::trigger(const QString &id)
{
    // An id that is unknown or empty has no entry in the map, reads as false and stops here.
    if (!isEnabled(id))
        return;
    if (id == kCheckForUpdates) {
        if (checkForUpdates)
            checkForUpdates();
        return;
    }
    if (id == kQuit) {
        if (quit)
            quit();
        return;
    }
    // Read again when chosen: the focus may have moved since the menu was built.
    if (const MacCommandActions *actions = currentActions()) {
        // The map dates from the last refresh, so the callback is tested again before the call.
        if (const auto action = callback(*actions, id))
            action();
    }
}

void MacMenuCommands::setAlertMessage(const QString &message)
{
    // Repeating the current message emits nothing; to announce the same text twice, clear it in
    // between.
    if (message == m_alertMessage)
        return;
    m_alertMessage = message;
    Q_EMIT alertMessageChanged();
}

void MacMenuCommands::provide(QQmlEngine &engine, MacMenuCommands &commands)
{
    provideToEngine(engine, kEngineProperty, commands);
}

// Looks up the object under the key that provide used, so provide must have run for this engine
// before QML asks for the singleton. The cast gives null for an object of another type.
MacMenuCommands *MacMenuCommands::create(QQmlEngine *engine, QJSEngine *)
{
    return qobject_cast<MacMenuCommands *>(providedByEngine(*engine, kEngineProperty, "MenuCommands"));
}

} // namespace velmo
