#pragma once

#include "platform/network_session.h"
#include "velmo/online/artwork_candidate.h"
#include "velmo/online/music_brainz_release_group.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorofwd.h>

#include <optional>

namespace velmo {

class MusicBrainzRequestGate;
class OnlineEndpoints;

namespace ArtworkService {

// How long to wait before another attempt after a 429 or 5xx reply [s]: the
// "Retry-After" value when it is plain digits with an optional fraction,
// else attempt + 1; at least 1 and at most 5.
double retryDelay(const QByteArray &retryAfter, int attempt);

// The text with query syntax taken out: every character that is neither a
// letter, mark, digit nor white space breaks it into words.
QString luceneQueryText(const QString &text);

// The cover catalogues (iTunes Search, MusicBrainz with the Cover Art
// Archive) and the image download. No call throws or reports an error:
// every failure gives fewer candidates, an empty list or no bytes. At most 3
// requests per call, with waits of 1 to 5 s on the session's clock between
// them; a refused request (online features off, cancelled, over a policy
// limit) ends the call at once.
class Client {
public:
    // All three must outlive the client and its calls.
    Client(NetworkSession &session, const OnlineEndpoints &endpoints, MusicBrainzRequestGate &gate)
        : m_session(session), m_endpoints(endpoints), m_gate(gate)
    { }

    // An image: a 2xx reply with an "image/…" type and a body (at most the
    // library's artwork limit).
    QCoro::Task<std::optional<QByteArray>> downloadImage(QUrl url, NetworkCall call) const;
    // Any non-empty body of a 2xx reply.
    QCoro::Task<std::optional<QByteArray>> fetchData(QUrl url, NetworkCall call) const;

    // iTunes Search: albums for a free text, the albums of an artist, and
    // the artist's catalogue number that the second one needs.
    QCoro::Task<QList<ArtworkCandidate>> iTunesAlbums(QString term, int limit, NetworkCall call) const;
    QCoro::Task<QList<ArtworkCandidate>> iTunesArtistAlbums(QString artistName, int limit, NetworkCall call) const;
    QCoro::Task<std::optional<qint64>> iTunesArtistID(QString artistName, NetworkCall call) const;

    // MusicBrainz release groups for a query, in the reply's order, each
    // request through the request gate.
    QCoro::Task<QList<MBReleaseGroup>> musicBrainzReleaseGroups(QString query, int limit, NetworkCall call) const;
    // The groups as candidates with their Cover Art Archive front images
    // (250 and 500 pixels); nothing is fetched.
    QList<ArtworkCandidate> coverArtCandidates(const QList<MBReleaseGroup> &groups) const;
    // The release groups of an album, asked again with the plain title
    // words when no group of the first answer is the album.
    QCoro::Task<QList<ArtworkCandidate>> musicBrainzFallback(
        QString artist, QString albumTitle, NetworkCall call) const;

private:
    enum class Body { image, data };
    QCoro::Task<std::optional<QByteArray>> fetch(QUrl url, Body body, NetworkCall call) const;

    NetworkSession &m_session;
    const OnlineEndpoints &m_endpoints;
    MusicBrainzRequestGate &m_gate;
};

// The best cover of an album, which the container's artwork searches and
// the automatic completion ask for. Tests put in their own.
class Lookup {
public:
    virtual ~Lookup() = default;

    // The image of the best matching cover, or nothing. An empty `artist`
    // is no album artist.
    virtual QCoro::Task<std::optional<QByteArray>> bestArtwork(
        QString artist, QString album, std::optional<qint64> year, QStringList trackArtists, CancellationToken cancel)
        = 0;
};

// The cover searches over the catalogue clients. Keeps nothing between
// calls; the requests of one step go out together and are all awaited, the
// phases and downloads of the automatic look-up one after another. No call
// reports an error: a failed source gives no candidates. Main thread only.
class Service final : public Lookup {
public:
    // `client` must outlive the service and its calls.
    explicit Service(const Client &client) : m_client(client) { }

    // Tries ever looser matches (iTunes, MusicBrainz, then related titles of
    // the artist) and returns the first image that downloads.
    QCoro::Task<std::optional<QByteArray>> bestArtwork(QString artist, QString album, std::optional<qint64> year,
        QStringList trackArtists, CancellationToken cancel) override;
    // At most `limit` candidates for a free text: iTunes ones, then
    // MusicBrainz ones whose small image exists.
    QCoro::Task<QList<ArtworkCandidate>> search(QString term, int limit, NetworkCall call) const;
    // At most `limit` candidates for an album, best first; MusicBrainz is
    // asked only without a confident iTunes match.
    QCoro::Task<QList<ArtworkCandidate>> search(QString albumTitle, QString artist, int limit, NetworkCall call) const;

    // The steps of the operations.
    QCoro::Task<QList<ArtworkCandidate>> iTunesCandidates(QString artist, QString albumTitle, NetworkCall call) const;
    QCoro::Task<QList<ArtworkCandidate>> iTunesTermCandidates(QString term, int limit, NetworkCall call) const;
    // In the order the small images arrived.
    QCoro::Task<QList<ArtworkCandidate>> probedMusicBrainzCandidates(QString term, int limit, NetworkCall call) const;
    QCoro::Task<std::optional<ArtworkCandidate>> probedCandidate(MBReleaseGroup group, NetworkCall call) const;

private:
    // Downloads each candidate's full image in turn: the first that gives data.
    QCoro::Task<std::optional<QByteArray>> firstImage(QList<ArtworkCandidate> candidates, NetworkCall call) const;

    const Client &m_client;
};

} // namespace ArtworkService

} // namespace velmo
