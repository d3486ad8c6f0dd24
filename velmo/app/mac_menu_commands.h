#pragma once

#include "velmo/navigation/mac_command_actions.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace velmo {

class MacLibrary;

// One entry of the menu bar.
struct MacMenuItem {
    QString menu;
    // "import-music", "navigate-Shelf", …; empty for a separator.
    QString id;
    QString title;
    // Portable key sequence text ("Ctrl+O"), empty for none.
    QString shortcut;
};

// The menu bar's items, their enabling and their actions. Windows publish
// their command actions; the menus act on those of the focused window, and
// with none every item but "Check for Updates…" and "Quit Velmo" is
// disabled. A per-engine QML singleton, given with `provide`.
class MacMenuCommands : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuCommands)
    QML_SINGLETON
    Q_PROPERTY(QStringList menus READ menus CONSTANT)
    // Item id → whether it can be chosen now.
    Q_PROPERTY(QVariantMap enabled READ enabled NOTIFY enabledChanged)
    // A message shown over the main window (the update check's answer, a
    // failed intent); empty: none.
    Q_PROPERTY(QString alertMessage READ alertMessage WRITE setAlertMessage NOTIFY alertMessageChanged)

public:
    static inline const QString kCheckForUpdates = QStringLiteral("check-for-updates");
    static inline const QString kQuit = QStringLiteral("quit");

    // `library` disables "Import Music…" while it imports; may be null.
    // Not default-constructible, so that QML takes the instance `provide` gave.
    explicit MacMenuCommands(MacLibrary *library, QObject *parent = nullptr);

    static const QList<MacMenuItem> &items();
    QStringList menus() const;
    Q_INVOKABLE QVariantList itemsOf(const QString &menu) const;

    // The actions `window` offers while it has the focus; a window that
    // goes is forgotten.
    void publish(QWindow *window, MacCommandActions actions);
    void withdraw(QWindow *window);
    // The focused window's actions, if it published any.
    const MacCommandActions *currentActions() const;

    QVariantMap enabled() const { return m_enabled; }
    bool isEnabled(const QString &id) const { return m_enabled.value(id).toBool(); }
    // Calls the item's action when it is enabled.
    Q_INVOKABLE void trigger(const QString &id);

    // What "Check for Updates…" and "Quit Velmo" do; without an update
    // check the item is not offered.
    std::function<void()> checkForUpdates;
    std::function<void()> quit;

    QString alertMessage() const { return m_alertMessage; }
    void setAlertMessage(const QString &message);

    static void provide(QQmlEngine &engine, MacMenuCommands &commands);
    static MacMenuCommands *create(QQmlEngine *engine, QJSEngine *);

Q_SIGNALS:
    void enabledChanged();
    void alertMessageChanged();

private:
    // The callback behind `id` in `actions`, empty when not offered.
    static std::function<void()> callback(const MacCommandActions &actions, const QString &id);
    void refresh();

    MacLibrary *m_library = nullptr;
    QHash<QWindow *, MacCommandActions> m_published;
    QPointer<QWindow> m_focused;
    QVariantMap m_enabled;
    QString m_alertMessage;
};

} // namespace velmo
