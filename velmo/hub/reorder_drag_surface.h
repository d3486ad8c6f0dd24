#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// An item whose content may be dragged by any part of it, buttons included:
// a press that moves past the threshold is taken from whichever child had
// it (a button then forgets its press) and announced as `dragStarted`. A
// press that stays put is left to the child.
class ReorderDragSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal threshold READ threshold WRITE setThreshold NOTIFY thresholdChanged)

public:
    explicit ReorderDragSurface(QQuickItem *parent = nullptr);

    qreal threshold() const { return m_threshold; }
    void setThreshold(qreal threshold);

Q_SIGNALS:
    void thresholdChanged();
    // The drag began; a handler may run the platform's drag to its end.
    void dragStarted();

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    // True when the event started the drag.
    bool follow(QMouseEvent *event);

    qreal m_threshold = 8;
    bool m_pressed = false;
    QPointF m_pressAt;
};

} // namespace velmo
