#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The rows of a disc's track list: "1. 1 Audio Track", by position.
class AudioCDTrackList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the Audio CD import sheet's model")
public:
    enum Role { PositionRole = Qt::UserRole + 1, LabelRole };

    using QAbstractListModel::QAbstractListModel;

    // The tracks' file names, in track order.
    void setTracks(const QStringList &fileNames);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The 1-based position, ". " and the file name without its extension.
    static QString label(qsizetype position, const QString &fileName);

private:
    QStringList m_fileNames;
};

} // namespace velmo
