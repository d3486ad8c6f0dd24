#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmo {

// One line of a context menu.
struct ContextMenuEntry {
    enum class Kind { action, separator, submenu };

    Kind kind = Kind::action;
    // Names the entry for the views and tests ("pin", "remove", …).
    QString id;
    QString text;
    // A system symbol name; empty: a label without an icon.
    QString symbol;
    bool enabled = true;
    bool destructive = false;
    // A submenu's items, in order.
    QStringList submenuTitles;
    std::function<void()> run;
    // Runs the submenu's item at that index.
    std::function<void(int index)> runSubmenu;

    static ContextMenuEntry separator()
    {
        ContextMenuEntry entry;
        entry.kind = Kind::separator;
        return entry;
    }
    static ContextMenuEntry action(QString id, QString text, QString symbol, std::function<void()> run)
    {
        ContextMenuEntry entry;
        entry.id = std::move(id);
        entry.text = std::move(text);
        entry.symbol = std::move(symbol);
        entry.run = std::move(run);
        return entry;
    }
};

// The entries of a context menu, built from the current state each time the
// menu opens, and what runs when one is chosen. Subclasses build them.
class ContextMenuModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A menu's entries come from its subclass.")
    Q_PROPERTY(int count READ rowCount NOTIFY entriesChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, IdRole, TextRole, SymbolRole, EnabledRole, DestructiveRole, SubmenuRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<ContextMenuEntry> &entries() const { return m_entries; }
    // The entry with that id; none when the menu does not show it.
    const ContextMenuEntry *entry(const QString &id) const;

    // Runs the chosen entry, or the chosen item of its submenu.
    Q_INVOKABLE void trigger(int row);
    Q_INVOKABLE void triggerSubmenu(int row, int index);

    // No separator first or last, and never two in a row: the menu's
    // separators stay where the entries around them are shown.
    static QList<ContextMenuEntry> tidied(QList<ContextMenuEntry> entries);

Q_SIGNALS:
    void entriesChanged();

protected:
    void setEntries(QList<ContextMenuEntry> entries);

private:
    QList<ContextMenuEntry> m_entries;
};

} // namespace velmo
