/*
 * A read-only, flat list model over a fixed set of glass panel settings. The rows are filled in
 * the constructor and do not change afterwards, so no change signals are needed; data serves each
 * field by role and composes the detail text on request.
 */
#include "velmo/design/glass_panel_samples.h"

namespace velmo {

// Values follow the order of Sample's fields: radius, interactive, opacity, more transparent,
// frosted. The last two are both bool, so swapping them would still compile.
GlassPanelSamples::GlassPanelSamples(QObject *parent)
    : QAbstractListModel(parent),
      m_samples {
          {QStringLiteral("Clear"), 16, false, 1, false, false},
          {QStringLiteral("Interactive"), 16, true, 1, false, false},
          {QStringLiteral("Frosted"), 16, false, 1, false, true},
          {QStringLiteral("More transparent"), 16, false, 1, true, false},
          {QStringLiteral("Half surface"), 10, false, 0.5, false, false},
          {QStringLiteral("No surface"), 10, false, 0, false, false},
      }
{ }

int GlassPanelSamples::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_samples.size());
}

QVariant GlassPanelSamples::data(const QModelIndex &index, int role) const
{
    // checkIndex also tests the row against rowCount, so the lookup below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Sample &sample = m_samples[index.row()];
    switch (role) {
    case TitleRole:
        return sample.title;
    case DetailRole:
        return detail(sample);
    case CornerRadiusRole:
        return sample.cornerRadius;
    case InteractiveRole:
        return sample.interactive;
    case SurfaceOpacityRole:
        return sample.surfaceOpacity;
    case MoreTransparentRole:
        return sample.moreTransparent;
    case FrostedRole:
        return sample.frosted;
    default:
        return {};
    }
}

QHash<int, QByteArray> GlassPanelSamples::roleNames() const
{
    return {{TitleRole, "title"}, {DetailRole, "detail"}, {CornerRadiusRole, "cornerRadius"},
        {InteractiveRole, "interactive"}, {SurfaceOpacityRole, "surfaceOpacity"},
        {MoreTransparentRole, "moreTransparent"}, {FrostedRole, "frosted"}};
}

// Radius and opacity are always written, the flags only when set: the "Half surface" row gives
// "radius 10 · opacity 0.5".
QString GlassPanelSamples::detail(const Sample &sample)
{
    QStringList parts {
        QStringLiteral("radius %1").arg(sample.cornerRadius), QStringLiteral("opacity %1").arg(sample.surfaceOpacity)};
    if (sample.interactive)
        parts << QStringLiteral("interactive");
    if (sample.moreTransparent)
        parts << QStringLiteral("more transparent");
    if (sample.frosted)
        parts << QStringLiteral("frosted");
    return parts.join(QStringLiteral(" · "));
}

} // namespace velmo
