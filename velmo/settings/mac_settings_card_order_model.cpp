/*
 * Serves the card order as list rows and lets a drag rearrange it. Both the restore and each card
 * that a drag enters go through setCardOrder(), which announces the change to attached views and
 * then stores it. Storing is held back until restoreCardOrder() has run, so that call belongs
 * before the first drag. The drag state only decides which card moves; ending a drag leaves the
 * order alone.
 */
#include "velmo/settings/mac_settings_card_order_model.h"

#include "platform/user_defaults.h"

namespace velmo {

MacSettingsCardOrderModel::MacSettingsCardOrderModel(
    UserDefaults &defaults, QSet<MacSettingsCard> drawn, QObject *parent)
    : QAbstractListModel(parent), m_defaults(defaults), m_drawn(std::move(drawn))
{ }

int MacSettingsCardOrderModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cardOrder.size());
}

QVariant MacSettingsCardOrderModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_cardOrder.size())
        return {};
    const MacSettingsCard card = m_cardOrder.at(index.row());
    switch (role) {
    case CardRole:
        return rawValue(card);
    case TitleRole:
        return settingsCardTitle(card);
    case SymbolRole:
        return settingsCardSymbol(card);
    case DrawnRole:
        return m_drawn.contains(card);
    default:
        return {};
    }
}

QHash<int, QByteArray> MacSettingsCardOrderModel::roleNames() const
{
    return {{CardRole, "card"}, {TitleRole, "title"}, {SymbolRole, "symbol"}, {DrawnRole, "drawn"}};
}

QString MacSettingsCardOrderModel::draggedCardText() const
{
    return m_draggedCard ? rawValue(*m_draggedCard) : QString();
}

void MacSettingsCardOrderModel::restoreCardOrder()
{
    if (m_hasRestoredCardOrder)
        return;
    const std::optional<QList<MacSettingsCard>> stored
        = restoredSettingsCardOrder(m_defaults.stringValue(kStoredOrderKey).value_or(QString()));
    // Set before the order is applied, so a stored order that differs from the current one is also
    // written back. Text that is missing or does not hold every card once keeps the current order
    // and writes nothing.
    m_hasRestoredCardOrder = true;
    if (stored)
        setCardOrder(*stored);
}

void MacSettingsCardOrderModel::beginDrag(const QString &card)
{
    const std::optional<MacSettingsCard> dragged = settingsCardFromRawValue(card);
    // An unknown name gives no card, so it ends a drag in progress instead of starting one.
    if (dragged == m_draggedCard)
        return;
    m_draggedCard = dragged;
    Q_EMIT draggedCardChanged();
}

void MacSettingsCardOrderModel::dragEntered(const QString &destination)
{
    const std::optional<MacSettingsCard> card = settingsCardFromRawValue(destination);
    if (!m_draggedCard || !card)
        return;
    setCardOrder(movingSettingsCard(m_cardOrder, *m_draggedCard, *card));
}

void MacSettingsCardOrderModel::performDrop()
{
    if (!m_draggedCard)
        return;
    m_draggedCard.reset();
    Q_EMIT draggedCardChanged();
}

void MacSettingsCardOrderModel::setCardOrder(const QList<MacSettingsCard> &order)
{
    if (order == m_cardOrder)
        return;
    // A drag moves one card: announced as a move, anything else as a reset.
    qsizetype from = -1;
    qsizetype to = -1;
    qsizetype first = 0;
    while (first < order.size() && first < m_cardOrder.size() && order.at(first) == m_cardOrder.at(first))
        ++first;
    // `first` is the first row that differs. From A B C D to A C D B it is 1: moving C up gives A
    // C B D, which fails, then moving B from 1 to 3 matches.
    if (order.size() == m_cardOrder.size() && first < order.size()) {
        const auto movedTo = [this, &order](qsizetype at, qsizetype destination) {
            QList<MacSettingsCard> trial = m_cardOrder;
            trial.move(at, destination);
            return trial == order;
        };
        const qsizetype later = m_cardOrder.indexOf(order.at(first));
        const qsizetype after = order.indexOf(m_cardOrder.at(first));
        if (later >= 0 && movedTo(later, first)) {
            from = later;
            to = first;
        } else if (after >= 0 && movedTo(first, after)) {
            from = first;
            to = after;
        }
    }
    if (from >= 0) {
        // Qt wants the row before which the card lands, counted before the move: a move down from
        // 1 to 3 passes 4, a move up from 3 to 1 passes 1.
        beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
        m_cardOrder = order;
        endMoveRows();
    } else {
        beginResetModel();
        m_cardOrder = order;
        endResetModel();
    }
    persistCardOrder();
}

void MacSettingsCardOrderModel::persistCardOrder()
{
    // Keeps an early change from overwriting a stored order that was not read yet.
    if (!m_hasRestoredCardOrder)
        return;
    m_defaults.set(kStoredOrderKey, storedSettingsCardOrder(m_cardOrder));
}

} // namespace velmo
