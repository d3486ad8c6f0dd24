/*
 * Builds the value that tells a metric tile which picture to draw. Each factory sets at most one
 * figure beside the kind and leaves the other fields at their defaults.
 */
#include "velmo/hub/mac_analytics_metric_visual.h"

namespace velmo {

MacAnalyticsMetricVisual MacAnalyticsMetricVisual::pulse(QList<int> dailyCounts)
{
    MacAnalyticsMetricVisual visual;
    visual.m_kind = Pulse;
    visual.m_values = std::move(dailyCounts);
    return visual;
}

MacAnalyticsMetricVisual MacAnalyticsMetricVisual::constellation(int count)
{
    MacAnalyticsMetricVisual visual;
    visual.m_kind = Constellation;
    visual.m_count = count;
    return visual;
}

MacAnalyticsMetricVisual MacAnalyticsMetricVisual::reach(double share)
{
    MacAnalyticsMetricVisual visual;
    visual.m_kind = Reach;
    visual.m_share = share;
    return visual;
}

MacAnalyticsMetricVisual MacAnalyticsMetricVisual::records()
{
    // A default-constructed value already is the record stack.
    return {};
}

} // namespace velmo
