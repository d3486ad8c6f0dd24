/*
 * Builds the table of the lyrics and details companions, tying each mode and title to a QML view
 * and to a factory for the model behind it. No model exists until a factory is called with a
 * track.
 */
#include "velmo_mac_direct/detail/detail_companions.h"

#include "velmo_mac_direct/detail/mac_album_lyrics_companion_model.h"
#include "velmo_mac_direct/detail/mac_album_track_details_companion_model.h"

namespace velmo {

QList<CompanionRegistration> lyricsAndDetailsCompanions(const CompanionServices &services)
{
    // Each factory captures its own copy of the services struct, so it does not depend on the
    // reference passed in.
    return {
        {QStringLiteral("lyrics"), QStringLiteral("Lyrics"),
            QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumLyricsCompanion.qml")),
            [services](const MacTrack &track) -> std::unique_ptr<QObject> {
                return std::make_unique<MacAlbumLyricsCompanionModel>(track, services);
            }},
        {QStringLiteral("details"), QStringLiteral("Details"),
            QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Detail/MacAlbumTrackDetailsCompanion.qml")),
            [services](const MacTrack &track) -> std::unique_ptr<QObject> {
                return std::make_unique<MacAlbumTrackDetailsCompanionModel>(track, services);
            }},
    };
}

} // namespace velmo
