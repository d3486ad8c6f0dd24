/*
 * Holds the one table of widget kinds and converts kinds and families to and from their ids, menu
 * titles and window sizes. Lookups by kind or by id read the same static table, while the family
 * functions are switches over the enum.
 */
#include "widgets/widget_kind.h"

namespace velmo {

const QList<WidgetConfiguration> &widgetConfigurations()
{
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid. The rows must follow the order of the WidgetKind enumerators.
    static const QList<WidgetConfiguration> configurations {
        {WidgetKind::nowPlaying, QStringLiteral("NowPlaying"), QStringLiteral("Now Playing"),
            QStringLiteral("What's playing right now in Velmo."), {WidgetFamily::small, WidgetFamily::medium}, false,
            WidgetFamily::medium},
        {WidgetKind::recentlyAdded, QStringLiteral("RecentlyAdded"), QStringLiteral("Recently Added"),
            QStringLiteral("The latest albums you added to Velmo."), {WidgetFamily::small, WidgetFamily::medium}, true,
            WidgetFamily::medium},
        {WidgetKind::shelf, QStringLiteral("Shelf"), QStringLiteral("From Your Shelf"),
            QStringLiteral("A hero from your collection, rotating through the day."),
            {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}, true, WidgetFamily::large},
    };
    return configurations;
}

const WidgetConfiguration &widgetConfiguration(WidgetKind kind)
{
    // The enumerator's value is the row number: shelf is 2 and takes the third row. at needs an
    // index in range, so a new kind needs its row too.
    return widgetConfigurations().at(static_cast<int>(kind));
}

std::optional<WidgetKind> widgetKindFromId(const QString &id)
{
    for (const WidgetConfiguration &configuration : widgetConfigurations()) {
        if (configuration.id == id)
            return configuration.kind;
    }
    return std::nullopt;
}

QString widgetFamilyId(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("small");
    case WidgetFamily::medium:
        return QStringLiteral("medium");
    case WidgetFamily::large:
        return QStringLiteral("large");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<WidgetFamily> widgetFamilyFromId(const QString &id)
{
    // Reverses widgetFamilyId by trying each family, so the two cannot disagree. A new family must
    // be added to this list as well, or its stored id would not be recognised.
    for (WidgetFamily family : {WidgetFamily::small, WidgetFamily::medium, WidgetFamily::large}) {
        if (widgetFamilyId(family) == id)
            return family;
    }
    return std::nullopt;
}

QSize widgetFamilySize(WidgetFamily family)
{
    // Device-independent pixels. These sizes also set the gallery's items, the rendered images and
    // the spacing of the first start's widgets.
    switch (family) {
    case WidgetFamily::small:
        return {170, 170};
    case WidgetFamily::medium:
        return {364, 170};
    case WidgetFamily::large:
        return {364, 382};
    }
    return {};
}

QString widgetFamilyTitle(WidgetFamily family)
{
    switch (family) {
    case WidgetFamily::small:
        return QStringLiteral("Small");
    case WidgetFamily::medium:
        return QStringLiteral("Medium");
    case WidgetFamily::large:
        return QStringLiteral("Large");
    }
    return {};
}

} // namespace velmo
