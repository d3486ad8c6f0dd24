#include "velmo/phonelink/pairing_gate.h"

#include <openssl/crypto.h>

#include <algorithm>

namespace velmo {

PairingGate::PairingGate(Clock clock) : m_clock(std::move(clock))
{ }

PairingGate::Clock PairingGate::defaultClock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

QString PairingGate::formatCode(quint64 number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

void PairingGate::open(const RandomWords &random)
{
    m_code = formatCode(uniformBelow(1000000, random));
    m_misses.clear();
    m_windowMisses = 0;
    m_windowStart = {};
    m_closedUntil = {};
}

void PairingGate::close()
{
    m_code.reset();
}

bool PairingGate::admits(const std::optional<QByteArray> &presented, const QHostAddress &peer)
{
    if (!m_code || !presented)
        return false;
    const TimePoint now = m_clock();
    if (now < m_closedUntil)
        return false;
    const QByteArray key = peerKey(peer);
    const auto found = m_misses.constFind(key);
    if (found != m_misses.cend() && now < found->blockedUntil)
        return false;
    const QByteArray expected = m_code->toUtf8();
    const bool matches = presented->size() == expected.size()
        && CRYPTO_memcmp(presented->constData(), expected.constData(), size_t(expected.size())) == 0;
    if (matches) {
        m_misses.remove(key);
        return true;
    }
    recordMiss(key, now);
    return false;
}

void PairingGate::recordMiss(const QByteArray &key, TimePoint now)
{
    Misses &misses = m_misses[key];
    ++misses.count;
    if (misses.count >= kFreeMisses) {
        const int doublings = std::min(misses.count - kFreeMisses, 6);
        misses.blockedUntil = now + std::min<std::chrono::seconds>(kFirstDelay * (1 << doublings), kLongestDelay);
    }
    if (m_windowMisses == 0 || now >= m_windowStart + kWindow) {
        m_windowStart = now;
        m_windowMisses = 0;
    }
    if (++m_windowMisses >= kMissesPerWindow)
        m_closedUntil = m_windowStart + kWindow;
}

QByteArray PairingGate::peerKey(const QHostAddress &peer)
{
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    if (isIPv4)
        return "4:" + QByteArray::number(ipv4);
    const Q_IPV6ADDR ipv6 = peer.toIPv6Address();
    return "6:" + QByteArray(reinterpret_cast<const char *>(ipv6.c), 8);
}

} // namespace velmo
