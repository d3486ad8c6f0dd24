/*
 * Works out the state of one track's credits on demand and runs the album lookup that may fill
 * them in. requestIfDue puts the once-per-album test in front of request, which starts the
 * coroutine lookUp. The changed signal follows the library, the online switch and the flow's own
 * steps, so a view only has to read the state again.
 */
#include "velmo/tools/track_credits_flow.h"

#include "platform/online_features.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/music_library.h"

namespace velmo {

TrackCreditsFlow::TrackCreditsFlow(Track track, Services services, QString noCreditsText, QObject *parent)
    : QObject(parent), m_track(std::move(track)), m_services(services), m_noCreditsText(std::move(noCreditsText))
{
    Q_ASSERT(m_services.intelligenceLibrary && m_services.online && m_services.ai);
    connect(m_services.intelligenceLibrary, &MusicLibrary::detailsChanged, this, &TrackCreditsFlow::changed);
    connect(m_services.online, &OnlineFeatures::enabledChanged, this, &TrackCreditsFlow::changed);
}

TrackCreditsFlow::State TrackCreditsFlow::state() const
{
    // The order decides: stored credits win over a running lookup or an old error, so credits that
    // arrive by another route replace a failure at once.
    if (stored())
        return State::Stored;
    if (m_enriching)
        return State::Enriching;
    if (m_error)
        return State::Failed;
    if (!m_services.ai->canLookUpCredits())
        return State::Hidden;
    if (!m_services.online->enabled())
        return State::Offline;
    return State::Offer;
}

std::optional<TrackDetails> TrackCreditsFlow::stored() const
{
    return m_services.intelligenceLibrary->details(m_track);
}

bool TrackCreditsFlow::lookupAllowed() const
{
    return m_services.ai->canLookUpCredits() && m_services.online->enabled();
}

void TrackCreditsFlow::requestIfDue()
{
    if (stored() || !lookupAllowed())
        return;
    const std::optional<Album> album = m_services.intelligenceLibrary->album(m_track.id);
    // A marked album is not asked about again, even if its answer held nothing for this track.
    // request skips this test, so the user can still retry.
    if (!album || m_services.intelligenceLibrary->enrichedAlbumIDs().contains(album->stableID))
        return;
    request();
}

void TrackCreditsFlow::request()
{
    if (m_enriching || !lookupAllowed())
        return;
    const std::optional<Album> album = m_services.intelligenceLibrary->album(m_track.id);
    if (!album)
        return;
    // Set before the lookup is started, because the coroutine begins running inside the call. Set
    // afterwards, the flag could stay true for good if the lookup finished without waiting.
    m_enriching = true;
    m_error.reset();
    Q_EMIT changed();
    QCoro::Task<> lookup
        = lookUp(this, m_services.ai, m_services.intelligenceLibrary, *album, m_track, m_noCreditsText);
    Q_UNUSED(lookup);
}

QCoro::Task<> TrackCreditsFlow::lookUp(QPointer<TrackCreditsFlow> self, AIService *ai, MusicLibrary *library,
    Album album, Track track, QString noCreditsText)
{
    // After the wait only self may have become null, which is why the album and track came as
    // copies. The service and the library are plain pointers and must outlive the lookup.
    QCoro::Task<Result<QHash<QUuid, TrackDetails>>> asking = ai->lookUpCredits(album);
    const Result<QHash<QUuid, TrackDetails>> result = co_await asking;
    if (!result) {
        if (self) {
            // The album stays unmarked after a failure, so a later requestIfDue may ask again.
            self->m_error = result.error().message;
            self->m_enriching = false;
            Q_EMIT self->changed();
        }
        co_return;
    }
    // The shared model takes the answer even when the view is gone.
    library->updateDetails(*result);
    library->markAlbumEnriched(album);
    if (!self)
        co_return;
    // The lookup can succeed for the album and still bring nothing for this track, which is shown
    // as a failure.
    if (!library->details(track))
        self->m_error = noCreditsText;
    self->m_enriching = false;
    Q_EMIT self->changed();
}

} // namespace velmo
