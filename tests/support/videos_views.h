#pragma once

#include "tests/support/view_catalogue.h"

namespace velmo::test {

// The Videos screen over the fixture library, with a cached video for its
// first artist, online and with Online Features off.
ViewEntry videos(const char *name);
ViewEntry videosOffline(const char *name);

} // namespace velmo::test
