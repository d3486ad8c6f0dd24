#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <vector>

class QQmlEngine;

namespace velmo {
class MacArtworkImageCache;
class MacLibrary;
class MacTheme;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

// What a view of the catalogue may be built over: the harness's services.
struct ViewServices {
    QQmlEngine &engine;
    UserDefaults &defaults;
    MacLibrary &library;
    MacTheme &theme;
    MacArtworkImageCache &artworkCache;
};

// A window or page that the view harness and the snapshot program load by
// name. A view issue adds its views here.
struct ViewEntry {
    QString name; // "main", "gallery" …
    QUrl url; // its QML file in its module
    bool window; // a Window of its own; else a page shown in a plain window
    QSize size; // a page's window size
    // The required properties of the view: its view-models, made with
    // `owner` as their parent.
    std::function<QVariantMap(ViewServices &services, QObject &owner)> properties;
};

const std::vector<ViewEntry> &viewCatalogue();
// Nothing for a name the catalogue does not hold.
const ViewEntry *findView(const QString &name);
QStringList viewNames();

} // namespace velmo::test
