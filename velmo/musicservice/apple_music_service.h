#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"
#include "velmo/musicservice/apple_music_values.h"

#include <QList>
#include <QSet>

#include <optional>

#include <qcoro/qcorofwd.h>

namespace velmo::AppleMusic {

class Player;

enum class AuthorizationStatus { notDetermined, denied, restricted, authorized };

struct Subscription {
    bool canPlayCatalogContent = false;
};

// The kinds of item a search or a library page asks for.
enum class ItemType { songs, albums, artists, playlists };

// Items by kind; a kind not asked for stays empty.
struct Items {
    QList<Song> songs;
    QList<Album> albums;
    QList<Artist> artists;
    QList<Playlist> playlists;
};

struct ArtistRelationships {
    QList<Album> albums;
    QList<Song> topSongs;
    std::optional<Album> latestRelease;
};

// Apple Music: access, the catalogue, the account's library and the player.
// Main thread only; every request ends, failed when cancelled.
class Service {
public:
    virtual ~Service() = default;

    virtual AuthorizationStatus authorizationStatus() const = 0;
    // May ask the user; gives the status that follows.
    virtual QCoro::Task<AuthorizationStatus> requestAuthorization() = 0;
    virtual QCoro::Task<Result<Subscription>> subscription(CancellationToken cancel) = 0;

    virtual QCoro::Task<Result<Items>> searchCatalog(
        QString term, QSet<ItemType> types, int limit, CancellationToken cancel)
        = 0;
    virtual QCoro::Task<Result<Items>> libraryItems(ItemType type, int limit, int offset, CancellationToken cancel) = 0;
    virtual QCoro::Task<Result<QList<Track>>> tracks(
        Collection collection, bool preferLibrary, CancellationToken cancel)
        = 0;
    virtual QCoro::Task<Result<ArtistRelationships>> artistRelationships(
        Artist artist, bool preferLibrary, CancellationToken cancel)
        = 0;
    virtual QCoro::Task<Result<QList<Artist>>> artists(ArtistSubject subject, CancellationToken cancel) = 0;

    // Whether an account stands behind the service: its library and history.
    virtual bool hasAccount() const = 0;
    virtual Player &player() = 0;
};

// The sentence of a library that cannot be read.
inline QString libraryUnavailableMessage()
{
    return QStringLiteral("Couldn’t load your Apple Music library. Turn on Sync Library in Apple Music and try again.");
}

} // namespace velmo::AppleMusic
