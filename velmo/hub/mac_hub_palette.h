#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The five fixed colours of the Hub's cards, the analytics sections and
// their details; they do not follow the user's accent.
class MacHubPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor blue READ blue CONSTANT)
    Q_PROPERTY(QColor red READ red CONSTANT)
    Q_PROPERTY(QColor green READ green CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor slate READ slate CONSTANT)

public:
    using QObject::QObject;

    static QColor blue() { return QColor::fromRgbF(0.45f, 0.58f, 0.96f); }
    static QColor red() { return QColor::fromRgbF(0.94f, 0.38f, 0.34f); }
    static QColor green() { return QColor::fromRgbF(0.26f, 0.72f, 0.59f); }
    static QColor amber() { return QColor::fromRgbF(0.88f, 0.67f, 0.28f); }
    static QColor slate() { return QColor::fromRgbF(0.5f, 0.52f, 0.58f); }
};

} // namespace velmo
