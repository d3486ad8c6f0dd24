#pragma once

#include "velmo/detail/mac_album_companion_mode.h"
#include "velmo/library/mac_album.h"
#include "velmo/library/mac_track.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace velmo {

// What a companion is made for: the inspected track and its album.
struct MacAlbumCompanionSubject {
    MacAlbum album;
    MacTrack track;
    // Opens another album's page; none: the companion opens none.
    std::function<void(const MacAlbum &album)> openAlbum;
};

// The companions of the album inspector, one per mode, each registered by
// the subsystem that brings it. A mode without a companion has no segment.
//
// Registering one is one call, made once at start-up before the main window
// shows an album:
//
//     registry.registerCompanion(MacAlbumCompanionMode::lyrics, QStringLiteral("Lyrics"),
//         QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumLyricsCompanion.qml")),
//         [&player, &lyrics, &online](const MacAlbumCompanionSubject &subject) {
//             return std::make_unique<AlbumLyricsCompanionModel>(subject.track, player, lyrics, online);
//         });
//
// The panel makes a fresh model from the factory, then an instance of the
// component with that model as its required property `model`, every time
// the mode or the inspected track's library ID changes; it destroys the
// instance before the model. Nothing else is kept between two of them.
class MacAlbumCompanionRegistry {
public:
    // A fresh model for the subject; the panel owns it.
    using Factory = std::function<std::unique_ptr<QObject>(const MacAlbumCompanionSubject &subject)>;

    struct Companion {
        MacAlbumCompanionMode mode = MacAlbumCompanionMode::lyrics;
        // The segment's title.
        QString title;
        // The QML component; its root takes `required property <type> model`.
        QUrl component;
        Factory makeModel;
    };

    // A second registration of a mode replaces the first.
    void registerCompanion(MacAlbumCompanionMode mode, QString title, QUrl component, Factory makeModel);

    // The registered ones, in the modes' order.
    QList<MacAlbumCompanionMode> modes() const;
    // None when the mode has no companion.
    const Companion *companion(MacAlbumCompanionMode mode) const;

private:
    QList<Companion> m_companions;
};

} // namespace velmo
