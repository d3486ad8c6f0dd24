#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace velmo {

// A list model of value rows identified by a key. A new list is applied as
// the removals and insertions that lead to it, plus a change of every kept
// row whose value changed, as long as the kept rows keep their order (a pin
// moves one album, a favourite leaves one song); otherwise, or with
// repeated keys, the model is reset.
template<typename Row> class KeyedRowsModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }

    // The row of that key, or -1.
    int rowOf(const QString &key) const
    {
        for (qsizetype i = 0; i < m_rows.size(); ++i) {
            if (keyOf(m_rows[i]) == key)
                return int(i);
        }
        return -1;
    }

protected:
    virtual QString keyOf(const Row &row) const = 0;
    // After a new list changed the number of rows.
    virtual void countDidChange() { }

    // Returns whether anything changed.
    bool replaceRows(QList<Row> rows)
    {
        const qsizetype before = m_rows.size();
        const bool changed = applyRows(std::move(rows));
        if (m_rows.size() != before)
            countDidChange();
        return changed;
    }

    QList<Row> m_rows;

private:
    bool applyRows(QList<Row> rows)
    {
        if (rows.size() == m_rows.size() && (rows.isSharedWith(m_rows) || rows == m_rows))
            return false;
        QHash<QString, qsizetype> newRows;
        newRows.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            newRows.insert(keyOf(rows[i]), i);
        QHash<QString, qsizetype> oldRows;
        oldRows.reserve(m_rows.size());
        bool ordered = newRows.size() == rows.size();
        qsizetype lastKept = -1;
        for (qsizetype i = 0; ordered && i < m_rows.size(); ++i) {
            const QString key = keyOf(m_rows[i]);
            if (oldRows.contains(key)) {
                ordered = false;
                break;
            }
            oldRows.insert(key, i);
            const auto found = newRows.constFind(key);
            if (found == newRows.cend())
                continue;
            ordered = *found > lastKept;
            lastKept = *found;
        }
        if (!ordered) {
            beginResetModel();
            m_rows = std::move(rows);
            endResetModel();
            return true;
        }
        // Removals, last run first.
        for (qsizetype last = m_rows.size() - 1; last >= 0;) {
            if (newRows.contains(keyOf(m_rows[last]))) {
                --last;
                continue;
            }
            qsizetype first = last;
            while (first > 0 && !newRows.contains(keyOf(m_rows[first - 1])))
                --first;
            beginRemoveRows({}, int(first), int(last));
            m_rows.remove(first, last - first + 1);
            endRemoveRows();
            last = first - 1;
        }
        // Insertions, first run first; the kept rows already stand in order.
        for (qsizetype first = 0; first < rows.size();) {
            if (oldRows.contains(keyOf(rows[first]))) {
                ++first;
                continue;
            }
            qsizetype last = first;
            while (last + 1 < rows.size() && !oldRows.contains(keyOf(rows[last + 1])))
                ++last;
            beginInsertRows({}, int(first), int(last));
            for (qsizetype i = first; i <= last; ++i)
                m_rows.insert(i, rows[i]);
            endInsertRows();
            first = last + 1;
        }
        // Kept rows whose value changed, in runs.
        for (qsizetype first = 0; first < rows.size();) {
            if (m_rows[first] == rows[first]) {
                ++first;
                continue;
            }
            qsizetype last = first;
            while (last + 1 < rows.size() && !(m_rows[last + 1] == rows[last + 1]))
                ++last;
            for (qsizetype i = first; i <= last; ++i)
                m_rows[i] = rows[i];
            Q_EMIT dataChanged(index(int(first)), index(int(last)));
            first = last + 1;
        }
        // Equal now; shared, so the next equal list is known at once.
        m_rows = std::move(rows);
        return true;
    }
};

} // namespace velmo
