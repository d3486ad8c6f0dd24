/*
 * Finds the catalogue artists that may be the one named in a request and picks the best when the
 * matching rules allow it. load() clears the old state, checks name, settings and authorization,
 * then gathers matches: a name search first, then artists tied to the request's album and song.
 * applyResults() orders and publishes them and sets the selection. Each load has its own ID, so of
 * several overlapping loads only the newest may publish.
 */
#include "velmo/artists/apple_music_artist_lookup.h"

#include "platform/text_folding.h"
#include "platform/user_defaults.h"
#include "velmo/artists/artist_link_matching.h"
#include "velmo/musicservice/apple_music_service.h"

#include <QPointer>

#include <algorithm>

namespace velmo {

namespace {

using Match = AppleMusicArtistLookup::Match;

// The request's album or song, when it holds more than white space.
std::optional<QString> evidenceTitle(const std::optional<QString> &title)
{
    // White space only counts as no title; otherwise the title is passed on untrimmed.
    if (!title || Text::trimmedWhitespace(*title).isEmpty())
        return std::nullopt;
    return title;
}

// Ties the catalogue artists of the items titled `title` (the first few)
// to it in `working`: a listed artist gains the title as its evidence, any
// other is appended with it.
QCoro::Task<Result<void>> addEvidence(AppleMusic::Service &service, QString artist, QString title,
    AppleMusic::ItemType type, QList<Match> *working, CancellationToken cancel)
{
    QCoro::Task<Result<AppleMusic::Items>> searching = service.searchCatalog(
        artist + QLatin1Char(' ') + title, {type}, AppleMusicArtistLookup::kEvidenceLimit, cancel);
    const Result<AppleMusic::Items> found = co_await searching;
    if (!found.ok())
        co_return found.error();
    // The search also returns loosely related items, so only those whose normalized title equals
    // the wanted one count as evidence.
    const QString wanted = ArtistLinkMatching::normalizedName(title);
    QList<AppleMusic::ArtistSubject> kept;
    if (type == AppleMusic::ItemType::albums) {
        for (const AppleMusic::Album &album : found->albums) {
            if (ArtistLinkMatching::normalizedName(album.title) == wanted)
                kept << album;
        }
    } else {
        for (const AppleMusic::Song &song : found->songs) {
            if (ArtistLinkMatching::normalizedName(song.title) == wanted)
                kept << song;
        }
    }
    // Each kept item costs another service call, hence the cap; a shorter list is simply used
    // whole.
    for (const AppleMusic::ArtistSubject &item : kept.mid(0, AppleMusicArtistLookup::kEvidenceReloads)) {
        if (cancel.isCancelled())
            co_return Error::cancelled();
        QCoro::Task<Result<QList<AppleMusic::Artist>>> reloading = service.artists(item, cancel);
        const Result<QList<AppleMusic::Artist>> artists = co_await reloading;
        if (!artists.ok())
            co_return artists.error();
        for (const AppleMusic::Artist &each : *artists) {
            // Artists are compared by ID, as different artists can share a name. If A and B are
            // listed and an album leads to B and C, B gains the album as evidence and C is
            // appended with it.
            const auto listed = std::find_if(
                working->begin(), working->end(), [&](const Match &match) { return match.artist.id == each.id; });
            if (listed != working->end())
                listed->evidence = title;
            else
                working->append(Match {each, title});
        }
    }
    co_return Result<void>();
}

// The name search, then the album's and the song's evidence, one call after
// another; the first failure ends it.
QCoro::Task<Result<QList<Match>>> gatherMatches(
    AppleMusic::Service &service, AppleMusicArtistRequest request, CancellationToken cancel)
{
    QCoro::Task<Result<AppleMusic::Items>> searching = service.searchCatalog(
        request.artist, {AppleMusic::ItemType::artists}, AppleMusicArtistLookup::kArtistLimit, cancel);
    const Result<AppleMusic::Items> found = co_await searching;
    if (!found.ok())
        co_return found.error();
    QList<Match> working;
    for (const AppleMusic::Artist &artist : found->artists)
        working << Match {artist, std::nullopt};
    // The order matters, because the second step adds to the list the first one left and its
    // evidence wins. A missing title skips its step.
    const std::pair<std::optional<QString>, AppleMusic::ItemType> steps[]
        = {{evidenceTitle(request.album), AppleMusic::ItemType::albums},
            {evidenceTitle(request.song), AppleMusic::ItemType::songs}};
    for (const auto &[title, type] : steps) {
        if (!title)
            continue;
        if (cancel.isCancelled())
            co_return Error::cancelled();
        QCoro::Task<Result<void>> adding = addEvidence(service, request.artist, *title, type, &working, cancel);
        const Result<void> added = co_await adding;
        if (!added.ok())
            co_return added.error();
    }
    co_return working;
}

} // namespace

// Keeps references only, so the service and the defaults must outlive this object, and the service
// also any call still running.
AppleMusicArtistLookup::AppleMusicArtistLookup(AppleMusic::Service &service, UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_service(service), m_defaults(defaults)
{ }

QString AppleMusicArtistLookup::namedArtistMessage()
{
    return QStringLiteral("This item needs a named artist before it can be found on Apple Music.");
}

QString AppleMusicArtistLookup::onlineOffMessage()
{
    return QStringLiteral("Online Features are off. Turn them on in Settings to find this artist on Apple Music.");
}

QString AppleMusicArtistLookup::allowAccessMessage()
{
    return QStringLiteral("Allow Apple Music access to find this artist.");
}

QString AppleMusicArtistLookup::accessUnavailableMessage()
{
    return QStringLiteral(
        "Apple Music access is unavailable. Check Velmo's Media & Apple Music permission in Settings.");
}

QString AppleMusicArtistLookup::couldNotFindMessage()
{
    return QStringLiteral(
        "Couldn’t find this artist on Apple Music right now. Please try again. Your local music is unchanged.");
}

QString AppleMusicArtistLookup::noMatchMessage(const QString &artist)
{
    return QStringLiteral("No Apple Music artist matched ") + artist
        + QStringLiteral(". Try checking the artist's name in your local metadata.");
}

void AppleMusicArtistLookup::setSelected(std::optional<AppleMusic::Artist> artist)
{
    if (m_selected == artist)
        return;
    m_selected = std::move(artist);
    Q_EMIT selectedChanged();
}

QCoro::Task<> AppleMusicArtistLookup::load(AppleMusicArtistRequest request, CancellationToken cancel)
{
    // Marks this call as the newest. An older load that resumes later finds another ID and leaves
    // the state alone.
    const QUuid id = QUuid::createUuid();
    m_loadID = id;
    setLoading(true);
    // Old results go before the checks, so a refused load never shows the previous artist's
    // matches beside its message.
    setMatches({});
    setSelected(std::nullopt);
    setMessage(std::nullopt);
    setNeedsPermission(false);

    const std::optional<bool> online = m_defaults.boolValue(kOnlineKey);
    const AppleMusic::AuthorizationStatus status = m_service.authorizationStatus();
    // The first obstacle found decides the message, and none of these three branches makes a
    // catalogue request.
    if (ArtistLinkMatching::isPlaceholderName(request.artist)) {
        setMessage(namedArtistMessage());
    } else if (online && !*online) {
        setMessage(onlineOffMessage());
    } else if (status != AppleMusic::AuthorizationStatus::authorized) {
        // Only an undecided status can still lead to a permission prompt; any other refusal points
        // to Settings.
        const bool undecided = status == AppleMusic::AuthorizationStatus::notDetermined;
        setNeedsPermission(undecided);
        setMessage(undecided ? allowAccessMessage() : accessUnavailableMessage());
    } else {
        // The lookup may go while the calls run; the service outlives it.
        const QPointer<AppleMusicArtistLookup> self(this);
        QCoro::Task<Result<QList<Match>>> gathering = gatherMatches(m_service, request, cancel);
        const Result<QList<Match>> working = co_await gathering;
        // Must come before any member is read, including m_loadID.
        if (!self)
            co_return;
        // A cancelled or replaced load publishes nothing, and a cancellation reported as an error
        // shows no message.
        if (!cancel.isCancelled() && m_loadID == id) {
            if (working.ok())
                applyResults(*working, request);
            else if (!working.error().isCancelled())
                setMessage(couldNotFindMessage());
        }
    }
    // A replaced load must not end the loading state of its successor. A cancelled load that is
    // still the newest does end it.
    if (m_loadID == id)
        setLoading(false);
}

void AppleMusicArtistLookup::applyResults(const QList<Match> &working, const AppleMusicArtistRequest &request)
{
    QList<Match> ordered = working;
    // Matches with evidence move to the front, and the order within both groups stays: A, B with
    // evidence, C, D with evidence becomes B, D, A, C.
    std::stable_partition(
        ordered.begin(), ordered.end(), [](const Match &match) { return match.evidence.has_value(); });
    setMatches(std::move(ordered));

    // The candidates keep the order in which they were gathered, not the one shown.
    QList<ArtistLinkMatching::Candidate> candidates;
    for (const Match &match : working)
        candidates << ArtistLinkMatching::Candidate {
            match.artist.id.rawValue, match.artist.name, match.evidence.has_value()};
    if (const std::optional<QString> best = ArtistLinkMatching::bestArtistID(request, candidates)) {
        const auto chosen = std::find_if(
            working.begin(), working.end(), [&](const Match &match) { return match.artist.id.rawValue == *best; });
        setSelected(chosen->artist);
    } else if (working.isEmpty()) {
        setMessage(noMatchMessage(request.artist));
    }
}

// Signals on every call, even from empty to empty, unlike the setters below, which stay silent
// when the value is unchanged.
void AppleMusicArtistLookup::setMatches(QList<Match> matches)
{
    m_matches = std::move(matches);
    Q_EMIT matchesChanged();
}

void AppleMusicArtistLookup::setMessage(std::optional<QString> message)
{
    if (m_message == message)
        return;
    m_message = std::move(message);
    Q_EMIT messageChanged();
}

void AppleMusicArtistLookup::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

void AppleMusicArtistLookup::setNeedsPermission(bool needs)
{
    if (m_needsPermission == needs)
        return;
    m_needsPermission = needs;
    Q_EMIT needsPermissionChanged();
}

} // namespace velmo
