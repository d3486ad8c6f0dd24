/*
 * Hands QML the values behind the analytics tiles by forwarding to the geometry functions and
 * MacAnalyticsMetricVisual; it keeps no state, so its methods are static.
 */
#include "velmo/hub/mac_analytics_components.h"

#include "velmo/hub/mac_analytics_geometry.h"

namespace velmo {

QVariantList MacAnalyticsComponents::tileConstellation()
{
    QVariantList points;
    // Each point becomes a QVariant, the form in which MacAnalyticsDrawing takes its points and
    // reads them back with toPointF().
    for (const QPointF &point : tileConstellationLayout())
        points.append(point);
    return points;
}

MacAnalyticsMetricVisual MacAnalyticsComponents::pulse(const QList<int> &dailyCounts)
{
    return MacAnalyticsMetricVisual::pulse(dailyCounts);
}

MacAnalyticsMetricVisual MacAnalyticsComponents::constellation(int count)
{
    return MacAnalyticsMetricVisual::constellation(count);
}

MacAnalyticsMetricVisual MacAnalyticsComponents::reach(double share)
{
    return MacAnalyticsMetricVisual::reach(share);
}

MacAnalyticsMetricVisual MacAnalyticsComponents::records()
{
    return MacAnalyticsMetricVisual::records();
}

QString MacAnalyticsComponents::metricTileAccessibleName(const QString &title, const QString &value)
{
    return title + QStringLiteral(", ") + value + QStringLiteral(". Open details");
}

} // namespace velmo
