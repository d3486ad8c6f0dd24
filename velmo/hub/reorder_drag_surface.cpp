/*
 * Tells a drag from a click for left-button presses anywhere on the item. Events bound for a child
 * come through the filter and the item's own through its handlers; both end in follow, which keeps
 * the press in m_pressed and m_pressAt. Only a move that reaches the threshold makes follow return
 * true, and the filter then keeps that event from the child.
 */
#include "velmo/hub/reorder_drag_surface.h"

#include <QMouseEvent>

#include <cmath>

namespace velmo {

ReorderDragSurface::ReorderDragSurface(QQuickItem *parent) : QQuickItem(parent)
{
    setFiltersChildMouseEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void ReorderDragSurface::setThreshold(qreal threshold)
{
    if (qFuzzyCompare(threshold, m_threshold))
        return;
    m_threshold = threshold;
    Q_EMIT thresholdChanged();
}

bool ReorderDragSurface::follow(QMouseEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = event->button() == Qt::LeftButton;
        m_pressAt = event->scenePosition();
        return false;
    case QEvent::MouseMove: {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton))
            return false;
        const QPointF moved = event->scenePosition() - m_pressAt;
        // With the default threshold of 8, a move of (5, 6) is about 7.8 long and changes nothing,
        // while (6, 6) at about 8.5 starts the drag.
        if (std::hypot(moved.x(), moved.y()) < m_threshold)
            return false;
        // Cleared before the signal, since its handler may run a whole platform drag and moves
        // arriving meanwhile must not announce a second one.
        m_pressed = false;
        // The child under the press hears it was cancelled.
        if (!event->points().isEmpty())
            event->setExclusiveGrabber(event->points().first(), this);
        Q_EMIT dragStarted();
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        return false;
    default:
        return false;
    }
}

bool ReorderDragSurface::childMouseEventFilter(QQuickItem *item, QEvent *event)
{
    Q_UNUSED(item);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        return follow(static_cast<QMouseEvent *>(event));
    default:
        return false;
    }
}

void ReorderDragSurface::mousePressEvent(QMouseEvent *event)
{
    follow(event);
    event->setAccepted(event->button() == Qt::LeftButton);
}

void ReorderDragSurface::mouseMoveEvent(QMouseEvent *event)
{
    follow(event);
}

void ReorderDragSurface::mouseReleaseEvent(QMouseEvent *event)
{
    follow(event);
}

void ReorderDragSurface::mouseUngrabEvent()
{
    m_pressed = false;
}

} // namespace velmo
