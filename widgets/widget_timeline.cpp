/*
 * Works out from entry dates alone which entry is on show and when a timeline is due again,
 * keeping no state between calls.
 */
#include "widgets/widget_timeline.h"

namespace velmo {

std::optional<Date> nextReloadDate(const WidgetTimeline &timeline)
{
    if (timeline.policy == ReloadPolicy::never || timeline.entries.isEmpty())
        return std::nullopt;
    const Date last = timeline.entries.constLast().date;
    const qsizetype count = timeline.entries.size();
    const double interval = count > 1 ? last.secondsSince(timeline.entries.at(count - 2).date) : kSingleEntryInterval;
    // Entries at 10:00 and 10:20 give 10:40; if the last two dates are equal or descending, the
    // 15-minute default keeps the result after the last entry.
    return last.addingSeconds(interval > 0 ? interval : kSingleEntryInterval);
}

int widgetEntryIndexAt(const WidgetTimeline &timeline, Date now)
{
    if (timeline.entries.isEmpty())
        return -1;
    int shown = 0;
    for (int i = 0; i < timeline.entries.size(); ++i) {
        // The scan has no early exit, so among equal dates the highest index wins.
        if (timeline.entries.at(i).date <= now)
            shown = i;
    }
    return shown;
}

QString reloadPolicyId(ReloadPolicy policy)
{
    return policy == ReloadPolicy::never ? QStringLiteral("never") : QStringLiteral("atEnd");
}

} // namespace velmo
