/*
 * Reduces a client's address to a key for counting, and decides whether a Host header names this
 * machine. The one-argument check gathers the machine's own name and addresses and passes them to
 * the three-argument one, which compares names first and address literals after.
 */
#include "platform/http/http_peer.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace velmo {

QByteArray httpPeerKey(const QHostAddress &peer)
{
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    if (isIPv4)
        return "4:" + QByteArray::number(ipv4);
    const Q_IPV6ADDR ipv6 = peer.toIPv6Address();
    return "6:" + QByteArray(reinterpret_cast<const char *>(ipv6.c), 8);
}

namespace {

// The host without its port: "[::1]:8080" gives "::1", "a.local:80" gives
// "a.local".
QString hostWithoutPort(QByteArrayView host)
{
    const QString text = QString::fromLatin1(host).trimmed();
    if (text.startsWith(QLatin1Char('['))) {
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(QLatin1Char(':')))
            return {};
        // In "[::1]:8080" the bracket closes at index 4, so three characters are taken from index
        // 1.
        return text.mid(1, close - 1);
    }
    // More than one colon without brackets is no host this server answers to.
    if (text.count(QLatin1Char(':')) > 1)
        return {};
    return text.section(QLatin1Char(':'), 0, 0);
}

} // namespace

bool hostNamesThisMachine(QByteArrayView host, const QString &localHostName, const QList<QHostAddress> &addresses)
{
    QString name = hostWithoutPort(host);
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name.isEmpty())
        return false;
    if (name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (!localHostName.isEmpty() && name.compare(localHostName + QLatin1String(".local"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(name))
        return false;
    if (address.isLoopback())
        return true;
    // A link-local address may carry an interface as its scope on one side only. Both scopes are
    // cleared, on a copy of each own address, so that this difference does not prevent a match.
    address.setScopeId({});
    for (QHostAddress own : addresses) {
        own.setScopeId({});
        if (own.isEqual(address, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

bool hostNamesThisMachine(QByteArrayView host)
{
    const QString name = hostWithoutPort(host);
    QHostAddress address;
    // Only an address literal needs the machine's addresses.
    const bool literal = address.setAddress(name) && !address.isLoopback();
    return hostNamesThisMachine(
        host, QHostInfo::localHostName(), literal ? QNetworkInterface::allAddresses() : QList<QHostAddress>());
}

} // namespace velmo
