#pragma once

#include "velmo/musicservice/apple_music_service.h"

#include <QJsonArray>
#include <QPair>

#include <memory>

namespace velmo {

class NetworkSession;
class OnlineEndpoints;

namespace AppleMusic {

// Apple Music over the public iTunes Search and Lookup service: the catalogue
// without an account. Its requests are automatic ones, so the online switch
// holds them back. Nothing an account would give is made up: there is no
// library, no history and no audio variant.
class CatalogueService final : public Service {
public:
    // `session` and `endpoints` must outlive the service.
    CatalogueService(NetworkSession &session, const OnlineEndpoints &endpoints, std::unique_ptr<Player> player);
    ~CatalogueService() override;

    // Nothing to authorise: always authorized, never a dialog.
    AuthorizationStatus authorizationStatus() const override { return AuthorizationStatus::authorized; }
    QCoro::Task<AuthorizationStatus> requestAuthorization() override;
    // Catalogue playback while online features are on and the service has
    // an address; fails otherwise. Sends nothing.
    QCoro::Task<Result<Subscription>> subscription(CancellationToken cancel) override;

    // One request per kind: songs, albums, then artists; no playlists here.
    QCoro::Task<Result<Items>> searchCatalog(
        QString term, QSet<ItemType> types, int limit, CancellationToken cancel) override;
    QCoro::Task<Result<Items>> libraryItems(ItemType type, int limit, int offset, CancellationToken cancel) override;
    QCoro::Task<Result<QList<Track>>> tracks(
        Collection collection, bool preferLibrary, CancellationToken cancel) override;
    QCoro::Task<Result<ArtistRelationships>> artistRelationships(
        Artist artist, bool preferLibrary, CancellationToken cancel) override;
    QCoro::Task<Result<QList<Artist>>> artists(ArtistSubject subject, CancellationToken cancel) override;

    bool hasAccount() const override { return false; }
    Player &player() override { return *m_player; }

private:
    using Query = QList<QPair<QString, QString>>;

    // The "results" of one answer at "search" or "lookup"; fails on anything
    // but a successful JSON answer.
    QCoro::Task<Result<QJsonArray>> results(QString path, Query query, CancellationToken cancel);

    NetworkSession &m_session;
    const OnlineEndpoints &m_endpoints;
    std::unique_ptr<Player> m_player;
};

} // namespace AppleMusic
} // namespace velmo
