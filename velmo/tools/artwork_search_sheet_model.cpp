/*
 * Finds cover candidates for one album and stores the one that is picked. start() or search() lead
 * through startSearch() to the runSearch() coroutine, whose answer comes back in finishSearch()
 * and fills the list model. choose() starts the apply() coroutine, which ends in close() or
 * applyFailed(). Both coroutines are static and reach the model through a QPointer, so they can
 * outlast it. A revision counter drops answers of superseded searches, and m_closed stops new work
 * once the sheet has closed.
 */
#include "velmo/tools/artwork_search_sheet_model.h"

#include "platform/async.h"
#include "velmo/browse/backdrop_artwork.h"
#include "velmo/browse/library_page_rules.h"
#include "velmo/library/mac_library.h"
#include "velmo/online/artwork_service.h"
#include "velmo/online/title_keys.h"
#include "velmo/tools/remote_image_provider.h"
#include "velmo/tools/square_artwork_jpeg.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

// columnCount() and cellWidth() must use the same three limits, or the number of columns and their
// width would no longer belong together.
constexpr double kMinCellWidth = 132;
constexpr double kMaxCellWidth = 172;
constexpr double kColumnSpacing = 18;

// The artist of the opening query and of the album search.
QString queryArtist(const MacAlbum &album)
{
    QStringList trackArtists;
    for (const MacTrack &track : album.tracks)
        trackArtists.append(track.effectiveDescriptor().artist);
    // Without a search artist from the service, the album's own artist is used, which may be
    // empty.
    return ArtworkService::searchArtist(album.artist, album.title, trackArtists).value_or(album.artist);
}

} // namespace

void ArtworkSearchResults::setCandidates(const QList<ArtworkCandidate> &candidates)
{
    // The list is swapped whole, so one reset tells the views to drop their indexes and delegates
    // instead of a signal for each row.
    beginResetModel();
    m_candidates = candidates;
    endResetModel();
}

int ArtworkSearchResults::rowCount(const QModelIndex &parent) const
{
    // A flat list: a row has no children, so a valid parent counts none.
    return parent.isValid() ? 0 : int(m_candidates.size());
}

QVariant ArtworkSearchResults::data(const QModelIndex &index, int role) const
{
    // A valid index has no negative row, but one kept from before a reset can lie past the end of
    // a shorter new list.
    if (!index.isValid() || index.row() >= m_candidates.size())
        return {};
    const ArtworkCandidate &candidate = m_candidates[index.row()];
    switch (role) {
    case idRole:
        return candidate.id;
    case thumbnailRole:
        return RemoteImageProvider::source(candidate.thumbURL);
    case titleRole:
        return candidate.title;
    case artistRole:
        return candidate.artist;
    case accessibleNameRole:
        // Without an artist the title stands alone, so that no comma and space trail behind it.
        return candidate.artist.isEmpty() ? candidate.title : candidate.title + QStringLiteral(", ") + candidate.artist;
    default:
        return {};
    }
}

QHash<int, QByteArray> ArtworkSearchResults::roleNames() const
{
    // QML delegates find the roles by these names, so a renamed one breaks them at run time and
    // not at compile time.
    return {{idRole, "candidateID"}, {thumbnailRole, "thumbnail"}, {titleRole, "title"}, {artistRole, "artist"},
        {accessibleNameRole, "accessibleName"}};
}

// The query is made from m_album because the parameter has been moved from by then. This relies on
// m_album being declared before m_query.
ArtworkSearchSheetModel::ArtworkSearchSheetModel(MacAlbum album, Services services, QObject *parent)
    : QObject(parent), m_album(std::move(album)), m_services(services), m_query(defaultArtworkQuery(m_album))
{
    if (m_services.artworkCache) {
        m_backdrop = new BackdropArtwork(*m_services.artworkCache, this);
        // Connected before setAlbum(), so that a key change raised during that call is passed on
        // too.
        connect(m_backdrop, &BackdropArtwork::changed, this, &ArtworkSearchSheetModel::artworkKeyChanged);
        m_backdrop->setAlbum(m_album);
    }
}

ArtworkSearchSheetModel::~ArtworkSearchSheetModel()
{
    // Covers a model destroyed without close(), whose opening search would otherwise go on
    // uncancelled.
    m_opening.cancel();
}

QString ArtworkSearchSheetModel::defaultArtworkQuery(const MacAlbum &album)
{
    // Trimming removes the joining space when one part is empty: no artist and the title "Harbour"
    // give "Harbour". startSearch() compares the query with this result, so both have to come from
    // this function.
    return (queryArtist(album) + QLatin1Char(' ') + ArtworkService::strippedAlbumTitle(album.title)).trimmed();
}

void ArtworkSearchSheetModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    // searchEnabled notifies through stateChanged, not queryChanged, so its value is compared
    // before and after. Going from "" to "a" flips it and emits; "a" to "ab" does not, nor does an
    // edit during a search, when it is false both times.
    const bool couldSearch = searchEnabled();
    m_query = query;
    Q_EMIT queryChanged();
    if (couldSearch != searchEnabled())
        Q_EMIT stateChanged();
}

bool ArtworkSearchSheetModel::searchEnabled() const
{
    return !m_query.trimmed().isEmpty() && !m_searching;
}

QString ArtworkSearchSheetModel::area() const
{
    // The order counts. The old candidates stay in the list during a new search, so the spinner is
    // tested first. "empty" also needs a search to have begun: when start() had nothing to search
    // for, the area is a grid without rows.
    if (m_searching)
        return QStringLiteral("spinner");
    if (m_results.rowCount() == 0 && m_hasSearched)
        return QStringLiteral("empty");
    return QStringLiteral("grid");
}

QString ArtworkSearchSheetModel::artworkKey() const
{
    return m_backdrop ? m_backdrop->artworkKey() : QString();
}

QString ArtworkSearchSheetModel::subtitle() const
{
    return QStringLiteral("Choose the exact cover for ") + m_album.title + QLatin1Char('.');
}

int ArtworkSearchSheetModel::columnCount(double width) const
{
    return LibraryPageRules::adaptiveColumns(width, kMinCellWidth, kMaxCellWidth, kColumnSpacing).count;
}

double ArtworkSearchSheetModel::cellWidth(double width) const
{
    return LibraryPageRules::adaptiveColumns(width, kMinCellWidth, kMaxCellWidth, kColumnSpacing).cellWidth;
}

void ArtworkSearchSheetModel::start()
{
    if (m_query.trimmed().isEmpty() || !m_services.client) {
        // Nothing to search for or with: the spinner would otherwise stay.
        m_searching = false;
        Q_EMIT stateChanged();
        return;
    }
    // m_searching is true from construction, so the spinner already shows before this call.
    startSearch(m_opening.token());
}

void ArtworkSearchSheetModel::search()
{
    // Takes no token from m_opening, so closing the sheet does not cancel a search started here.
    startSearch({});
}

void ArtworkSearchSheetModel::startSearch(CancellationToken cancel)
{
    const QString trimmed = m_query.trimmed();
    if (trimmed.isEmpty() || m_closed || !m_services.client)
        return;
    // Each search gets its own number. If search 2 starts while search 1 runs, the answer to 1 no
    // longer matches and finishSearch() ignores it.
    const int revision = ++m_searchRevision;
    // Set before runSearch() is called, because a QCoro task begins running at once and might
    // finish before the call returns; setting the flag afterwards would then bring the spinner
    // back for good.
    m_searching = true;
    m_hasSearched = true;
    m_message.clear();
    Q_EMIT stateChanged();
    // The untouched opening query, or one typed back to the same text, is searched by album title
    // and artist as separate values. Other text goes out as one free query.
    const bool albumSearch = trimmed == defaultArtworkQuery(m_album);
    // Runs on by itself; the model may go first.
    QCoro::Task<> task = runSearch(this, *m_services.client, trimmed, queryArtist(m_album), m_album.title, albumSearch,
        revision, std::move(cancel));
    Q_UNUSED(task);
}

// The texts come by value because the model they were read from may be gone after the await. The
// client is only a reference and has to live until the coroutine ends.
QCoro::Task<void> ArtworkSearchSheetModel::runSearch(QPointer<ArtworkSearchSheetModel> self,
    const ArtworkService::Client &client, QString query, QString artist, QString albumTitle, bool albumSearch,
    int revision, CancellationToken cancel)
{
    const ArtworkService::Service service(client);
    // Shared with the call so that it can be read after the await, to tell a search without
    // matches from one that nobody answered.
    const auto tally = std::make_shared<NetworkCallTally>();
    const NetworkCall call {RequestOrigin::userStarted, std::move(cancel), tally};
    QCoro::Task<QList<ArtworkCandidate>> searching
        = albumSearch ? service.search(albumTitle, artist, kLimit, call) : service.search(query, kLimit, call);
    const QList<ArtworkCandidate> candidates = co_await searching;
    if (self)
        self->finishSearch(revision, candidates, tally->nobodyAnswered());
}

void ArtworkSearchSheetModel::finishSearch(int revision, const QList<ArtworkCandidate> &candidates, bool unreachable)
{
    // A newer search has started: it shows its own list and ends the spinner.
    if (revision != m_searchRevision)
        return;
    // The list is filled before stateChanged goes out, since area() reads its row count when the
    // bindings update.
    m_results.setCandidates(candidates);
    // Unreachable counts only with an empty list: as soon as there is one candidate, the flag is
    // false whatever the tally says.
    m_unreachable = candidates.isEmpty() && unreachable;
    m_searching = false;
    Q_EMIT stateChanged();
}

void ArtworkSearchSheetModel::choose(int row)
{
    // One cover is applied at a time: m_applyingID stays set until applyFailed() resets it. The
    // optional's presence is tested, not its text, so an empty id blocks a second choice as well.
    if (row < 0 || row >= m_results.rowCount() || m_applyingID || m_closed || !m_services.client)
        return;
    // A copy, because a new search can replace the list while the download runs.
    const ArtworkCandidate candidate = m_results.candidates()[row];
    m_applyingID = candidate.id;
    m_message = QStringLiteral("Downloading ") + candidate.title + QStringLiteral("\u2026");
    Q_EMIT stateChanged();
    // Belongs to no sheet: runs on to its save when the sheet closes.
    QCoro::Task<> task = apply(this, *m_services.client, m_services.library, m_album.key, candidate);
    Q_UNUSED(task);
}

QCoro::Task<void> ArtworkSearchSheetModel::apply(QPointer<ArtworkSearchSheetModel> self,
    const ArtworkService::Client &client, QPointer<MacLibrary> library, QString albumKey, ArtworkCandidate candidate)
{
    // The empty token keeps this download apart from m_opening, which close() cancels.
    const NetworkCall call {RequestOrigin::userStarted, {}};
    QCoro::Task<std::optional<QByteArray>> downloading = client.downloadImage(candidate.fullURL, call);
    const std::optional<QByteArray> image = co_await downloading;
    std::optional<QByteArray> jpeg;
    if (image) {
        const QByteArray bytes = *image;
        // Squaring runs in the background to keep the main thread free. The lambda holds its own
        // QByteArray, which shares the data rather than copying it.
        QCoro::Task<std::optional<QByteArray>> squaring
            = runInBackground([bytes] { return squareArtworkJPEG(bytes, kMaxPixelSize); });
        jpeg = co_await squaring;
    }
    // Reached without a JPEG both when the download failed and when squaring gave nothing, so the
    // two share one message.
    if (!jpeg) {
        if (self)
            self->applyFailed(kDownloadFailedText);
        co_return;
    }
    // Saved before self is looked at, so the cover is stored even when the sheet has gone. The
    // library may have gone during the awaits as well, which counts as not saved.
    const bool saved = library && library->saveChosenArtwork(*jpeg, albumKey);
    if (!self)
        co_return;
    if (saved)
        self->close();
    else
        self->applyFailed(kSaveFailedText);
}

void ArtworkSearchSheetModel::applyFailed(const QString &message)
{
    // Clearing the id lets choose() accept another row.
    m_applyingID.reset();
    m_message = message;
    Q_EMIT stateChanged();
}

void ArtworkSearchSheetModel::cancel()
{
    close();
}

void ArtworkSearchSheetModel::close()
{
    if (m_closed)
        return;
    // Set before closed() is emitted: the presenter answers that signal by calling cancel(), which
    // must return at once instead of emitting again.
    m_closed = true;
    m_opening.cancel();
    Q_EMIT closed();
}

} // namespace velmo
