#pragma once

#include "tests/support/view_catalogue.h"

namespace velmo::test {

// The Artist News screen over a library of five artists with covers and
// the news feed and Gemini faked on loopback: the briefing, the briefing
// that found nothing (the feed failing), and a story with its sources and
// related searches.
ViewEntry artistNews(const char *name);
ViewEntry artistNewsEmpty(const char *name);
ViewEntry artistNewsStory(const char *name);

} // namespace velmo::test
