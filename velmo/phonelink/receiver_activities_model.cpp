/*
 * Keeps its own copy of the receiver's activity list and serves it to a list view through named
 * roles. When the receiver signals a change, refresh compares the fresh list with the copy and
 * announces either a reset or the single rows that differ. Reads go to the copy alone, so what a
 * view sees changes only together with those notifications.
 */
#include "velmo/phonelink/receiver_activities_model.h"

#include "platform/byte_count_format.h"
#include "velmo/design/symbol_table.h"

namespace velmo {

// The receiver is held by reference, so it must outlive the model's use of it.
ReceiverActivitiesModel::ReceiverActivitiesModel(MacTransferReceiver &receiver, QObject *parent)
    : QAbstractListModel(parent), m_receiver(receiver), m_rows(receiver.activities())
{
    connect(&m_receiver, &MacTransferReceiver::activitiesChanged, this, &ReceiverActivitiesModel::refresh);
}

ReceiverActivitiesModel::StateView ReceiverActivitiesModel::stateView(MacTransferReceiver::Activity::State state)
{
    using State = MacTransferReceiver::Activity::State;
    switch (state) {
    case State::receiving:
    case State::importing:
        return {true, {}, {}};
    case State::imported:
        return {false, symbolName("checkmark.circle.fill"), QStringLiteral("green")};
    case State::duplicate:
        return {false, symbolName("equal.circle.fill"), QStringLiteral("secondary")};
    case State::failed:
        return {false, symbolName("exclamationmark.triangle.fill"), QStringLiteral("red")};
    case State::cancelled:
        return {false, symbolName("xmark.circle.fill"), QStringLiteral("secondary")};
    }
    // Reached only by a value outside the listed states; it shows neither spinner nor symbol.
    return {};
}

QString ReceiverActivitiesModel::sizeText(qint64 byteCount)
{
    return byteCount > 0 ? fileStyleByteCount(byteCount) : QString();
}

int ReceiverActivitiesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ReceiverActivitiesModel::data(const QModelIndex &index, int role) const
{
    // Rejects foreign, child and out-of-range indexes, since at() below requires a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MacTransferReceiver::Activity &row = m_rows.at(index.row());
    switch (role) {
    case nameRole:
        return row.shownName();
    case detailRole:
        return row.detail;
    case spinsRole:
        return stateView(row.state).spins;
    case symbolRole:
        return stateView(row.state).symbol;
    case toneRole:
        return stateView(row.state).tone;
    case sizeRole:
        return sizeText(row.byteCount);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReceiverActivitiesModel::roleNames() const
{
    return {{nameRole, "name"}, {detailRole, "detail"}, {spinsRole, "spins"}, {symbolRole, "symbol"},
        {toneRole, "tone"}, {sizeRole, "size"}};
}

void ReceiverActivitiesModel::refresh()
{
    const QList<MacTransferReceiver::Activity> &rows = m_receiver.activities();
    // Rows change in place while they upload; new ones or removals reset.
    bool sameIdentities = rows.size() == m_rows.size();
    // Ids are compared by position, so ids 1, 2 turning into 2, 1 also reset. The size test comes
    // first and keeps m_rows[i] in range.
    for (qsizetype i = 0; sameIdentities && i < rows.size(); ++i)
        sameIdentities = rows[i].id == m_rows[i].id;
    if (!sameIdentities) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        // The copy is updated before the signal, because a view may call data() while handling it.
        m_rows[i] = rows[i];
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

} // namespace velmo
