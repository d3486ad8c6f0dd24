#pragma once

#include "velmo/phonelink/mac_transfer_receiver.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The receiver's upload rows, in its order: the name and detail as plain
// text, the state's symbol and tone (or a spinner), and the size.
class ReceiverActivitiesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The receive sheet's model makes its rows.")

public:
    enum Role { nameRole = Qt::UserRole + 1, detailRole, spinsRole, symbolRole, toneRole, sizeRole };

    // What a state shows: a spinner, or a symbol in a tone ("green",
    // "secondary", "red").
    struct StateView {
        bool spins = false;
        QString symbol;
        QString tone;
        friend bool operator==(const StateView &, const StateView &) = default;
    };

    explicit ReceiverActivitiesModel(MacTransferReceiver &receiver, QObject *parent = nullptr);

    static StateView stateView(MacTransferReceiver::Activity::State state);
    // The file-style size; empty at 0 or below.
    static QString sizeText(qint64 byteCount);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refresh();

    MacTransferReceiver &m_receiver;
    QList<MacTransferReceiver::Activity> m_rows;
};

} // namespace velmo
