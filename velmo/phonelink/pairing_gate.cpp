/*
 * Draws a pairing code, compares presented bytes with it and records misses by peer key. open must
 * run before admits can accept a request, because without a code it refuses. A miss goes through
 * recordMiss, which may block the peer and may also replace the code.
 */
#include "velmo/phonelink/pairing_gate.h"

#include "platform/http/http_peer.h"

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

void PairingGate::open(RandomWords random)
{
    m_random = std::move(random);
    m_codesDrawn = 0;
    m_misses.clear();
    drawCode();
}

void PairingGate::drawCode()
{
    m_code = formatCode(uniformBelow(1000000, m_random));
    ++m_codesDrawn;
    m_codeMisses = 0;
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
    const QByteArray key = httpPeerKey(peer);
    const auto found = m_misses.constFind(key);
    if (found != m_misses.cend() && now < found->blockedUntil)
        return false;
    const QByteArray expected = m_code->toUtf8();
    // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first.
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
        // The 5th miss gives 0 doublings and 1 s, the 10th 5 and 32 s, the 11th 6 and 64 s, cut to
        // 60. The cap of 6 also keeps the shift small.
        const int doublings = std::min(misses.count - kFreeMisses, 6);
        misses.blockedUntil = now + std::min<std::chrono::seconds>(kFirstDelay * (1 << doublings), kLongestDelay);
    }
    // The addresses' records stay: a new code does not speed them up.
    if (++m_codeMisses >= kMissesPerCode)
        drawCode();
}

} // namespace velmo
