/*
 * Finds album covers by asking iTunes and MusicBrainz through the client and merging what they
 * return. The two searches give lists of candidates; the automatic look-up gives image bytes and
 * moves to its next phase only when the one before produced no image. Requests of one step are
 * started as tasks first and awaited afterwards, so they overlap, and the iTunes lists are then
 * merged in a fixed order whichever reply came first. The first list merged wins over later
 * duplicates, so the order of the merge calls decides which candidate survives.
 */
#include "velmo/online/artwork_service.h"

#include "velmo/online/candidate_matching.h"
#include "velmo/online/title_keys.h"

#include <QSet>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace velmo::ArtworkService {

namespace {

// Album searches for one term and the albums of one artist.
constexpr int kAlbumTermLimit = 50;
constexpr int kArtistAlbumsLimit = 200;
// Release groups probed by the free-text and the album search.
constexpr int kTermReleaseGroups = 10;
constexpr int kAlbumReleaseGroups = 12;

// Stands in for a request that is not needed, so the caller can await the same set of tasks in
// either case.
QCoro::Task<QList<ArtworkCandidate>> noCandidates()
{
    co_return {};
}

// An empty part adds no space, so two terms can be compared to see whether a second request would
// only repeat the first.
QString joinedTerm(const QString &first, const QString &second)
{
    QStringList parts;
    if (!first.isEmpty())
        parts.append(first);
    if (!second.isEmpty())
        parts.append(second);
    return parts.join(QLatin1Char(' '));
}

// Appends the candidates whose key has not occurred yet; the first one met stays.
template<typename Key>
void appendUnique(QList<ArtworkCandidate> &merged, QSet<QString> &seen, const QList<ArtworkCandidate> &more, Key key)
{
    // The caller passes the same set for several lists, so duplicates are found across sources as
    // well as within one list.
    for (const ArtworkCandidate &candidate : more) {
        const QString k = key(candidate);
        if (seen.contains(k))
            continue;
        seen.insert(k);
        merged.append(candidate);
    }
}

// The two keys differ in reach: the id compares catalogue entries, while the merge key is used
// wherever candidates of different sources may meet.
const auto byID = [](const ArtworkCandidate &candidate) { return candidate.id; };
const auto byMergeKey = [](const ArtworkCandidate &candidate) { return candidateMergeKey(candidate); };

// Highest score first; equal scores keep their merged order.
QList<ArtworkCandidate> ranked(
    QList<ArtworkCandidate> candidates, const QString &albumTitle, const QString &artist, int limit)
{
    QList<std::pair<int, ArtworkCandidate>> scored;
    // Each candidate is scored once, so the sort does not repeat the title matching in every
    // comparison. The score is worked out before the candidate is moved into the pair, as braced
    // initializers run left to right.
    for (ArtworkCandidate &candidate : candidates)
        scored.append({albumSearchScore(candidate, albumTitle, artist), std::move(candidate)});
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<ArtworkCandidate> result;
    for (auto &[score, candidate] : scored) {
        // The cut comes after the sort, so it drops the lowest scores. A limit of zero or less
        // gives an empty list.
        if (result.size() >= limit)
            break;
        result.append(std::move(candidate));
    }
    return result;
}

QList<ArtworkCandidate> firstOf(QList<ArtworkCandidate> candidates, int limit)
{
    // A negative limit is raised to 0, because a list cannot be resized to a negative size.
    if (candidates.size() > limit)
        candidates.resize(std::max(0, limit));
    return candidates;
}

// The candidates of one source and the artist query that found them, for
// the related-titles phase.
struct SourceRecord {
    QString query;
    QList<ArtworkCandidate> candidates;
};

} // namespace

QCoro::Task<QList<ArtworkCandidate>> Service::iTunesCandidates(
    QString artist, QString albumTitle, NetworkCall call) const
{
    const QString firstTerm = joinedTerm(artist, albumTitle);
    const QString secondTerm = joinedTerm(artist, cleanedAlbumTitle(albumTitle));
    // The three requests go out together.
    QCoro::Task<QList<ArtworkCandidate>> a
        = artist.isEmpty() ? noCandidates() : m_client.iTunesArtistAlbums(artist, kArtistAlbumsLimit, call);
    // A QCoro task starts running when it is created, not when it is awaited. Awaiting each one on
    // the spot would send the requests one after another.
    QCoro::Task<QList<ArtworkCandidate>> b = m_client.iTunesAlbums(firstTerm, kAlbumTermLimit, call);
    // When cleaning leaves the title unchanged, both terms are equal and the second search is left
    // out.
    QCoro::Task<QList<ArtworkCandidate>> c
        = secondTerm == firstTerm ? noCandidates() : m_client.iTunesAlbums(secondTerm, kAlbumTermLimit, call);
    const QList<ArtworkCandidate> fromA = co_await a;
    const QList<ArtworkCandidate> fromB = co_await b;
    const QList<ArtworkCandidate> fromC = co_await c;
    QList<ArtworkCandidate> merged;
    QSet<QString> seen;
    // Results of the title searches come before the artist's whole album list. bestArtwork sorts
    // stably and downloads only the first iTunes candidate, so this order settles ties there.
    appendUnique(merged, seen, fromB, byID);
    appendUnique(merged, seen, fromC, byID);
    appendUnique(merged, seen, fromA, byID);
    co_return merged;
}

QCoro::Task<QList<ArtworkCandidate>> Service::iTunesTermCandidates(QString term, int limit, NetworkCall call) const
{
    // The same free text is tried as an artist's name and as album words, since the caller does
    // not say which it is.
    QCoro::Task<QList<ArtworkCandidate>> a = m_client.iTunesArtistAlbums(term, limit, call);
    QCoro::Task<QList<ArtworkCandidate>> b = m_client.iTunesAlbums(term, limit, call);
    const QList<ArtworkCandidate> fromA = co_await a;
    const QList<ArtworkCandidate> fromB = co_await b;
    QList<ArtworkCandidate> merged;
    QSet<QString> seen;
    appendUnique(merged, seen, fromB, byMergeKey);
    appendUnique(merged, seen, fromA, byMergeKey);
    co_return merged;
}

QCoro::Task<std::optional<ArtworkCandidate>> Service::probedCandidate(MBReleaseGroup group, NetworkCall call) const
{
    // Both front-image addresses, or nothing.
    const QList<ArtworkCandidate> made = m_client.coverArtCandidates({group});
    if (made.isEmpty())
        co_return std::nullopt;
    const ArtworkCandidate candidate = made.first();
    const QUrl thumb = candidate.thumbURL;
    // The bytes are dropped: the download only proves that the small image exists. The full image
    // is not requested here.
    const std::optional<QByteArray> image = co_await m_client.downloadImage(thumb, call);
    if (!image)
        co_return std::nullopt;
    co_return candidate;
}

QCoro::Task<QList<ArtworkCandidate>> Service::probedMusicBrainzCandidates(
    QString term, int limit, NetworkCall call) const
{
    // The groups must be known before any probe can start; the limit therefore also bounds how
    // many image requests run at once.
    const QList<MBReleaseGroup> groups = co_await m_client.musicBrainzReleaseGroups(term, limit, call);
    // Every probe runs at once; each adds its candidate as it finishes.
    const auto arrived = std::make_shared<QList<ArtworkCandidate>>();
    // The running coroutines reach this and arrived through the lambda object, not through copies
    // of their own. The lambda must therefore stay alive until every probe is finished, which the
    // awaiting loop below ensures. The group and the call are parameters by value, so each
    // coroutine keeps its own.
    const auto probe = [this, arrived](MBReleaseGroup group, NetworkCall call) -> QCoro::Task<> {
        const std::optional<ArtworkCandidate> candidate = co_await probedCandidate(std::move(group), call);
        if (candidate)
            arrived->append(*candidate);
    };
    std::vector<QCoro::Task<>> probes;
    for (const MBReleaseGroup &group : groups)
        probes.push_back(probe(group, call));
    // Awaiting in creation order does not affect the result, because each probe has already
    // appended its candidate when it finished.
    for (QCoro::Task<> &running : probes)
        co_await running;
    co_return *arrived;
}

QCoro::Task<QList<ArtworkCandidate>> Service::search(QString term, int limit, NetworkCall call) const
{
    QCoro::Task<QList<ArtworkCandidate>> x = iTunesTermCandidates(term, limit, call);
    // The caller's limit goes to iTunes only; MusicBrainz has its own small limit, as each of its
    // groups costs an image download.
    QCoro::Task<QList<ArtworkCandidate>> y = probedMusicBrainzCandidates(term, kTermReleaseGroups, call);
    const QList<ArtworkCandidate> fromX = co_await x;
    const QList<ArtworkCandidate> fromY = co_await y;
    QList<ArtworkCandidate> merged;
    QSet<QString> seen;
    appendUnique(merged, seen, fromX, byMergeKey);
    appendUnique(merged, seen, fromY, byMergeKey);
    // iTunes candidates come first, so the cut takes MusicBrainz ones first. With a limit of 20,
    // 15 from iTunes and 8 new ones from MusicBrainz, five of the 8 remain.
    co_return firstOf(std::move(merged), limit);
}

QCoro::Task<QList<ArtworkCandidate>> Service::search(
    QString albumTitle, QString artist, int limit, NetworkCall call) const
{
    const QString variant = cleanedAlbumTitle(albumTitle);
    // The space stays also when the artist is empty.
    const QString space(QLatin1Char(' '));
    QCoro::Task<QList<ArtworkCandidate>> x = m_client.iTunesArtistAlbums(artist, kArtistAlbumsLimit, call);
    QCoro::Task<QList<ArtworkCandidate>> y = m_client.iTunesAlbums(artist + space + albumTitle, kAlbumTermLimit, call);
    // Both terms share the same beginning, so comparing the titles is enough to see that the
    // second search would repeat the first.
    QCoro::Task<QList<ArtworkCandidate>> z = variant == albumTitle
        ? noCandidates()
        : m_client.iTunesAlbums(artist + space + variant, kAlbumTermLimit, call);
    const QList<ArtworkCandidate> fromX = co_await x;
    const QList<ArtworkCandidate> fromY = co_await y;
    const QList<ArtworkCandidate> fromZ = co_await z;
    QList<ArtworkCandidate> merged;
    QSet<QString> seen;
    appendUnique(merged, seen, fromY, byMergeKey);
    appendUnique(merged, seen, fromZ, byMergeKey);
    appendUnique(merged, seen, fromX, byMergeKey);

    // One candidate must match in both title and artist. An artist whose key is empty matches
    // nobody, so MusicBrainz is then asked as well.
    const bool confident = std::any_of(merged.cbegin(), merged.cend(), [&](const ArtworkCandidate &candidate) {
        return titlesMatch(candidate.title, albumTitle, artist) && artistsMatch(candidate.artist, artist);
    });
    if (!confident) {
        const QString term = artist + space + variant;
        const QList<ArtworkCandidate> fromMusicBrainz
            = co_await probedMusicBrainzCandidates(term, kAlbumReleaseGroups, call);
        // The set still holds the iTunes keys, so a MusicBrainz duplicate does not replace an
        // iTunes candidate. The ranking below may still put new ones ahead.
        appendUnique(merged, seen, fromMusicBrainz, byMergeKey);
    }
    co_return ranked(std::move(merged), albumTitle, artist, limit);
}

QCoro::Task<std::optional<QByteArray>> Service::firstImage(QList<ArtworkCandidate> candidates, NetworkCall call) const
{
    // The list is a parameter by value, so it lives in the coroutine's frame and the reference
    // stays valid across each download.
    for (const ArtworkCandidate &candidate : candidates) {
        const QUrl url = candidate.fullURL;
        std::optional<QByteArray> image = co_await m_client.downloadImage(url, call);
        if (image)
            co_return image;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> Service::bestArtwork(
    QString artist, QString album, std::optional<qint64> year, QStringList trackArtists, CancellationToken cancel)
{
    const NetworkCall call {RequestOrigin::automatic, cancel};
    const std::optional<QString> albumArtist = artist.isEmpty() ? std::nullopt : std::optional(artist);
    const QString query = searchArtist(albumArtist, album, trackArtists).value_or(QString());
    // Without a usable artist name there is nothing to compare credits with. The strict test then
    // asks for a various-artists credit, and the third phase is skipped.
    const bool placeholder = normalizedKey(query).isEmpty() || isPlaceholderArtist(query);
    // A year of zero or less counts as unknown. Larger values are capped before the conversion, so
    // that they cannot wrap into another year.
    const std::optional<int> wantedYear = year && *year > 0
        ? std::optional(int(std::min<qint64>(*year, std::numeric_limits<int>::max())))
        : std::nullopt;
    const auto strict = [&](const ArtworkCandidate &candidate) {
        // The query is passed along so that a title containing the artist's name can match one
        // without it.
        if (!titlesMatch(candidate.title, album, query))
            return false;
        return placeholder ? isVariousArtistsCredit(candidate.artist) : artistsMatch(candidate.artist, query);
    };
    const auto kept = [&](const QList<ArtworkCandidate> &candidates) {
        QList<ArtworkCandidate> passing;
        std::copy_if(candidates.cbegin(), candidates.cend(), std::back_inserter(passing), strict);
        if (wantedYear) {
            // For 1999, candidates of 2011, of 1998 and without a year are 12, 1 and 10000 away,
            // so they end as 1998, 2011, no year. Equal distances keep the order of the source.
            std::stable_sort(passing.begin(), passing.end(), [&](const ArtworkCandidate &a, const ArtworkCandidate &b) {
                return yearProximityOrder(a, b, wantedYear);
            });
        }
        return passing;
    };
    QList<SourceRecord> records;

    // 1: iTunes; only the best kept candidate is downloaded.
    const QList<ArtworkCandidate> fromITunes = co_await iTunesCandidates(query, album, call);
    const QList<ArtworkCandidate> keptITunes = kept(fromITunes);
    if (!keptITunes.isEmpty()) {
        const QUrl url = keptITunes.first().fullURL;
        std::optional<QByteArray> image = co_await m_client.downloadImage(url, call);
        if (image)
            co_return image;
    }
    // The unfiltered list is recorded, because the third phase looks among the candidates that the
    // strict test turned down.
    records.append({query, fromITunes});

    // 2: MusicBrainz; each kept candidate until one downloads.
    const QList<ArtworkCandidate> fromMusicBrainz = co_await m_client.musicBrainzFallback(query, album, call);
    const QList<ArtworkCandidate> keptMusicBrainz = kept(fromMusicBrainz);
    std::optional<QByteArray> image = co_await firstImage(keptMusicBrainz, call);
    if (image)
        co_return image;
    records.append({query, fromMusicBrainz});

    // 3: other editions of the same title by the same artist.
    if (placeholder)
        co_return std::nullopt;
    for (const SourceRecord &record : std::as_const(records)) {
        QList<ArtworkCandidate> related;
        for (const ArtworkCandidate &candidate : record.candidates) {
            // Titles that pass the strict test stay out here, so no MusicBrainz image that failed
            // in the second phase is tried again. The loose match then admits only editions with
            // the same base title.
            if (artistsMatch(candidate.artist, record.query) && !titlesMatch(candidate.title, album, record.query)
                && looseLiveMatch(candidate.title, album))
                related.append(candidate);
        }
        std::stable_sort(related.begin(), related.end(), [&](const ArtworkCandidate &a, const ArtworkCandidate &b) {
            return qualifierThenYearOrder(a, b, album, wantedYear);
        });
        // All related iTunes candidates are tried before the MusicBrainz ones, even if a later
        // record holds a closer year.
        std::optional<QByteArray> relatedImage = co_await firstImage(related, call);
        if (relatedImage)
            co_return relatedImage;
    }
    co_return std::nullopt;
}

} // namespace velmo::ArtworkService
