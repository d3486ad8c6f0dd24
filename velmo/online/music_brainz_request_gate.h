#pragma once

#include "platform/date.h"
#include "platform/network_session.h"

#include <qcoro/qcorofwd.h>

namespace velmo {

// Spaces every MusicBrainz request at least 1.1 s from the one before, in
// the order callers arrive; the first request after a quiet time starts at
// once. One instance, owned beside the network session, used on the main
// thread.
class MusicBrainzRequestGate {
public:
    static constexpr double kSpacingSeconds = 1.1;

    // `session` (and its clock) must outlive the gate.
    explicit MusicBrainzRequestGate(NetworkSession &session) : m_session(session) { }

    // Reserves the next start, then waits for it on the session's clock.
    // False when the call may not reach the network, or its wait was cut
    // short (cancelled, online features off): then nothing must be sent.
    QCoro::Task<bool> pass(NetworkCall call);

    // The earliest start of the next request; only moves forward.
    Date nextRequestAt() const { return m_nextRequestAt; }

private:
    NetworkSession &m_session;
    Date m_nextRequestAt = Date::distantPast();
};

} // namespace velmo
