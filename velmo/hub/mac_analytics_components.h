#pragma once

#include "velmo/hub/mac_analytics_metric_visual.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// What the analytics components need from C++ beyond their drawings: the
// tile's constellation, its pictures' values and its accessible name.
class MacAnalyticsComponents : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The seven stars of a tile's constellation, in unit coordinates.
    Q_PROPERTY(QVariantList tileConstellation READ tileConstellation CONSTANT)

public:
    using QObject::QObject;

    static QVariantList tileConstellation();

    Q_INVOKABLE static velmo::MacAnalyticsMetricVisual pulse(const QList<int> &dailyCounts);
    Q_INVOKABLE static velmo::MacAnalyticsMetricVisual constellation(int count);
    Q_INVOKABLE static velmo::MacAnalyticsMetricVisual reach(double share);
    Q_INVOKABLE static velmo::MacAnalyticsMetricVisual records();

    // "Total plays, 1,234. Open details": the picture adds nothing.
    Q_INVOKABLE static QString metricTileAccessibleName(const QString &title, const QString &value);
};

} // namespace velmo
