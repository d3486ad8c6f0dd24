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
// clears its record. After thirty misses of one code, from any addresses,
// the code is drawn anew (the owner reads the new one where the old one was
// shown), so that guesses spread over many addresses do not add up. Misses
// never shut the right code out for everyone. Refusals without a check are
// not misses; a request without a code is not one either.
class PairingGate {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr int kFreeMisses = 5;
    static constexpr std::chrono::seconds kFirstDelay {1};
    static constexpr std::chrono::seconds kLongestDelay {60};
    static constexpr int kMissesPerCode = 30;

    explicit PairingGate(Clock clock = defaultClock());

    static Clock defaultClock();
    // "%06d" of the number: leading zeros kept.
    static QString formatCode(quint64 number);

    // Draws a new code from 0 … 999,999 and forgets every miss; `random`
    // also draws the codes that follow misses.
    void open(RandomWords random = systemRandomWords());
    // No code: every request is refused.
    void close();
    const std::optional<QString> &code() const { return m_code; }

    // Whether `presented` is exactly the code (no trimming, no change of
    // case), for a request from `peer`. A miss may draw a new code.
    bool admits(const std::optional<QByteArray> &presented, const QHostAddress &peer);
    // Codes drawn since `open`, the first included.
    int codesDrawn() const { return m_codesDrawn; }

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    struct Misses {
        int count = 0;
        TimePoint blockedUntil;
    };
    void recordMiss(const QByteArray &key, TimePoint now);
    void drawCode();

    Clock m_clock;
    RandomWords m_random;
    std::optional<QString> m_code;
    int m_codesDrawn = 0;
    QHash<QByteArray, Misses> m_misses;
    int m_codeMisses = 0;
};

} // namespace velmo
