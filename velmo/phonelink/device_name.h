#pragma once

#include <QDBusConnection>
#include <QString>

namespace velmo {

// The computer's name as the phone-link servers announce it: the pretty host
// name, else the host name, else "Mac". Blank names count as none.
QString deviceNameFrom(const QString &prettyHostname, const QString &hostName);

// The same, asking systemd-hostnamed on `systemBus` (for at most a second)
// and the system for the host name.
QString localDeviceName(const QDBusConnection &systemBus = QDBusConnection::systemBus());

} // namespace velmo
