#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QString>

namespace velmo {

// What limits and pairing delays count a client by: an IPv4 address (also
// one mapped into IPv6), or the /64 an IPv6 address belongs to, since one
// machine commonly holds a whole /64.
QByteArray httpPeerKey(const QHostAddress &peer);

// Whether a request's Host header (with or without its port) names this
// machine: "localhost", its ".local" name, a loopback address or one of
// `addresses`. Anything else (an empty or missing Host included) is a name
// another site may point at this machine.
bool hostNamesThisMachine(QByteArrayView host, const QString &localHostName, const QList<QHostAddress> &addresses);
// The same, against the machine's own host name and current addresses.
bool hostNamesThisMachine(QByteArrayView host);

} // namespace velmo
