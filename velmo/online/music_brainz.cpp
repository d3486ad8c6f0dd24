// MusicBrainz release groups and their Cover Art Archive images.
#include "velmo/online/artwork_service.h"

#include "velmo/library/name_keys.h"
#include "velmo/online/candidate_matching.h"
#include "velmo/online/catalogue_values.h"
#include "velmo/online/music_brainz_request_gate.h"
#include "velmo/online/online_endpoints.h"
#include "velmo/online/scalars.h"
#include "velmo/online/title_keys.h"

#include <QSet>

#include <qcoro/qcorotask.h>

namespace velmo::ArtworkService {

namespace {

// Attempts count from zero, so a request is sent three times at most.
constexpr int kLastAttempt = 2;
// The first search names fields and quotes its words, so a short list will do; the wide one is
// loose and asks for more.
constexpr int kFirstQueryLimit = 10;
constexpr int kWideQueryLimit = 25;

// White space without line breaks: the space separators and the tab.
bool isBlank(char32_t scalar)
{
    return scalar == '\t' || QChar::category(scalar) == QChar::Separator_Space;
}

// Nothing when no URL can be built; the caller then drops the group.
std::optional<QUrl> frontImage(const QUrl &archive, const QString &groupID, int pixels)
{
    const QUrl url = serviceURL(
        archive, QStringLiteral("/release-group/") + groupID + QStringLiteral("/front-") + QString::number(pixels));
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

// Keeps runs of letters, digits and blanks and joins them with a space, so "AC/DC" becomes "AC
// DC". No quote or other query sign survives, which lets callers put the result between quotes.
QString luceneQueryText(const QString &text)
{
    QStringList pieces;
    QString piece;
    forEachScalar(text, [&](char32_t scalar, QStringView units) {
        if (isAlphanumeric(scalar) || isBlank(scalar)) {
            piece += units;
        } else if (!piece.isEmpty()) {
            // Several dropped characters in a row cut only once, because the piece is already
            // empty after the first.
            pieces.append(piece);
            piece.clear();
        }
    });
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.join(QLatin1Char(' '));
}

// Every failure ends in an empty list, so callers cannot tell it from a search without matches.
QCoro::Task<QList<MBReleaseGroup>> Client::musicBrainzReleaseGroups(QString query, int limit, NetworkCall call) const
{
    NetworkRequest request;
    request.url = serviceURL(m_endpoints.musicBrainz(),
        QStringLiteral("/ws/2/release-group?")
            + encodedQuery({{QStringLiteral("query"), query}, {QStringLiteral("fmt"), QStringLiteral("json")},
                {QStringLiteral("limit"), QString::number(limit)}}));
    if (request.url.isEmpty())
        co_return {};
    request.headers = {{QByteArrayLiteral("User-Agent"), "Velmo/1.0 ( " + m_endpoints.contact().toUtf8() + " )"}};
    request.call = call;

    for (int attempt = 0;; ++attempt) {
        // Each attempt passes the gate again, so retries keep the spacing and queue with other
        // callers.
        const bool passed = co_await m_gate.pass(call);
        if (!passed)
            co_return {};
        const NetworkResponse response = co_await m_session.send(request);
        switch (response.outcome) {
        case NetworkResponse::Outcome::refused:
            co_return {};
        case NetworkResponse::Outcome::failed:
            // Straight back to the gate, which spaces the next attempt.
            if (attempt == kLastAttempt)
                co_return {};
            // Goes on with the attempt loop, while the break below leaves only the switch.
            continue;
        case NetworkResponse::Outcome::answered:
            break;
        }
        // A successful reply that does not decode counts as no groups and is not asked for again.
        if (response.isSuccess())
            co_return decodeReleaseGroupSearch(response.body).value_or(QList<MBReleaseGroup>());
        // Only 429 and 503 are worth another try; a 404, for example, ends the search at once.
        if (attempt == kLastAttempt || (response.status != 429 && response.status != 503))
            co_return {};
        // This wait comes before the gate's own, which adds more only if the next free start is
        // still ahead by then.
        const double delay = retryDelay(response.header("Retry-After"), attempt);
        const bool waited = co_await m_session.wait(delay, call);
        if (!waited)
            co_return {};
    }
}

// Builds the image addresses from the group's ID without any request, so a candidate does not
// prove that its image exists. The order of the groups is kept.
QList<ArtworkCandidate> Client::coverArtCandidates(const QList<MBReleaseGroup> &groups) const
{
    QList<ArtworkCandidate> candidates;
    for (const MBReleaseGroup &group : groups) {
        const std::optional<QUrl> thumb = frontImage(m_endpoints.coverArtArchive(), group.id, 250);
        const std::optional<QUrl> full = frontImage(m_endpoints.coverArtArchive(), group.id, 500);
        if (!thumb || !full)
            continue;
        // Without credits the artist stays empty; two credits "A" and "B" read "A, B".
        QStringList names;
        for (const MBArtistCredit &credit : group.artistCredit.value_or(QList<MBArtistCredit>()))
            names.append(credit.name);
        candidates.append({group.id, *thumb, *full, group.title, names.join(QStringLiteral(", ")),
            leadingYear(group.firstReleaseDate)});
    }
    return candidates;
}

// Searches by title and artist first, and a second time by title words alone if no candidate
// matches both.
QCoro::Task<QList<ArtworkCandidate>> Client::musicBrainzFallback(
    QString artist, QString albumTitle, NetworkCall call) const
{
    const QString titleWords = luceneQueryText(cleanedAlbumTitle(albumTitle));
    const QChar quote(QLatin1Char('"'));
    QString query = QStringLiteral("releasegroup:") + quote + titleWords + quote;
    if (!artist.isEmpty())
        query += QStringLiteral(" AND artist:") + quote + luceneQueryText(artist) + quote;
    const int firstLimit = kFirstQueryLimit;
    const QList<MBReleaseGroup> groups = co_await musicBrainzReleaseGroups(query, firstLimit, call);
    QList<ArtworkCandidate> candidates = coverArtCandidates(groups);
    if (artist.isEmpty())
        co_return candidates;

    // An artist without a usable name cannot be compared, so a various-artists credit has to stand
    // in for the match.
    const bool noArtist = normalizedKey(artist).isEmpty() || isPlaceholderArtist(artist);
    for (const ArtworkCandidate &candidate : std::as_const(candidates)) {
        const bool sameArtist
            = noArtist ? isVariousArtistsCredit(candidate.artist) : artistsMatch(candidate.artist, artist);
        // One match is enough to spare the second request; the whole list is returned, not just
        // the match.
        if (sameArtist && titlesMatch(candidate.title, albumTitle, artist))
            co_return candidates;
    }

    const int wideLimit = kWideQueryLimit;
    // No field, quotes or artist here, so differently written titles and credits can turn up. If
    // this search fails, the first candidates still stand.
    const QList<MBReleaseGroup> wider = co_await musicBrainzReleaseGroups(titleWords, wideLimit, call);
    QSet<QString> known;
    for (const ArtworkCandidate &candidate : std::as_const(candidates))
        known.insert(candidate.id);
    // New groups go behind the first ones: 10 candidates followed by 25, of which 4 are known,
    // give 31.
    for (const ArtworkCandidate &candidate : coverArtCandidates(wider)) {
        if (!known.contains(candidate.id))
            candidates.append(candidate);
    }
    co_return candidates;
}

} // namespace velmo::ArtworkService
