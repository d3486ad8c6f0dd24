#pragma once

#include "platform/date.h"
#include "widgets/widget_kind.h"
#include "widgets/widget_timeline.h"

#include <QByteArray>

namespace velmo {

// The providers of every kind in the host's one form: entries with their
// display in `family`.
enum class WidgetRequest { placeholder, snapshot, timeline };

// The placeholder and the snapshot give one entry, policy never.
WidgetTimeline requestWidgetTimeline(WidgetKind kind, WidgetFamily family, WidgetRequest request, Date now);

// {"kind", "family", "policy", "entries": [{"date" (seconds since 2001),
// "link", "display"}]}, indented.
QByteArray widgetTimelineJson(WidgetKind kind, WidgetFamily family, const WidgetTimeline &timeline);

} // namespace velmo
