#pragma once

#include "platform/user_defaults.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace velmo {

// A page's items in the order the user dragged them into, kept in the user
// defaults as the items' raw values joined by a comma. The stored order is
// read once, when the page first shows, and taken only when it names every
// item exactly once; nothing is saved before that, so the default order never
// overwrites a saved one.
class ReorderableOrder : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList order READ order NOTIFY orderChanged)
    Q_PROPERTY(QString dragged READ dragged NOTIFY draggedChanged)

public:
    // `items`: every raw value, in the default order.
    ReorderableOrder(UserDefaults *defaults, QString key, QStringList items, QObject *parent = nullptr);

    const QStringList &order() const { return m_order; }
    const QString &dragged() const { return m_dragged; }
    bool hasRestored() const { return m_hasRestored; }

    // Reads the stored order; does nothing after the first call.
    Q_INVOKABLE void restore();
    // A drag of one of this page's items started.
    Q_INVOKABLE void beginDrag(const QString &item);
    // The drag being carried over `target`: the dragged item takes the
    // target's place. Nothing happens for a drag not begun on this page.
    Q_INVOKABLE void dragOver(const QString &target);
    // The drag ended, dropped on an item, elsewhere or cancelled.
    Q_INVOKABLE void endDrag();

    // The raw values that make an acceptable stored order, or none.
    static std::optional<QStringList> parse(const QString &stored, const QStringList &items);
    // `order` with `item` moved to the index `target` had.
    static QStringList movedOver(QStringList order, const QString &item, const QString &target);

Q_SIGNALS:
    void orderChanged();
    void draggedChanged();

private:
    void setOrder(QStringList order);

    QPointer<UserDefaults> m_defaults;
    QString m_key;
    QStringList m_items;
    QStringList m_order;
    QString m_dragged;
    bool m_hasRestored = false;
};

} // namespace velmo
