#pragma once

#include "platform/date.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmo {

// When the host asks a provider again: only on the application's reload
// signal, or once the last entry has had its turn.
enum class ReloadPolicy { never, atEnd };

template<typename Entry> struct Timeline {
    QList<Entry> entries;
    ReloadPolicy policy = ReloadPolicy::never;
};

// An entry as the host draws it: from `date`, the view `display` (what the
// QML layouts bind) and the link a tap on the widget opens.
struct WidgetTimelineEntry {
    Date date;
    QString link;
    QVariantMap display;
};

using WidgetTimeline = Timeline<WidgetTimelineEntry>;

// A single entry shows this long before an `atEnd` timeline is asked again.
inline constexpr double kSingleEntryInterval = 15 * 60;

// When an `atEnd` timeline is asked again: one entry interval after the last
// entry's date, so the last entry gets the time the others had. Nothing for
// `never` (or no entries).
std::optional<Date> nextReloadDate(const WidgetTimeline &timeline);
// The entry shown at `now`: the last one dated at or before it (the first
// one before any date is reached); -1 without entries.
int widgetEntryIndexAt(const WidgetTimeline &timeline, Date now);

QString reloadPolicyId(ReloadPolicy policy); // "never", "atEnd"

} // namespace velmo
