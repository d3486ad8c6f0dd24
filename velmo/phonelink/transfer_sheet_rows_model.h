#pragma once

#include "velmo/library/artwork_data.h"
#include "velmo/phonelink/transfer_model.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class MacLibrary;

// The send sheet's list: the tracks to send until a batch exists, then the
// batch's items with their states. A row's artwork is looked up only when
// the view asks for it, so only rows in view cost anything.
class TransferSheetRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The send sheet's model makes its rows.")

public:
    enum Role {
        titleRole = Qt::UserRole + 1,
        artistRole,
        artworkKeyRole,
        seedRole,
        monogramRole,
        statusKindRole,
        statusTextRole,
        statusSymbolRole,
        statusToneRole,
        statusDetailRole,
        fractionRole
    };

    // How an item's state shows. `kind`: "working" (one label), "uploading"
    // (the percentage and a bar) or "final" (a label in `tone` and a detail).
    struct StatusView {
        QString kind;
        QString text;
        QString symbol;
        QString tone; // "secondary", "green", "red"
        QString detail;
        double fraction = 0;
        friend bool operator==(const StatusView &, const StatusView &) = default;
    };

    using ArtworkKey = std::function<QString(const std::optional<ArtworkData> &artwork)>;

    // `artworkKey` names a cover for the window's artwork images; none: every
    // tile shows its placeholder.
    TransferSheetRowsModel(MacLibrary &library, ArtworkKey artworkKey, QObject *parent = nullptr);

    static StatusView statusView(const TransferModel::Item::State &state);
    // "Uploading 13%": halves away from zero; 0% when not a finite number.
    static QString uploadingText(double fraction);

    void setTracks(const QList<MacTrack> &tracks);
    void setItems(const QList<TransferModel::Item> &items);
    bool showsItems() const { return !m_items.isEmpty(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const MacTrack &trackAt(int row) const;
    QString artworkKey(const MacTrack &track) const;

    MacLibrary &m_library;
    ArtworkKey m_artworkKey;
    QList<MacTrack> m_tracks;
    QList<TransferModel::Item> m_items;
    // The keys of the album covers found so far, by album key: a row without
    // its own cover finds its album's once.
    mutable QHash<QString, QString> m_albumArtworkKeys;
};

} // namespace velmo
