#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// A cover from the app-group container, read and decoded each time it is
// drawn, cropped to fill the item, else the placeholder; clipped to a rounded
// square with an optional inner stroke. As a reflection it draws the cover
// of side `coverSide` mirrored and fading, cut to the item's height.
class WidgetCoverItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WidgetCover)
    Q_PROPERTY(QString file MEMBER m_file NOTIFY appearanceChanged)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal strokeOpacity MEMBER m_strokeOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(bool reflection MEMBER m_reflection NOTIFY appearanceChanged)
    Q_PROPERTY(qreal coverSide MEMBER m_coverSide NOTIFY appearanceChanged)
    // Changed by the host with every new entry, so an unchanged name redraws
    // the file as it is now.
    Q_PROPERTY(int revision MEMBER m_revision NOTIFY appearanceChanged)
public:
    explicit WidgetCoverItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QString m_file;
    qreal m_cornerRadius = 0;
    qreal m_strokeOpacity = 0;
    bool m_reflection = false;
    qreal m_coverSide = 0;
    int m_revision = 0;
};

// The soft shadow under a rounded square: the item is the square grown by
// twice `blurRadius` on every side.
class WidgetShadowItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(WidgetShadow)
    Q_PROPERTY(qreal cornerRadius MEMBER m_cornerRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal blurRadius MEMBER m_blurRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)
public:
    explicit WidgetShadowItem(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    qreal m_cornerRadius = 0;
    qreal m_blurRadius = 10;
    QColor m_color = QColor(0, 0, 0, 140);
};

} // namespace velmo
