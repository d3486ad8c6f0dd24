#pragma once

#include "platform/date.h"
#include "velmo/library/track.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/radio/artist_graph_node.h"
#include "velmo/radio/graph_store.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace velmo {

class MusicBrainzRequestGate;
class NetworkSession;

// The artist-similarity graph: for artists of the library, the related
// artists Deezer lists and the genres and tags MusicBrainz gives, kept in
// "graph.json". The player's auto-follow asks how alike two artists are; a
// refresh pass at start-up adds the artists that have no node yet. Nodes are
// only ever added. Lives on the main thread.
class MusicGraphService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fetching READ fetching NOTIFY fetchingChanged)
public:
    static constexpr int kArtistsPerPass = 25;
    static constexpr double kTurnSpacingSeconds = 1.1;
    static constexpr int kRequestTimeoutMs = 8000;
    static constexpr int kRelatedArtists = 12;
    static constexpr int kTagsKept = 8;
    static constexpr float kLowestTagWeight = 0.3f;
    static constexpr float kScoreStep = -0.07f;
    static constexpr float kLowestScore = 0.2f;

    // What a pass sends through: the one session, the shared MusicBrainz
    // gate and the services' addresses. All must outlive the service.
    struct Network {
        NetworkSession &session;
        MusicBrainzRequestGate &gate;
        const OnlineEndpoints &endpoints;
    };

    // An empty graph in memory that never fetches.
    explicit MusicGraphService(QObject *parent = nullptr);
    // The graph of the file at `storePath` (nothing: memory only), refreshed
    // over `network`.
    MusicGraphService(std::optional<QString> storePath, Network network, QObject *parent = nullptr);
    ~MusicGraphService() override;

    const ArtistGraph &nodes() const { return m_nodes; }
    bool fetching() const { return m_fetching; }
    // When the last artist's turn began.
    Date lastMusicBrainz() const { return m_lastMusicBrainz; }
    const GraphStore &store() const { return m_store; }

    // The key the graph is indexed by: accents removed, lower-cased,
    // letters, marks and digits only.
    static QString artistKey(const QString &name);
    // Not blank (blanks and tabs trimmed, line breaks kept) and not a
    // placeholder such as "Various Artists" or "VA".
    static bool isFetchableArtist(const QString &name);
    // Weights of a MusicBrainz lookup's genres (1.0) and counted tags
    // (their share of the largest count, 0.3 … 1.0), the 8 heaviest.
    struct Counted {
        QString name;
        std::optional<qint64> count;
    };
    static QHash<QString, float> weighTags(const QList<Counted> &genres, const QList<Counted> &tags);
    // A MusicBrainz identifier: 8-4-4-4-12 hexadecimal digits, nothing else.
    static bool isMusicBrainzID(const QString &text);

    // 1 for one artist key, else the score the second artist's node gives
    // the first, else the first's the second, else 0.
    virtual float similarity(const QString &artist, const QString &other) const;

    // Adds nodes for at most 25 of the tracks' artists that have none, one
    // artist's turn at least 1.1 s after the last, and saves the graph once
    // when it grew. Nothing when `enabled` is false or a pass runs.
    virtual QCoro::Task<> refresh(QList<Track> tracks, bool enabled);

Q_SIGNALS:
    void nodesChanged();
    void fetchingChanged();
    void lastMusicBrainzChanged();

private:
    QCoro::Task<> waitForMusicBrainzSlot();
    QCoro::Task<std::optional<ArtistGraphNode>> fetchNode(QString artist);
    QCoro::Task<std::pair<std::optional<QString>, QHash<QString, float>>> fetchMusicBrainzTags(QString artist);
    QCoro::Task<QList<SimilarArtist>> fetchDeezerSimilar(QString artist);
    // The reply's body when the status is 2xx; `musicBrainz` requests pass the gate first.
    QCoro::Task<std::optional<QByteArray>> fetchJSON(QUrl url, bool musicBrainz);
    void setFetching(bool fetching);

    GraphStore m_store;
    std::optional<Network> m_network;
    ArtistGraph m_nodes;
    bool m_fetching = false;
    Date m_lastMusicBrainz = Date::distantPast();
};

} // namespace velmo
