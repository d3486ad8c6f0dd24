#pragma once

#include "velmo/settings/mac_settings_card.h"

#include <QAbstractListModel>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class UserDefaults;

// The settings window's cards in the order drawn, kept under
// "mac.settings.card.order": read once when the window's list first shows,
// written after every change from then on, and moved live while a card is
// dragged over the others.
class MacSettingsCardOrderModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its card order.")
    Q_PROPERTY(QString draggedCard READ draggedCardText NOTIFY draggedCardChanged)

public:
    static inline const QString kStoredOrderKey = QStringLiteral("mac.settings.card.order");

    enum Role { CardRole = Qt::UserRole + 1, TitleRole, SymbolRole, DrawnRole };

    // `drawn`: the cards whose content exists; the others keep their place
    // in the order and are not drawn.
    MacSettingsCardOrderModel(UserDefaults &defaults, QSet<MacSettingsCard> drawn, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<MacSettingsCard> &cardOrder() const { return m_cardOrder; }
    std::optional<MacSettingsCard> draggedCard() const { return m_draggedCard; }
    QString draggedCardText() const;
    bool hasRestoredCardOrder() const { return m_hasRestoredCardOrder; }

    // Takes the stored order, once.
    Q_INVOKABLE void restoreCardOrder();
    // A drag of the card of that raw value starts.
    Q_INVOKABLE void beginDrag(const QString &card);
    // The dragged card entered `destination`: it takes that place.
    Q_INVOKABLE void dragEntered(const QString &destination);
    // The drop ends the drag; the order already changed on the way.
    Q_INVOKABLE void performDrop();

Q_SIGNALS:
    void draggedCardChanged();

private:
    void setCardOrder(const QList<MacSettingsCard> &order);
    void persistCardOrder();

    UserDefaults &m_defaults;
    QSet<MacSettingsCard> m_drawn;
    QList<MacSettingsCard> m_cardOrder = defaultSettingsCardOrder();
    std::optional<MacSettingsCard> m_draggedCard;
    bool m_hasRestoredCardOrder = false;
};

} // namespace velmo
