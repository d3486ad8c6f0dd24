/*
 * Ties the about mode to its title, its QML page and a factory for the page's model.
 */
#include "velmo/detail/about_companion.h"

#include "velmo/detail/mac_album_companion_registry.h"

namespace velmo {

void registerAboutCompanion(MacAlbumCompanionRegistry &registry, const AboutCompanionServices &services)
{
    // The factory holds its own copy of services, so it can run long after this call returns.
    registry.registerCompanion(MacAlbumCompanionMode::about, QStringLiteral("About"),
        QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumArtistCompanion.qml")),
        [services](const MacAlbumCompanionSubject &subject) -> std::unique_ptr<QObject> {
            return std::make_unique<MacAlbumArtistCompanionModel>(subject.album, services, subject.openAlbum);
        });
}

} // namespace velmo
