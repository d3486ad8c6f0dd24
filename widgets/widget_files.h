#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace velmo {

// The widgets' colours.
inline const QColor widgetBackground = QColor(8, 9, 12);
inline const QColor widgetSurface = QColor(20, 24, 33);
inline const QColor widgetAccent = QColor(110, 168, 254);

// A name that stays inside the container: no "/", no NUL, not "." or "..".
bool isBareFileName(const QString &name);

// The whole file `name` in the app-group container, looked up anew; nothing
// for a name that is not bare, no container or any read error. Nothing is
// logged.
std::optional<QByteArray> readSnapshotFile(const QString &name);

// The cover `name` in the container decoded, or a null image (no name, a
// name that is not bare, no container, no file, not an image).
QImage readWidgetCover(const std::optional<QString> &name);

} // namespace velmo
