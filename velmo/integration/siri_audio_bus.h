#pragma once

#include "velmo/integration/siri_play_audio_intent.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace velmo {

class DesktopPlayer;
class MusicLibrary;
class SiriAudioIndex;

// What the assistant's bus methods reach: the shared model, the player and
// the way to ask the main window for the now-playing view.
struct SiriServices {
    MusicLibrary *library = nullptr;
    DesktopPlayer *player = nullptr;
    std::function<void()> showNowPlaying;
    SiriAudioIndex *index = nullptr;
};

// A bus method's failure: the D-Bus error name and its text.
struct SiriBusError {
    QString name;
    QString text;

    static inline const QString kUnavailable = QStringLiteral("app.velmo.mac.Error.Unavailable");
    static inline const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    static inline const QString kIndexingFailed = QStringLiteral("app.velmo.mac.Error.IndexingFailed");
    friend bool operator==(const SiriBusError &, const SiriBusError &) = default;
};

// The bus form of the assistant's look-ups and of the play intent: entities
// as dictionaries (toBusMap), identifiers as UUID text in any case (others
// are unknown, so dropped).
namespace SiriAudioBus {

// kind "song" or "playlist"; attributes among "shuffle" and "repeat";
// location "", "next" or "tail". Malformed input names the argument.
std::optional<SiriBusError> playSongOrPlaylist(const SiriServices &services, const QString &kind, const QString &id,
    const QStringList &attributes, const QString &queueLocation,
    const SiriPlayAudioIntent::RandomOrder &randomOrder = SiriPlayAudioIntent::uniformRandomOrder);

QList<QVariantMap> songs(const MusicLibrary &library, const QStringList &identifiers);
QList<QVariantMap> songsMatching(const MusicLibrary &library, const QString &text);
QList<QVariantMap> suggestedSongs(const MusicLibrary &library);
QList<QVariantMap> playlists(const MusicLibrary &library, const QStringList &identifiers);
QList<QVariantMap> playlistsMatching(const MusicLibrary &library, const QString &text);
QList<QVariantMap> suggestedPlaylists(const MusicLibrary &library);
QList<QVariantMap> artists(const MusicLibrary &library, const QStringList &identifiers);
QList<QVariantMap> artistsMatching(const MusicLibrary &library, const QString &text);
QList<QVariantMap> albums(const MusicLibrary &library, const QStringList &identifiers);
QList<QVariantMap> albumsMatching(const MusicLibrary &library, const QString &text);

// One value of the audio search: "song" or "playlist" and the entity.
struct AudioValue {
    QString kind;
    QVariantMap entity;
};
// criteria "searchQuery" with the text, "unspecified", or anything else.
QList<AudioValue> audioSearch(const MusicLibrary &library, const QString &criteria, const QString &text);

// The system's reindex requests: a full rebuild of the library's snapshot,
// answered once it is written.
QCoro::Task<std::optional<SiriBusError>> reindexAll(SiriServices services);

} // namespace SiriAudioBus

} // namespace velmo
