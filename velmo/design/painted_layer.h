#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// A layer of the design system painted in C++: painted again when its size
// changes, otherwise kept as it is.
class PaintedLayer : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit PaintedLayer(QQuickItem *parent = nullptr);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};

} // namespace velmo
