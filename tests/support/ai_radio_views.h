#pragma once

#include "tests/support/view_catalogue.h"

namespace velmo::test {

// The AI radio screen over the fixture library: with Gemini usable, with a
// decade station running, and behind the gate with Online Features off.
ViewEntry aiRadio(const char *name);
ViewEntry aiRadioPlaying(const char *name);
ViewEntry aiRadioGate(const char *name);

} // namespace velmo::test
