#pragma once

#include <QColor>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace velmo {

// The browsing views' texts, placeholder colours and small rules, for QML.
class BrowseStyle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString emptyLibraryTitle READ emptyLibraryTitle CONSTANT)
    Q_PROPERTY(QString emptyLibraryMessage READ emptyLibraryMessage CONSTANT)
    Q_PROPERTY(QString addMusicTitle READ addMusicTitle CONSTANT)
    Q_PROPERTY(QString backTitle READ backTitle CONSTANT)
public:
    using QObject::QObject;

    static QString emptyLibraryTitle();
    static QString emptyLibraryMessage();
    static QString addMusicTitle();
    static QString backTitle();

    Q_INVOKABLE static QColor placeholderColorA(const QString &seed);
    Q_INVOKABLE static QColor placeholderColorB(const QString &seed);
    Q_INVOKABLE static QString monogram(const QString &source);
    // "Photo for <name>".
    Q_INVOKABLE static QString artistPhotoName(const QString &name);
    // A page header's trailing button needs both its title and its action.
    Q_INVOKABLE static bool showsTrailingButton(const QString &title, bool hasAction);
    // The edge (device pixels) a cover shown at width × height is asked
    // for: stepped, so that small resizes ask for the same decode.
    Q_INVOKABLE static int decodeEdge(double width, double height, double devicePixelRatio);
    // Where an artist photo of `imageSize` is drawn in a container so that
    // its subject (normalised, top-left origin; empty: none) stays in view.
    Q_INVOKABLE static QRectF subjectPlacement(QSizeF imageSize, QSizeF container, QRectF subject);
    // A grid's adaptive columns in `width`: how many, and each one's width.
    Q_INVOKABLE static int gridColumnCount(double width, double minimum, double maximum, double spacing);
    Q_INVOKABLE static double gridCellWidth(double width, double minimum, double maximum, double spacing);
    // The new-playlist sheet may create with that name.
    Q_INVOKABLE static bool isSubmittablePlaylistName(const QString &name);
};

} // namespace velmo
