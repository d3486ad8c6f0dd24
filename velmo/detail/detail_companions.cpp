/*
 * Registers the lyrics and details models in two places: as companions in the album registry and
 * as panes of the player inspector. Each entry pairs a mode with a QML page and a factory that
 * builds a new model for the track it is given. Both routes use the same model classes but hand
 * over ownership differently.
 */
#include "velmo/detail/detail_companions.h"

#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/mac_album_lyrics_companion_model.h"
#include "velmo/detail/mac_album_track_details_companion_model.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"

namespace velmo {

void registerLyricsAndDetailsCompanions(MacAlbumCompanionRegistry &registry, const CompanionServices &services)
{
    // Each factory copies the services struct, which holds only pointers. The caller's struct may
    // go away, but the services must outlive the models.
    registry.registerCompanion(MacAlbumCompanionMode::lyrics, QStringLiteral("Lyrics"),
        QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumLyricsCompanion.qml")),
        [services](const MacAlbumCompanionSubject &subject) -> std::unique_ptr<QObject> {
            return std::make_unique<MacAlbumLyricsCompanionModel>(subject.track, services);
        });
    registry.registerCompanion(MacAlbumCompanionMode::details, QStringLiteral("Details"),
        QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumTrackDetailsCompanion.qml")),
        [services](const MacAlbumCompanionSubject &subject) -> std::unique_ptr<QObject> {
            // The model has no parent; whoever receives the unique_ptr owns it.
            return std::make_unique<MacAlbumTrackDetailsCompanionModel>(subject.track, services);
        });
}

void registerLyricsAndDetailsPanes(MacPlayerInspectorPanes &panes, const CompanionServices &services)
{
    panes.registerPane(MacPlayerInspectorMode::lyrics,
        {QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/NowPlayingLyricsPane.qml")),
            [services](const MacTrack &track, QObject *parent) -> QObject * {
                // Here a raw pointer is returned, and the model's lifetime rests on the parent
                // passed in.
                return new MacAlbumLyricsCompanionModel(track, services, parent);
            }});
    panes.registerPane(MacPlayerInspectorMode::details,
        {QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/NowPlayingDetailsPane.qml")),
            [services](const MacTrack &track, QObject *parent) -> QObject * {
                return new MacAlbumTrackDetailsCompanionModel(track, services, parent);
            }});
}

} // namespace velmo
