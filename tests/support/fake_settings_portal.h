/*
 * Keeps two desktop settings and serves them over D-Bus: Read() answers queries from the stored
 * values, and the announce methods store a new value and then broadcast SettingChanged. The object
 * and the service name are registered on construction and withdrawn on destruction, so clients
 * find the portal for as long as the instance lives. Check registered() before relying on it.
 */
#pragma once

#include "tests/support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>

#include <optional>

// The desktop's settings portal on `bus`, on a connection of its own:
// answers "color-scheme" and, once set, "enable-animations", and can announce
// a change of either.
class FakeSettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    FakeSettingsPortal(const PrivateSessionBus &bus, uint colorScheme)
        : m_colorScheme(colorScheme), m_bus(bus.connect(QStringLiteral("velmo-fake-portal")))
    {
        // The object is exported before the name is taken, so a client that sees the name appear
        // can already call Read().
        m_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this, QDBusConnection::ExportAllSlots);
        m_registered = m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakeSettingsPortal() override
    {
        // The name goes first, so that it never points to a connection without the object.
        m_bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        // Must be the name given to bus.connect() in the constructor.
        QDBusConnection::disconnectFromBus(QStringLiteral("velmo-fake-portal"));
    }

    bool registered() const { return m_registered; }

    // Changes what Read() answers without a signal, for a value that is in place before a client
    // asks.
    void setAnimations(bool enabled) { m_animations = enabled; }
    void announceAnimations(bool enabled)
    {
        // Stored before the signal goes out, so a client that reads back on the signal gets the
        // new value.
        m_animations = enabled;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        // The signal wraps its value in one variant, while Read() wraps it in two.
        signal << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
               << QVariant::fromValue(QDBusVariant(enabled));
        m_bus.send(signal);
    }

    void announce(uint colorScheme)
    {
        m_colorScheme = colorScheme;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(m_colorScheme));
        m_bus.send(signal);
    }

public Q_SLOTS:
    // As the portal does: the value wrapped in a second variant.
    QDBusVariant Read(const QString &settingsNamespace, const QString &key)
    {
        if (m_animations && settingsNamespace == QLatin1String("org.gnome.desktop.interface")
            && key == QLatin1String("enable-animations"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(*m_animations)));
        // Unknown settings get an empty string rather than a D-Bus error, and so does
        // "enable-animations" until it is set.
        if (settingsNamespace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(m_colorScheme)));
    }

private:
    uint m_colorScheme;
    // Unset until a test gives a value, which is different from false: false is answered as a real
    // setting.
    std::optional<bool> m_animations;
    QDBusConnection m_bus;
    bool m_registered = false;
};
