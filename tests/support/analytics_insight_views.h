#pragma once

#include "tests/support/view_catalogue.h"
#include "velmo/hub/mac_hub_kinds.h"

namespace velmo::test {

// An insight's sheet over two weeks of listens to the fixture library and
// to a few tracks since removed; the daily chart with its busiest day
// selected.
ViewEntry analyticsInsight(const char *name, MacAnalyticsInsight insight);

} // namespace velmo::test
