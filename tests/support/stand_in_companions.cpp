/*
 * Registers one factory for each of two companion modes; each model it makes carries its mode,
 * track and serial.
 */
#include "tests/support/stand_in_companions.h"

#include <QUrl>

namespace velmo::test {

StandInCompanions::StandInCompanions()
{
    for (const MacAlbumCompanionMode mode : {MacAlbumCompanionMode::lyrics, MacAlbumCompanionMode::details}) {
        registry.registerCompanion(mode, velmo::title(mode),
            QUrl(QStringLiteral("qrc:/velmo/tests/detail/StandInCompanion.qml")),
            [this, mode](const MacAlbumCompanionSubject &subject) {
                auto model = std::make_unique<StandInCompanionModel>();
                model->title = velmo::title(mode);
                model->key = toText(mode) + QLatin1Char('|') + subject.track.libraryID;
                // Entries of deleted models stay in the list as null pointers, so after two models
                // the next gets 3 even if both are gone.
                model->serial = int(made.size()) + 1;
                made << model.get();
                return model;
            });
    }
}

} // namespace velmo::test
