/*
 * Serves context menu entries to QML and runs the chosen one. setEntries tidies the separators and
 * replaces the list under a model reset; QML then reads rows through data and reports a choice by
 * row, plus an index for submenus. Rows therefore refer to the tidied list, not to the one passed
 * in.
 */
#include "velmo/browse/context_menu_model.h"

namespace velmo {

namespace {

QString kindName(ContextMenuEntry::Kind kind)
{
    switch (kind) {
    case ContextMenuEntry::Kind::separator:
        return QStringLiteral("separator");
    case ContextMenuEntry::Kind::submenu:
        return QStringLiteral("submenu");
    case ContextMenuEntry::Kind::action:
        // Leaves the switch for the final return, which also covers a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("action");
}

} // namespace

int ContextMenuModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant ContextMenuModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const ContextMenuEntry &entry = m_entries[index.row()];
    switch (role) {
    case KindRole:
        return kindName(entry.kind);
    case IdRole:
        return entry.id;
    // Plain Qt views ask for the display role, QML for the named one; both get the text.
    case Qt::DisplayRole:
    case TextRole:
        return entry.text;
    case SymbolRole:
        return entry.symbol;
    case EnabledRole:
        return entry.enabled;
    case DestructiveRole:
        return entry.destructive;
    case SubmenuRole:
        return entry.submenuTitles;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContextMenuModel::roleNames() const
{
    return {{KindRole, "kind"}, {IdRole, "entryID"}, {TextRole, "text"}, {SymbolRole, "symbol"},
        {EnabledRole, "enabled"}, {DestructiveRole, "destructive"}, {SubmenuRole, "submenuTitles"}};
}

const ContextMenuEntry *ContextMenuModel::entry(const QString &id) const
{
    // Separators are skipped whatever their id, and the first match wins. The pointer refers into
    // m_entries, so it must not be kept across setEntries.
    for (const ContextMenuEntry &entry : m_entries)
        if (entry.kind != ContextMenuEntry::Kind::separator && entry.id == id)
            return &entry;
    return nullptr;
}

void ContextMenuModel::trigger(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // A copy: the action may rebuild the entries.
    const ContextMenuEntry entry = m_entries[row];
    // An entry without a run callback, such as a submenu, does nothing here.
    if (entry.enabled && entry.run)
        entry.run();
}

void ContextMenuModel::triggerSubmenu(int row, int index)
{
    if (row < 0 || row >= m_entries.size())
        return;
    // Copied for the same reason as in trigger: the callback may replace the list and destroy the
    // entry it runs from.
    const ContextMenuEntry entry = m_entries[row];
    // The index is checked here because runSubmenu callbacks use it unchecked to pick from their
    // own lists.
    if (entry.enabled && entry.runSubmenu && index >= 0 && index < entry.submenuTitles.size())
        entry.runSubmenu(index);
}

QList<ContextMenuEntry> ContextMenuModel::tidied(QList<ContextMenuEntry> entries)
{
    QList<ContextMenuEntry> kept;
    for (ContextMenuEntry &entry : entries) {
        const bool isSeparator = entry.kind == ContextMenuEntry::Kind::separator;
        // Drops leading and repeated separators, as happens when the group between them is empty:
        // separator, A, separator, separator, B, separator keeps A, separator, B, separator.
        if (isSeparator && (kept.isEmpty() || kept.last().kind == ContextMenuEntry::Kind::separator))
            continue;
        kept << std::move(entry);
    }
    // The loop lets at most one separator end the list, so a single removal is enough.
    if (!kept.isEmpty() && kept.last().kind == ContextMenuEntry::Kind::separator)
        kept.removeLast();
    return kept;
}

void ContextMenuModel::setEntries(QList<ContextMenuEntry> entries)
{
    beginResetModel();
    m_entries = tidied(std::move(entries));
    endResetModel();
    // Sent after the reset, so listeners calling entry find the new list.
    Q_EMIT entriesChanged();
}

} // namespace velmo
