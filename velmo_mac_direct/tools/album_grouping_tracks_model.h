#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The tracks the album grouping window lists, keyed by libraryID, in library
// order: each row's three lines and whether it is selected.
class AlbumGroupingTracksModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The album grouping window makes its list.")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Row {
        QString libraryID;
        QString numberAndTitle; // "3. Title"
        QString artist;
        QString albumArtistLine; // "Album Artist: …"
        bool selected = false;

        friend bool operator==(const Row &, const Row &) = default;
    };
    enum Role { LibraryIDRole = Qt::UserRole + 1, NumberAndTitleRole, ArtistRole, AlbumArtistLineRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Row> &rows() const { return m_rows; }
    // The same tracks in the same order change in place; else the list is
    // replaced. Nothing happens when nothing changed.
    void setRows(QList<Row> rows);

Q_SIGNALS:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace velmo
