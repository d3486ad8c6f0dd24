/*
 * Serves rows of named values to a view through numbered roles. setRows() compares old and new by
 * position and picks the smallest announcement it supports.
 */
#include "velmo/design/view_rows_model.h"

namespace velmo {

ViewRowsModel::ViewRowsModel(QByteArrayList roles, QObject *parent)
    : QAbstractListModel(parent), m_roles(std::move(roles))
{ }

void ViewRowsModel::setRows(QList<QVariantMap> rows)
{
    if (rows.size() != m_rows.size()) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        Q_EMIT countChanged();
        return;
    }
    // Going from rows a, b, c to a, x, c announces row 1 alone.
    for (qsizetype row = 0; row < rows.size(); ++row) {
        if (rows[row] == m_rows[row])
            continue;
        m_rows[row] = std::move(rows[row]);
        Q_EMIT dataChanged(index(int(row)), index(int(row)));
    }
}

int ViewRowsModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, which has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ViewRowsModel::data(const QModelIndex &index, int role) const
{
    // Undoes the numbering of roleNames(): Qt::UserRole + 2 reads the value named by m_roles[2].
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= m_rows.size() || column < 0 || column >= m_roles.size())
        return {};
    return m_rows[index.row()].value(QString::fromLatin1(m_roles[column]));
}

QHash<int, QByteArray> ViewRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int column = 0; column < m_roles.size(); ++column)
        names.insert(Qt::UserRole + column, m_roles[column]);
    return names;
}

} // namespace velmo
