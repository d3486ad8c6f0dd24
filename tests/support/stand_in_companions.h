#pragma once

#include "velmo/detail/mac_album_companion_registry.h"

#include <QObject>
#include <QPointer>

namespace velmo::test {

// A companion's model that shows what it was made for and in which order.
class StandInCompanionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(int serial MEMBER serial CONSTANT)

public:
    QString title;
    // "mode|libraryID".
    QString key;
    // 1 for the first one made.
    int serial = 0;
};

// Stand-in companions for the Lyrics and Details modes (none for About),
// shown by tests/detail/views/StandInCompanion.qml; every model made is
// kept watched.
class StandInCompanions {
public:
    StandInCompanions();
    MacAlbumCompanionRegistry registry;
    QList<QPointer<StandInCompanionModel>> made;
};

} // namespace velmo::test
