/*
 * Holds plain fields that QML reads and writes as properties, all sharing one change signal.
 */
#pragma once

#include <QObject>

// The view-model the input probe reports to.
class ProbeModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text NOTIFY changed)
    Q_PROPERTY(int clicks MEMBER clicks NOTIFY changed)
    Q_PROPERTY(double level MEMBER level NOTIFY changed)
    Q_PROPERTY(QString symbol MEMBER symbol NOTIFY changed)
public:
    QString text;
    int clicks = 0;
    double level = 0;
    QString symbol = QStringLiteral("plus");

Q_SIGNALS:
    // Assigning a member directly from C++ emits nothing, so emit this afterwards or bindings stay
    // stale.
    void changed();
};
