#pragma once

#include "velmo/artists/apple_music_artist_lookup.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace velmo {

// The rows of the artist choice, in the lookup's order: each artist's
// catalogue ID, name, artwork and the line under the name.
class AppleMusicArtistChoices : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by C++")
public:
    enum Role { artistIdRole = Qt::UserRole + 1, nameRole, secondLineRole, artworkRole };

    using QAbstractListModel::QAbstractListModel;

    // "Includes " and the evidence, else the genres, else "Apple Music artist".
    static QString secondLine(const AppleMusicArtistLookup::Match &match);

    void setMatches(QList<AppleMusicArtistLookup::Match> matches);
    const QList<AppleMusicArtistLookup::Match> &matches() const { return m_matches; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<AppleMusicArtistLookup::Match> m_matches;
};

} // namespace velmo
