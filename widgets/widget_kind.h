#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace velmo {

enum class WidgetKind { nowPlaying, recentlyAdded, shelf };
enum class WidgetFamily { small, medium, large };

// What the host knows of a kind: its names, the families it offers (in menu
// order) and whether its content keeps the default margins.
struct WidgetConfiguration {
    WidgetKind kind;
    QString id; // "NowPlaying", as the reload signal and the command line name it
    QString displayName;
    QString description;
    QList<WidgetFamily> families;
    bool keepsContentMargins;
    // The family a first start places.
    WidgetFamily defaultFamily;

    bool supports(WidgetFamily family) const { return families.contains(family); }
};

// Every kind, in the order of the bundle.
const QList<WidgetConfiguration> &widgetConfigurations();
const WidgetConfiguration &widgetConfiguration(WidgetKind kind);
std::optional<WidgetKind> widgetKindFromId(const QString &id);

QString widgetFamilyId(WidgetFamily family); // "small", "medium", "large"
std::optional<WidgetFamily> widgetFamilyFromId(const QString &id);
// The window of a placed widget.
QSize widgetFamilySize(WidgetFamily family);
// The menu's name of a family ("Small").
QString widgetFamilyTitle(WidgetFamily family);

} // namespace velmo
