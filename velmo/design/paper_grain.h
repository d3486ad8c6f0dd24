#pragma once

#include <QtQml/qqmlregistration.h>

#include "velmo/design/painted_layer.h"

class QPainter;

namespace velmo {

// Paints the paper grain of a canvas of `size` points.
void paintPaperGrain(QPainter &painter, QSizeF size);

// The paper grain as an item of its own: painted once per size, inert and
// hidden from accessibility.
class PaperGrain : public PaintedLayer {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit PaperGrain(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

} // namespace velmo
