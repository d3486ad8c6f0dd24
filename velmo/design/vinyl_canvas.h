#pragma once

#include <QColor>
#include <QImage>
#include <QtQml/qqmlregistration.h>

#include "velmo/design/painted_layer.h"

namespace velmo {

// The vinyl field's drawing, back to front: background, gradient, paper
// grain (light only), grooves and the accent's glow. The layers below the
// glow are painted once per size and scheme; an accent change repaints only
// the glow over them. Inert and hidden from accessibility.
class VinylCanvas : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY darkChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY accentChanged)
public:
    explicit VinylCanvas(QQuickItem *parent = nullptr);

    bool dark() const { return m_dark; }
    void setDark(bool dark);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &accent);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void darkChanged();
    void accentChanged();

private:
    const QImage &grooveLayers(QSizeF size, qreal devicePixelRatio);

    bool m_dark = false;
    QColor m_accent;
    QImage m_grooveLayers; // background, gradient, grain and grooves
    bool m_grooveLayersDark = false;
};

} // namespace velmo
