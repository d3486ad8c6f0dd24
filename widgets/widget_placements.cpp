/*
 * Translates between placements and an array in the settings, where an entry is a map of kind id,
 * family id and window position. Storing ids instead of enum values keeps old lists readable if
 * the enumerators are reordered. load never writes, so the first start's list is stored only when
 * the caller saves it.
 */
#include "widgets/widget_placements.h"

#include "platform/user_defaults.h"

#include <QDir>
#include <QStandardPaths>

namespace velmo {

namespace {

const QString kPlacementsKey = QStringLiteral("widgets.placements");
const QString kKind = QStringLiteral("kind");
const QString kFamily = QStringLiteral("family");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");

} // namespace

QString WidgetPlacements::standardFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("app.velmo.widgets/defaults.json"));
}

QList<WidgetPlacement> WidgetPlacements::firstStart()
{
    constexpr int kEdge = 24;
    constexpr int kGap = 16;
    const int mediumHeight = widgetFamilySize(WidgetFamily::medium).height();
    // Stacks the three in one column at x = 24. With a medium height of 170 the tops are 24, 24 +
    // 170 + 16 = 210 and 24 + 2 * 186 = 396.
    return {
        {WidgetKind::nowPlaying, WidgetFamily::medium, {kEdge, kEdge}},
        {WidgetKind::recentlyAdded, WidgetFamily::medium, {kEdge, kEdge + mediumHeight + kGap}},
        {WidgetKind::shelf, WidgetFamily::large, {kEdge, kEdge + 2 * (mediumHeight + kGap)}},
    };
}

QList<WidgetPlacement> WidgetPlacements::load() const
{
    const std::optional<QVariantList> stored = m_defaults.arrayValue(kPlacementsKey);
    // Only a missing list counts as a first start; an empty one passes through the loop and gives
    // no widgets.
    if (!stored)
        return firstStart();
    QList<WidgetPlacement> placements;
    for (const QVariant &value : *stored) {
        const QVariantMap map = value.toMap();
        // A missing key reads as an empty string, which matches no id, so the entry is skipped. A
        // missing coordinate reads as 0 instead.
        const std::optional<WidgetKind> kind = widgetKindFromId(map.value(kKind).toString());
        const std::optional<WidgetFamily> family = widgetFamilyFromId(map.value(kFamily).toString());
        if (!kind || !family || !widgetConfiguration(*kind).supports(*family))
            continue;
        placements.append({*kind, *family, QPoint(int(map.value(kX).toLongLong()), int(map.value(kY).toLongLong()))});
    }
    return placements;
}

void WidgetPlacements::save(const QList<WidgetPlacement> &placements)
{
    QVariantList list;
    for (const WidgetPlacement &placement : placements) {
        list.append(QVariantMap {
            {kKind, widgetConfiguration(placement.kind).id},
            {kFamily, widgetFamilyId(placement.family)},
            {kX, qint64(placement.position.x())},
            {kY, qint64(placement.position.y())},
        });
    }
    // Replaces the stored list as a whole, so the caller must pass every placement and not just a
    // changed one.
    m_defaults.set(kPlacementsKey, list);
}

} // namespace velmo
