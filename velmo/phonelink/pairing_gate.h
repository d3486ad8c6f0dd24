#pragma once

#include "velmo/playback/uniform_shuffle.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace velmo {

// The six-digit code a phone-link server shows while it runs, and the check
// of the code a request presents. The check compares in constant time, and
// it slows guessing down: an address (an IPv6 address by its /64) may miss
// five times, then it is refused without a check until a delay has passed
// (1 s, doubling with every further miss, at most 60 s); the right code
// clears its record. Thirty misses within a minute, from any addresses, shut
// every check out until that minute ends. Refusals without a check are not
// misses; a request without a code is not one either.
class PairingGate {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kFreeMisses = 5;
    static constexpr std::chrono::seconds kFirstDelay {1};
    static constexpr std::chrono::seconds kLongestDelay {60};
    static constexpr int kMissesPerWindow = 30;
    static constexpr std::chrono::seconds kWindow {60};

    explicit PairingGate(Clock clock = defaultClock());

    static Clock defaultClock();
    // "%06d" of the number: leading zeros kept.
    static QString formatCode(quint64 number);

    // Draws a new code from 0 … 999,999 and forgets every miss.
    void open(const RandomWords &random = systemRandomWords());
    // No code: every request is refused.
    void close();
    const std::optional<QString> &code() const { return m_code; }

    // Whether `presented` is exactly the code (no trimming, no change of
    // case), for a request from `peer`.
    bool admits(const std::optional<QByteArray> &presented, const QHostAddress &peer);

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Misses {
        int count = 0;
        TimePoint blockedUntil;
    };
    static QByteArray peerKey(const QHostAddress &peer);
    void recordMiss(const QByteArray &key, TimePoint now);

    Clock m_clock;
    std::optional<QString> m_code;
    QHash<QByteArray, Misses> m_misses;
    TimePoint m_windowStart;
    int m_windowMisses = 0;
    TimePoint m_closedUntil;
};

} // namespace velmo
