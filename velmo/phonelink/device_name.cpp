/*
 * Asks the hostname service over D-Bus for the pretty name, then lets deviceNameFrom choose
 * between it, the host name and a fixed fallback.
 */
#include "velmo/phonelink/device_name.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QSysInfo>

namespace velmo {

QString deviceNameFrom(const QString &prettyHostname, const QString &hostName)
{
    // Trimming only tests for blankness; the name is returned with its spaces.
    if (!prettyHostname.trimmed().isEmpty())
        return prettyHostname;
    if (!hostName.trimmed().isEmpty())
        return hostName;
    return QStringLiteral("Mac");
}

QString localDeviceName(const QDBusConnection &systemBus)
{
    QString pretty;
    if (systemBus.isConnected()) {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.hostname1"),
            QStringLiteral("/org/freedesktop/hostname1"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
        // Blocks the calling thread for up to 1000 ms. An error or timeout leaves `pretty` empty,
        // so the host name is used.
        const QDBusMessage reply = systemBus.call(get, QDBus::Block, 1000);
        // Properties.Get wraps its value in a variant, hence the double unwrapping.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            pretty = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    }
    return deviceNameFrom(pretty, QSysInfo::machineHostName());
}

} // namespace velmo
