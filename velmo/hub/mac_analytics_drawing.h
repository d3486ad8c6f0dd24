#pragma once

#include "velmo/design/painted_layer.h"
#include "velmo/hub/mac_analytics_geometry.h"

#include <QColor>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// Paints one of the analytics drawings from its values. Strokes on the
// drawing's bounds spill over them as they would on a canvas: the item is
// `bleed` larger on every side than the bounds it draws in.
class MacAnalyticsDrawing : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY drawingChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY drawingChanged)
    // Counts; JavaScript numbers count by their whole part.
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY drawingChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY drawingChanged)
    // Points (x and y from 0 to 1 of the bounds).
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY drawingChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY drawingChanged)
    // Colours; the tinted glass uses the first two.
    Q_PROPERTY(QVariantList tints READ tints WRITE setTints NOTIFY drawingChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY drawingChanged)
    Q_PROPERTY(double bleed READ bleed WRITE setBleed NOTIFY drawingChanged)

public:
    enum Kind { VinylGrooves, PulseDial, MiniPulse, RecordStack, Constellation, ReachDial, TintedGlass };
    Q_ENUM(Kind)

    explicit MacAnalyticsDrawing(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);
    QVariantList values() const { return m_values; }
    void setValues(const QVariantList &values);
    int count() const { return m_count; }
    void setCount(int count);
    QVariantList points() const { return m_points; }
    void setPoints(const QVariantList &points);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QVariantList tints() const { return m_tints; }
    void setTints(const QVariantList &tints);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    double bleed() const { return m_bleed; }
    void setBleed(double bleed);

    // What the item paints at its present size.
    QList<AnalyticsMark> marks() const;
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void drawingChanged();

private:
    template<typename Value> void assign(Value &field, const Value &value);

    Kind m_kind = VinylGrooves;
    QColor m_tint;
    QVariantList m_values;
    int m_count = 0;
    QVariantList m_points;
    double m_progress = 0;
    QVariantList m_tints;
    double m_cornerRadius = 0;
    double m_bleed = 0;
};

// Paints marks with antialiasing, in order.
void paintAnalyticsMarks(QPainter &painter, const QList<AnalyticsMark> &marks);

} // namespace velmo
