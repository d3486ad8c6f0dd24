#pragma once

#include "velmo/browse/keyed_rows_model.h"

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// One track the album grouping window lists: its three lines and whether it
// is selected.
struct AlbumGroupingRow {
    QString libraryID;
    QString numberAndTitle; // "3. Title"
    QString artist;
    QString albumArtistLine; // "Album Artist: …"
    bool selected = false;

    friend bool operator==(const AlbumGroupingRow &, const AlbumGroupingRow &) = default;
};

// The tracks the album grouping window lists, keyed by libraryID, in library
// order.
class AlbumGroupingTracksModel : public KeyedRowsModel<AlbumGroupingRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album grouping window makes its list.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    using Row = AlbumGroupingRow;
    enum Role { LibraryIDRole = Qt::UserRole + 1, NumberAndTitleRole, ArtistRole, AlbumArtistLineRole, SelectedRole };

    using KeyedRowsModel::KeyedRowsModel;

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Kept rows change in place, so that a check box keeps its place and
    // focus; nothing happens when nothing changed.
    void setRows(QList<Row> rows) { replaceRows(std::move(rows)); }

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const Row &row) const override { return row.libraryID; }
    void countDidChange() override { Q_EMIT countChanged(); }
};

} // namespace velmo
