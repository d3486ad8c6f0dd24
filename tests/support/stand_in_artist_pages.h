#pragma once

#include "velmo/artists/apple_music_artist_pages.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace velmo::test {

// The object a stand-in artist page shows: the artist's name.
class StandInArtistPageModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name CONSTANT)

public:
    using QObject::QObject;
    QString name;
    std::function<void()> close;
};

// Artist pages for the tests, shown by tests/artists/views/StandInArtistPage.qml;
// every page made is kept watched.
class StandInArtistPages : public AppleMusicArtistPages {
public:
    bool available() const override { return true; }
    QUrl pageSource() const override;
    QObject *makePage(const AppleMusic::Artist &artist, std::function<void()> close, QObject *parent) const override;

    mutable QList<QPointer<StandInArtistPageModel>> made;
};

} // namespace velmo::test
