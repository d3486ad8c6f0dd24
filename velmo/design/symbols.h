#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The symbol table as QML sees it, for Icon.qml.
class Symbols : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
public:
    explicit Symbols(QObject *parent = nullptr);

    QString fontFamily() const;
    // The glyph that draws the symbol `name`. An unknown name gives the
    // placeholder glyph and a QML warning on `requester`.
    Q_INVOKABLE QString glyph(const QString &name, QObject *requester) const;
};

} // namespace velmo
