#pragma once

#include <QList>
#include <QMetaType>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// Which miniature picture a metric tile shows, with what it needs: a pulse
// line of daily counts, a constellation lit up to a count, a reach dial of a
// share, or the record stack.
class MacAnalyticsMetricVisual {
    Q_GADGET
    QML_VALUE_TYPE(analyticsMetricVisual)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QList<int> values READ values CONSTANT)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(double share READ share CONSTANT)

public:
    // The order is the tile's: its pictures are listed the same way.
    enum Kind { Pulse, Constellation, Reach, Records };
    Q_ENUM(Kind)

    MacAnalyticsMetricVisual() = default;
    static MacAnalyticsMetricVisual pulse(QList<int> dailyCounts);
    static MacAnalyticsMetricVisual constellation(int count);
    static MacAnalyticsMetricVisual reach(double share);
    static MacAnalyticsMetricVisual records();

    Kind kind() const { return m_kind; }
    QList<int> values() const { return m_values; }
    int count() const { return m_count; }
    double share() const { return m_share; }

    bool operator==(const MacAnalyticsMetricVisual &) const = default;

private:
    Kind m_kind = Records;
    QList<int> m_values;
    int m_count = 0;
    double m_share = 0;
};

} // namespace velmo

Q_DECLARE_METATYPE(velmo::MacAnalyticsMetricVisual)
