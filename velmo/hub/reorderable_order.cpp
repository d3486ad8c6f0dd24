/*
 * Keeps an arrangement of a fixed item list that a drag changes live. beginDrag notes the item,
 * dragOver moves it through setOrder, and endDrag only forgets the item, so a cancelled drag keeps
 * the order it reached. Saving happens in setOrder, and only after restore has run.
 */
#include "velmo/hub/reorderable_order.h"

#include <QSet>

namespace velmo {

ReorderableOrder::ReorderableOrder(UserDefaults *defaults, QString key, QStringList items, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_key(std::move(key)), m_items(items), m_order(std::move(items))
{ }

std::optional<QStringList> ReorderableOrder::parse(const QString &stored, const QStringList &items)
{
    QStringList known;
    for (const QString &piece : stored.split(u',', Qt::SkipEmptyParts)) {
        if (items.contains(piece))
            known << piece;
    }
    // For items a, b, c the text "a,b,b" has three known pieces but two distinct ones and is
    // refused; "a,x,b,c" passes with x dropped.
    const QSet<QString> distinct(known.cbegin(), known.cend());
    if (known.size() != items.size() || distinct.size() != items.size())
        return std::nullopt;
    return known;
}

QStringList ReorderableOrder::movedOver(QStringList order, const QString &item, const QString &target)
{
    const qsizetype from = order.indexOf(item);
    const qsizetype to = order.indexOf(target);
    if (from < 0 || to < 0 || from == to)
        return order;
    // From a, b, c, d, moving a over c gives b, c, a, d, and moving d over b gives a, d, b, c.
    order.move(from, to);
    return order;
}

void ReorderableOrder::restore()
{
    if (m_hasRestored)
        return;
    m_hasRestored = true;
    if (!m_defaults)
        return;
    if (const auto stored = parse(m_defaults->stringValue(m_key).value_or(QString()), m_items)) {
        if (*stored != m_order) {
            // Assigned directly, as setOrder would write the value just read back to the defaults.
            m_order = *stored;
            Q_EMIT orderChanged();
        }
    }
}

void ReorderableOrder::beginDrag(const QString &item)
{
    // An item foreign to this list becomes an empty name, which dragOver ignores.
    const QString dragged = m_order.contains(item) ? item : QString();
    if (dragged == m_dragged)
        return;
    m_dragged = dragged;
    Q_EMIT draggedChanged();
}

void ReorderableOrder::dragOver(const QString &target)
{
    if (m_dragged.isEmpty() || m_dragged == target)
        return;
    setOrder(movedOver(m_order, m_dragged, target));
}

void ReorderableOrder::endDrag()
{
    if (m_dragged.isEmpty())
        return;
    m_dragged.clear();
    Q_EMIT draggedChanged();
}

void ReorderableOrder::setOrder(QStringList order)
{
    if (order == m_order)
        return;
    m_order = std::move(order);
    Q_EMIT orderChanged();
    if (m_hasRestored && m_defaults)
        m_defaults->set(m_key, m_order.join(u','));
}

} // namespace velmo
