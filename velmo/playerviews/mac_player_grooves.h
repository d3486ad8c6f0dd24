#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The faint record grooves of the player ambience: painted once per size
// into one layer, which the ambience fades as a whole.
class MacPlayerGrooves : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MacPlayerGrooves(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};

} // namespace velmo
