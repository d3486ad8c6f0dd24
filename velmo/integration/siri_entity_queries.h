#pragma once

#include "velmo/integration/siri_entities.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <variant>

namespace velmo {

class MusicLibrary;

// A song or a playlist: what the play intent plays.
using SiriAudioEntity = std::variant<SiriSongEntity, SiriPlaylistEntity>;

// The assistant's look-ups over the shared library model, read afresh on
// every call. By identifiers: in the order given, repeats kept, unknown ones
// left out. By text: SiriAudioLibrary::matches over each candidate.
namespace SiriSongQuery {
QList<SiriSongEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers);
QList<SiriSongEntity> entitiesMatching(const MusicLibrary &library, const QString &text);
// The first 20 playable tracks.
QList<SiriSongEntity> suggestedEntities(const MusicLibrary &library);
inline constexpr qsizetype kSuggestionLimit = 20;
} // namespace SiriSongQuery

namespace SiriPlaylistQuery {
QList<SiriPlaylistEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers);
QList<SiriPlaylistEntity> entitiesMatching(const MusicLibrary &library, const QString &text);
// Every playlist.
QList<SiriPlaylistEntity> suggestedEntities(const MusicLibrary &library);
} // namespace SiriPlaylistQuery

namespace SiriArtistQuery {
// The artist names of the playable tracks, canonically equivalent spellings
// as one (the first met), sorted by code point of their composed form.
QStringList artistNames(const MusicLibrary &library);
QList<SiriArtistEntity> entities(const MusicLibrary &library, const QStringList &identifiers);
QList<SiriArtistEntity> entitiesMatching(const MusicLibrary &library, const QString &text);
} // namespace SiriArtistQuery

namespace SiriAlbumQuery {
QList<SiriAlbumEntity> entities(const MusicLibrary &library, const QList<QUuid> &identifiers);
QList<SiriAlbumEntity> entitiesMatching(const MusicLibrary &library, const QString &text);
} // namespace SiriAlbumQuery

// The assistant's audio search: a text gives the matching playlists, then
// the matching songs; "unspecified" the song suggestions; anything else
// nothing.
namespace SiriAudioSearch {
enum class Criteria { searchQuery, unspecified, other };
QList<SiriAudioEntity> values(const MusicLibrary &library, Criteria criteria, const QString &text);
} // namespace SiriAudioSearch

} // namespace velmo
