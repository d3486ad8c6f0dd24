#pragma once

#include "velmo/musicservice/apple_music_values.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

// What an Apple Music artwork tile shows: the picture asked for at the
// tile's pixel size, or the placeholder's symbol in a text style by size.
class AppleMusicArtworkSources : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The image source of a template filled at `pixels` square; empty
    // without a template or for an address that is not on the web.
    Q_INVOKABLE static QString source(const QString &urlTemplate, int pixels);
    // The placeholder's text style: "largeTitle" above 80 points, else "title3".
    Q_INVOKABLE static QString placeholderStyle(double size);

    // The template a view is handed; empty without artwork.
    static QString urlTemplate(const std::optional<AppleMusic::Artwork> &artwork)
    {
        return artwork ? artwork->urlTemplate : QString();
    }
};

} // namespace velmo
