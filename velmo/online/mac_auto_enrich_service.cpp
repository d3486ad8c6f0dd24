/*
 * Fills in missing titles, artists and covers of library albums in bounded runs.
 * scheduleEnrichment() records a wish in m_rerunRequested; start() turns it into a run when none
 * is active and online features are on, picks the albums and queues run() on the event loop. run()
 * takes one album at a time through enrich(), which identifies tracks by their sound, writes the
 * results to the library and passes the album to completeCover(). A wish made during a run is
 * taken up when it ends. After a wait, the service's coroutines check a QPointer before touching
 * members again.
 */
#include "velmo/online/mac_auto_enrich_service.h"

#include "platform/async.h"
#include "platform/bookmark.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/online/artwork_service.h"
#include "velmo/sources/acoustid.h"

#include <QPointer>
#include <QTimer>

namespace velmo {

namespace {

// This name and the next are compared by exact spelling with the album and artist names the
// library gives, so they must stay equal to its placeholders.
const QString kUnknownAlbum = QStringLiteral("Unknown Album");
const QString kUnknownArtist = QStringLiteral("Unknown Artist");
const QString kWaitingText = QStringLiteral("Automatic completion will resume when Online Features are enabled.");

// Blank text and the single word "unknown" in any letter case count as missing: " Unknown " does,
// "Unknown Song" does not.
bool isMissingTitle(const QString &title)
{
    const QString key = title.trimmed().toLower();
    return key.isEmpty() || key == QLatin1String("unknown");
}

// The placeholder differs from the one for titles: "Unknown Artist" is missing, while a plain
// "Unknown" is taken as a real name.
bool isMissingArtist(const QString &artist)
{
    const QString key = artist.trimmed().toLower();
    return key.isEmpty() || key == QLatin1String("unknown artist");
}

QString checkedText(int count)
{
    return QStringLiteral("Checked %1 album%2 for missing artwork and metadata.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QCoro::Task<IdentifyOutcome> AcoustIDTrackIdentifier::identify(QByteArray bookmark, NetworkCall call)
{
    // Tested first, so no file is opened or fingerprinted when the lookup could not follow.
    if (!m_acoustID.isConfigured())
        co_return IdentifyOutcome::offline();
    const auto resolve = [bookmark]() -> std::optional<QString> {
        const Result<QString> path = Bookmark::resolve(bookmark);
        return path ? std::optional(*path) : std::nullopt;
    };
    const std::optional<QString> path = co_await runInBackground(resolve);
    if (!path)
        co_return IdentifyOutcome::unreadable();
    const bool granted = Bookmark::startAccessing(*path);
    const QString file = *path;
    const std::optional<Chromaprint::Fingerprint> print = co_await AcoustID::fingerprint(file);
    // Stands when no fingerprint could be made; otherwise the lookup's answer replaces it.
    IdentifyOutcome outcome = IdentifyOutcome::unreadable();
    // The access is held until the lookup has ended.
    if (print) {
        const QString value = print->value;
        const qint64 duration = print->duration;
        outcome = co_await m_acoustID.lookup(value, duration, call);
    }
    if (granted)
        Bookmark::stopAccessing(*path);
    co_return outcome;
}

// m_clock is bound to the object owned by m_ownClock when the dependencies bring no clock, so
// m_ownClock has to be initialised first. Members are initialised in the order of their
// declaration, not in the order of this list.
MacAutoEnrichService::MacAutoEnrichService(
    MacLibrary &library, OnlineFeatures &online, Dependencies dependencies, QObject *parent)
    : QObject(parent),
      m_library(library),
      m_online(online),
      m_artwork(dependencies.artwork),
      m_identifier(std::move(dependencies.identifier)),
      m_ownClock(dependencies.clock ? nullptr : std::make_unique<SystemPlayerClock>()),
      m_clock(dependencies.clock ? *dependencies.clock : *m_ownClock),
      m_enrichmentOverride(std::move(dependencies.enrichmentOverride))
{ }

MacAutoEnrichService::MacAutoEnrichService(MacLibrary &library, OnlineFeatures &online, QObject *parent)
    : MacAutoEnrichService(library, online, Dependencies(), parent)
{ }

MacAutoEnrichService::~MacAutoEnrichService()
{
    // Ends the lookups and the pause that were given a token from this source, so they do not run
    // on after the service.
    m_closing.cancel();
}

// Like the setters that follow, it returns early on an equal value, so the signal means a real
// change. The value is stored before the signal goes out, so a slot reads the new one.
void MacAutoEnrichService::setRerunRequested(bool requested)
{
    if (m_rerunRequested == requested)
        return;
    m_rerunRequested = requested;
    Q_EMIT rerunRequestedChanged();
}

void MacAutoEnrichService::setEnrichmentStartedAt(const std::optional<Date> &startedAt)
{
    if (m_enrichmentStartedAt == startedAt)
        return;
    m_enrichmentStartedAt = startedAt;
    Q_EMIT enrichmentStartedAtChanged();
}

void MacAutoEnrichService::setIsEnriching(bool enriching)
{
    if (m_isEnriching == enriching)
        return;
    m_isEnriching = enriching;
    Q_EMIT isEnrichingChanged();
}

void MacAutoEnrichService::setIsWaitingForAvailability(bool waiting)
{
    if (m_isWaitingForAvailability == waiting)
        return;
    m_isWaitingForAvailability = waiting;
    Q_EMIT isWaitingForAvailabilityChanged();
}

void MacAutoEnrichService::setCompletedAlbumCount(int count)
{
    if (m_completedAlbumCount == count)
        return;
    // Progress is derived from the two counts, so it is compared before and after and announced
    // only if the ratio moved. Going from 0 of 0 to 0 of 4 changes the total but leaves progress
    // at 0.
    const double before = progress();
    m_completedAlbumCount = count;
    Q_EMIT completedAlbumCountChanged();
    if (progress() != before)
        Q_EMIT progressChanged();
}

void MacAutoEnrichService::setTotalAlbumCount(int count)
{
    if (m_totalAlbumCount == count)
        return;
    const double before = progress();
    m_totalAlbumCount = count;
    Q_EMIT totalAlbumCountChanged();
    if (progress() != before)
        Q_EMIT progressChanged();
}

void MacAutoEnrichService::setCurrentAlbumName(const std::optional<QString> &name)
{
    if (m_currentAlbumName == name)
        return;
    m_currentAlbumName = name;
    Q_EMIT currentAlbumNameChanged();
}

void MacAutoEnrichService::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

double MacAutoEnrichService::progress() const
{
    if (m_totalAlbumCount < 1)
        return 0;
    return double(m_completedAlbumCount) / double(m_totalAlbumCount);
}

std::optional<double> MacAutoEnrichService::estimatedTimeRemaining(Date now) const
{
    // Without a finished album there is no average to work from, and with all of them finished
    // nothing remains.
    if (!m_enrichmentStartedAt || m_completedAlbumCount <= 0 || m_completedAlbumCount >= m_totalAlbumCount)
        return std::nullopt;
    const double elapsed = now.secondsSince(*m_enrichmentStartedAt);
    // Also covers a clock that was set back during the run.
    if (elapsed <= 0)
        return std::nullopt;
    // The average time per finished album times the albums left: 4 of 10 done in 20 seconds gives
    // 6 * 5 = 30 seconds.
    const double remaining = (m_totalAlbumCount - m_completedAlbumCount) * (elapsed / m_completedAlbumCount);
    return std::max(0.0, remaining);
}

bool MacAutoEnrichService::needsMetadata(const MacTrack &track)
{
    return isMissingTitle(AlbumDerivation::effectiveTitle(track))
        || isMissingArtist(AlbumDerivation::effectiveArtist(track));
}

// One track without a proper title or artist is enough to qualify. For artwork it is the reverse:
// one track that has some covers the whole album.
bool MacAutoEnrichService::qualifies(const MacAlbum &album)
{
    bool hasArtwork = false;
    for (const MacTrack &track : album.tracks) {
        if (needsMetadata(track))
            return true;
        hasArtwork = hasArtwork || track.artworkData.has_value();
    }
    return !hasArtwork;
}

void MacAutoEnrichService::scheduleEnrichment()
{
    // When offline and idle, no new wish is recorded; start() then acts only on one left from
    // before.
    if (m_online.enabled() || m_isEnriching)
        setRerunRequested(true);
    start();
}

QList<MacAlbum> MacAutoEnrichService::selectAlbums()
{
    // Albums not yet taken up in this process come first, in library order;
    // the others fill what room is left.
    QList<MacAlbum> fresh;
    QList<MacAlbum> again;
    for (const MacAlbum &album : m_library.albums()) {
        // Stopping early may leave the second list incomplete, which does not matter because a
        // full first list has no room for it.
        if (fresh.size() >= kMaxAlbumsPerRun)
            break;
        if (!qualifies(album))
            continue;
        if (m_attemptedAlbumKeys.contains(album.key)) {
            if (again.size() < kMaxAlbumsPerRun)
                again.append(album);
        } else {
            fresh.append(album);
        }
    }
    // If three fresh albums were found, the first kMaxAlbumsPerRun - 3 of the earlier ones are
    // added.
    for (const MacAlbum &album : std::as_const(again)) {
        if (fresh.size() >= kMaxAlbumsPerRun)
            break;
        fresh.append(album);
    }
    return fresh;
}

void MacAutoEnrichService::start()
{
    if (m_isEnriching || !m_rerunRequested)
        return;
    // The wish stays set on this path, so a later start() with online features on goes ahead
    // without a new request.
    if (!m_online.enabled()) {
        setIsWaitingForAvailability(true);
        setStatus(kWaitingText);
        return;
    }
    QList<MacAlbum> albums = selectAlbums();
    // Cleared before the run begins, so that a request arriving during it sets the flag anew and
    // is not lost.
    setRerunRequested(false);
    setIsWaitingForAvailability(false);
    // Reset before the new total is set. With 10 albums done in the last run and a new total of 2,
    // progress would otherwise be announced as 5 for a moment.
    setCompletedAlbumCount(0);
    setTotalAlbumCount(int(albums.size()));
    setCurrentAlbumName(std::nullopt);
    if (albums.isEmpty()) {
        setEnrichmentStartedAt(std::nullopt);
        setStatus(QStringLiteral("Library artwork and metadata are up to date."));
        return;
    }
    // Set here and not in run(), so a second start() before the event loop turns finds the run
    // already claimed.
    setIsEnriching(true);
    setEnrichmentStartedAt(m_clock.now());
    setStatus(QStringLiteral("Starting automatic artwork and metadata lookup…"));
    // On the next turn of the event loop, and only while the service exists.
    QTimer::singleShot(0, this, [this, albums = std::move(albums)] { run(albums); });
}

QCoro::Task<> MacAutoEnrichService::run(QList<MacAlbum> albums)
{
    const QPointer<MacAutoEnrichService> self(this);
    for (const MacAlbum &album : std::as_const(albums)) {
        // Looked at before each album, as the setting can change during a wait. The wish is
        // recorded again so that the albums left over can be picked up later.
        if (!m_online.enabled()) {
            setRerunRequested(true);
            break;
        }
        // Marked before the work and whatever its outcome, so an album that cannot be completed
        // falls behind untried ones in the next selection.
        m_attemptedAlbumKeys.insert(album.key);
        setCurrentAlbumName(album.title);
        setStatus(QStringLiteral("Checking ") + album.title + QStringLiteral("…"));
        QCoro::Task<> step = m_enrichmentOverride ? m_enrichmentOverride(album) : enrich(album);
        co_await step;
        if (!self)
            co_return;
        // Counts albums checked, not albums improved.
        setCompletedAlbumCount(m_completedAlbumCount + 1);
    }
    // Has to come before the start() at the end, which returns at once while this flag is set.
    setIsEnriching(false);
    setCurrentAlbumName(std::nullopt);
    setEnrichmentStartedAt(std::nullopt);
    if (m_online.enabled()) {
        setIsWaitingForAvailability(false);
        setStatus(checkedText(m_completedAlbumCount));
    } else {
        setIsWaitingForAvailability(true);
        setStatus(kWaitingText);
    }
    // Takes up a request made during the run. If online features are off, the wish waits for a
    // later start().
    if (m_rerunRequested && m_online.enabled())
        start();
}

QCoro::Task<std::optional<MacTrack>> MacAutoEnrichService::currentTrack(QString libraryID)
{
    const QPointer<MacAutoEnrichService> self(this);
    const QPointer<MacLibrary> library(&m_library);
    // Repeats until the track is found at its recorded place or is known to be absent. A change to
    // the library during the background work makes the new positions stale, and another round is
    // needed.
    for (;;) {
        const QList<MacTrack> &tracks = m_library.tracks();
        // m_positions maps a library ID to an index and outlives single calls, so many lookups
        // need no scan. It may be out of date, which is why the ID at that index is compared
        // before the track is returned.
        const qsizetype at = m_positions.value(libraryID, -1);
        if (at >= 0 && at < tracks.size() && tracks[at].libraryID == libraryID)
            co_return tracks[at];
        // Tracks came or went since the positions were taken.
        const QList<MacTrack> source = tracks;
        // Works on its own copy of the list. QList shares its data until one side changes it, so
        // taking the copy is cheap and the library may be edited meanwhile.
        const auto positionsOf = [source] {
            QHash<QString, qsizetype> positions;
            positions.reserve(source.size());
            for (qsizetype i = 0; i < source.size(); ++i)
                positions.insert(source[i].libraryID, i);
            return positions;
        };
        QCoro::Task<QHash<QString, qsizetype>> taking = runInBackground(positionsOf);
        QHash<QString, qsizetype> positions = co_await taking;
        if (!self || !library)
            co_return std::nullopt;
        // `source` still holds its data block, so the address cannot have been reused. Equal
        // pointers in the next test therefore mean that the library's list has not changed since
        // the copy was taken, and an ID missing from the positions is truly gone.
        m_positions = std::move(positions);
        // Taken from the list the library still holds: the track is not in it.
        if (m_library.tracks().constData() == source.constData() && !m_positions.contains(libraryID))
            co_return std::nullopt;
    }
}

QCoro::Task<> MacAutoEnrichService::enrich(MacAlbum album)
{
    const QPointer<MacAutoEnrichService> self(this);
    const QPointer<MacLibrary> library(&m_library);
    const NetworkCall call {RequestOrigin::automatic, m_closing.token()};
    // Set when an identified track is written to the library; with several such tracks the last
    // one counts. completeCover() uses it as the artist to search with.
    std::optional<QString> identifiedArtist;

    for (const MacTrack &selected : std::as_const(album.tracks)) {
        if (!needsMetadata(selected))
            continue;
        // Leaves the whole album, its cover included, and not just this track.
        if (!m_online.enabled())
            co_return;
        // Tracks that cannot be identified are passed over one by one, so the cover step below is
        // still reached.
        if (!m_identifier || selected.bookmark.isEmpty())
            continue;
        const QByteArray bookmark = selected.bookmark;
        const IdentifyOutcome outcome = co_await m_identifier->identify(bookmark, call);
        if (!self || !library)
            co_return;
        // A match also needs a suggestion and a score of at least kMinimumScore; a weaker one
        // leaves the track as it is.
        if (outcome.kind != IdentifyOutcome::Kind::match || !outcome.suggestion
            || outcome.suggestion->score < kMinimumScore)
            continue;
        const MetadataSuggestion &suggestion = *outcome.suggestion;
        // The track as the library holds it now; it may have gone meanwhile.
        QCoro::Task<std::optional<MacTrack>> finding = currentTrack(selected.libraryID);
        const std::optional<MacTrack> track = co_await finding;
        if (!self || !library)
            co_return;
        if (!track)
            continue;
        // Decided from the track as it is now and not from `selected`, so a title or artist
        // entered during the lookup is kept. A suggestion fills in only what is still missing.
        const QString title = isMissingTitle(AlbumDerivation::effectiveTitle(*track))
            ? suggestion.title
            : AlbumDerivation::effectiveTitle(*track);
        const QString artist = isMissingArtist(AlbumDerivation::effectiveArtist(*track))
            ? suggestion.artist
            : AlbumDerivation::effectiveArtist(*track);
        QString albumTitle = AlbumDerivation::effectiveAlbum(*track);
        // A known album name is kept. For the placeholder, the suggestion's album is used, or the
        // selected album's title if that is blank.
        if (albumTitle == kUnknownAlbum) {
            const QString identified = suggestion.album.value_or(QString()).trimmed();
            albumTitle = identified.isEmpty() ? album.title : identified;
        }
        const QString libraryID = track->libraryID;
        const MacLibrary::BackgroundSaves inBackground(m_library);
        // The artist is remembered for the cover search only if the library reports that it
        // applied the override.
        if (m_library.applyMetadataOverride(libraryID, title, artist, albumTitle, std::nullopt, suggestion.recordingID))
            identifiedArtist = suggestion.artist;
    }

    QCoro::Task<> cover = completeCover(std::move(album), std::move(identifiedArtist));
    co_await cover;
}

QCoro::Task<> MacAutoEnrichService::completeCover(MacAlbum selected, std::optional<QString> identifiedArtist)
{
    const QPointer<MacAutoEnrichService> self(this);
    if (!m_online.enabled() || !m_artwork)
        co_return;
    // The album that holds the selected tracks now: their edits may have
    // moved them under another key.
    QSet<QString> keys;
    for (const MacTrack &track : std::as_const(selected.tracks)) {
        QCoro::Task<std::optional<MacTrack>> finding = currentTrack(track.libraryID);
        const std::optional<MacTrack> current = co_await finding;
        if (!self)
            co_return;
        if (current)
            keys.insert(AlbumDerivation::albumKey(*current));
    }
    // None of the selected tracks is in the library any more, so there is no album to give a cover
    // to.
    if (keys.isEmpty())
        co_return;
    // If the edits spread the tracks over several albums, the first of them in library order is
    // taken. It is copied, because the library's list may change during the waits below.
    std::optional<MacAlbum> found;
    for (const MacAlbum &album : m_library.albums()) {
        if (keys.contains(album.key)) {
            found = album;
            break;
        }
    }
    // A cover may have arrived since the selection, and a placeholder title would search for
    // nothing in particular.
    if (!found || found->artworkData() || found->title == kUnknownAlbum)
        co_return;
    // An album of unidentified tracks has no artist to search with; one whose
    // tracks were identified searches with the identified artist.
    if (found->artist == kUnknownArtist && !identifiedArtist)
        co_return;

    const QString artist = identifiedArtist.value_or(found->artist);
    const QString title = found->title;
    // A year of 0 or less means unknown and is passed on as no year.
    const std::optional<qint64> year = found->year() > 0 ? std::optional(found->year()) : std::nullopt;
    QStringList trackArtists;
    for (const MacTrack &track : std::as_const(found->tracks))
        trackArtists.append(AlbumDerivation::effectiveArtist(track));
    const QString key = found->key;
    const CancellationToken cancel = m_closing.token();

    // At most two lookups are made, the second after a pause of kSecondLookupDelay; the first
    // image found ends the loop.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) {
            // An interrupted wait counts as finished.
            const double delay = kSecondLookupDelay;
            QCoro::Task<bool> pause = m_clock.wait(delay, cancel);
            co_await pause;
            if (!self)
                co_return;
        }
        QCoro::Task<std::optional<QByteArray>> lookup
            = m_artwork->bestArtwork(artist, title, year, trackArtists, cancel);
        const std::optional<QByteArray> image = co_await lookup;
        if (!self)
            co_return;
        if (image) {
            const MacLibrary::BackgroundSaves inBackground(m_library);
            // Saved under the key taken before the waits, so the image goes to the album that was
            // searched for.
            m_library.saveChosenArtwork(*image, key);
            co_return;
        }
    }
}

} // namespace velmo
