#pragma once

#include "widgets/widget_files.h"

#include <QColor>
#include <QObject>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The widgets' colours as the layouts read them.
class WidgetPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
public:
    using QObject::QObject;

    QColor background() const { return widgetBackground; }
    QColor surface() const { return widgetSurface; }
    QColor accent() const { return widgetAccent; }
};

// The widget's container background: the background colour, with the
// Shelf's glow from the middle of the top edge when `glow` is set.
class WidgetBackgroundItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WidgetBackground)
    Q_PROPERTY(bool glow MEMBER m_glow NOTIFY glowChanged)
public:
    explicit WidgetBackgroundItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void glowChanged();

private:
    bool m_glow = false;
};

} // namespace velmo
