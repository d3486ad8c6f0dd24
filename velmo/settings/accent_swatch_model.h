#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacTheme;

// The appearance card's accent swatches in their order: label, colour in
// either scheme, and whether the theme's accent is this one.
class AccentSwatchModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The appearance settings make their swatches.")

public:
    enum Role { LabelRole = Qt::UserRole + 1, LightColorRole, DarkColorRole, CheckedRole };

    explicit AccentSwatchModel(MacTheme &theme, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // "Peregrine", "Graphite", …
    static QString label(int row);

private:
    MacTheme &m_theme;
};

} // namespace velmo
