/*
 * Hands out start times for requests by moving one shared next start forward, and holds each
 * caller until its own has come.
 */
#include "velmo/online/music_brainz_request_gate.h"

#include "platform/player_clock.h"

#include <qcoro/qcorotask.h>

#include <algorithm>

namespace velmo {

QCoro::Task<bool> MusicBrainzRequestGate::pass(NetworkCall call)
{
    if (!m_session.allows(call.origin) || call.cancel.isCancelled())
        co_return false;
    const Date now = m_session.clock().now();
    // Three calls at 0 s after a quiet time start at 0, 1.1 and 2.2 s.
    const Date start = std::max(m_nextRequestAt, now);
    // Reserved before waiting, so that callers arriving meanwhile queue behind.
    m_nextRequestAt = start.addingSeconds(kSpacingSeconds);
    if (start <= now)
        co_return true;
    const double seconds = start.secondsSince(now);
    const bool waited = co_await m_session.wait(seconds, call);
    co_return waited;
}

} // namespace velmo
