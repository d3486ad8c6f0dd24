/*
 * Presents the fixed accent list as rows and keeps no selection itself: a read of the checked role
 * compares the row's accent with the theme's current choice.
 */
#include "velmo/settings/accent_swatch_model.h"

#include "velmo/design/mac_theme.h"

namespace velmo {

AccentSwatchModel::AccentSwatchModel(MacTheme &theme, QObject *parent) : QAbstractListModel(parent), m_theme(theme)
{
    // A new choice unchecks one row and checks another, so the whole range is announced, but only
    // for the role that depends on the choice.
    connect(&theme, &MacTheme::accentChoiceChanged, this,
        [this] { Q_EMIT dataChanged(index(0), index(rowCount() - 1), {CheckedRole}); });
}

int AccentSwatchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kAllAccents.size());
}

QVariant AccentSwatchModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const MacAccent accent = kAllAccents.at(size_t(index.row()));
    switch (role) {
    case LabelRole:
        return label(index.row());
    case LightColorRole:
        return accentColor(accent, ColorScheme::light);
    case DarkColorRole:
        return accentColor(accent, ColorScheme::dark);
    case CheckedRole:
        return m_theme.accentChoice() == accent;
    default:
        return {};
    }
}

QHash<int, QByteArray> AccentSwatchModel::roleNames() const
{
    return {
        {LabelRole, "label"}, {LightColorRole, "lightColor"}, {DarkColorRole, "darkColor"}, {CheckedRole, "selected"}};
}

QString AccentSwatchModel::label(int row)
{
    // The order has to follow kAllAccents, because data() pairs label and colour by row number; a
    // row past the end gives an empty label.
    static const QStringList labels {QStringLiteral("Peregrine"), QStringLiteral("Graphite"), QStringLiteral("Jade"),
        QStringLiteral("Coral"), QStringLiteral("Gold")};
    return labels.value(row);
}

} // namespace velmo
