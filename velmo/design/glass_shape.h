#pragma once

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include "velmo/design/painted_layer.h"

namespace velmo {

class GlassPanelStyle;

// One painted part of a glass panel, in its rounded shape: the surface
// (white fill and accent tint, behind the content) or the rim (a 1-point
// line inside the border, over the content). Inert and hidden from
// accessibility.
class GlassShape : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Part part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(velmo::GlassPanelStyle *style READ style WRITE setStyle NOTIFY styleChanged)
public:
    enum Part { Surface, Rim };
    Q_ENUM(Part)

    explicit GlassShape(QQuickItem *parent = nullptr);

    Part part() const { return m_part; }
    void setPart(Part part);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    GlassPanelStyle *style() const { return m_style; }
    void setStyle(GlassPanelStyle *style);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void partChanged();
    void cornerRadiusChanged();
    void styleChanged();

private:
    Part m_part = Surface;
    double m_cornerRadius = 0;
    QPointer<GlassPanelStyle> m_style;
    QMetaObject::Connection m_styleConnection;
};

} // namespace velmo
