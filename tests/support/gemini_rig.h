#pragma once

#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/ai/direct_gemini_transport.h"

namespace velmo::test {

// A Gemini transport to a FakeGemini on loopback, over a network session on a
// clock the test moves. Its settings live in the standard file: make it after
// the temporary home (a base after TempHomeTest).
struct GeminiRig {
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
};

} // namespace velmo::test
