/*
 * Gathers three sets of rows about one track: library facts, credits and audio properties. The
 * library rows are filled once in the constructor, while the credit rows are rebuilt whenever the
 * credits flow reports a change. start() reads the audio file in the background, and only when
 * that ends does it let the credits flow make a lookup that is due. The window actions are
 * optional and work on the library's newest record of the track.
 */
#include "velmo/detail/mac_album_track_details_companion_model.h"

#include "platform/async.h"
#include "platform/online_features.h"
#include "velmo/ai/ai_service.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/radio/sonic_service.h"

namespace velmo {

// `track` is moved into m_track, so the shared track is built from the member. This relies on
// m_track being declared before m_sharedTrack.
MacAlbumTrackDetailsCompanionModel::MacAlbumTrackDetailsCompanionModel(
    MacTrack track, CompanionServices services, QObject *parent)
    : QObject(parent),
      m_track(std::move(track)),
      m_sharedTrack(Track::fromMacTrack(m_track)),
      m_services(services),
      m_credits(m_sharedTrack, {services.intelligenceLibrary, services.online, services.ai}, kNoCreditsFound)
{
    Q_ASSERT(
        m_services.library && m_services.intelligenceLibrary && m_services.online && m_services.sonic && m_services.ai);
    m_trackRows.setRows(TrackDetailRows::track(m_track));
    connect(&m_credits, &TrackCreditsFlow::changed, this, &MacAlbumTrackDetailsCompanionModel::refreshCredits);
    // A tempo measured while the panel shows refreshes its row.
    connect(m_services.sonic, &SonicService::indexChanged, this, [this] {
        // Without a format there are no audio rows to refresh; finishLoading() reads the tempo
        // itself once there is one.
        if (m_format)
            m_audioRows.setRows(TrackDetailRows::audio(*m_format, m_services.sonic->tempo(m_sharedTrack.id)));
    });
    refreshCredits();
}

MacAlbumTrackDetailsCompanionModel::CreditsState MacAlbumTrackDetailsCompanionModel::creditsState() const
{
    return TrackCreditsFlow::mirrored<CreditsState>(m_credits.state());
}

QString MacAlbumTrackDetailsCompanionModel::fillInCreditsText() const
{
    return QStringLiteral("Fill in credits with ") + AIService::kProviderName;
}

MacAlbumTrackDetailsCompanionModel::AudioState MacAlbumTrackDetailsCompanionModel::audioState() const
{
    if (m_format)
        return AudioState::Format;
    // Reading over and still no format means the file couldn't be probed.
    return m_loadingFormat ? AudioState::Loading : AudioState::Unavailable;
}

bool MacAlbumTrackDetailsCompanionModel::offersFullTrackDetails() const
{
    // Both the window actions and this one among them may be unset. openFullTrackDetails() uses
    // the same test before it calls.
    return m_services.windows && m_services.windows->showTrackDetails;
}

bool MacAlbumTrackDetailsCompanionModel::offersLibraryInfo() const
{
    return m_services.windows && m_services.windows->editLibraryInfo;
}

void MacAlbumTrackDetailsCompanionModel::refreshCredits()
{
    const std::optional<TrackDetails> stored = m_credits.stored();
    // The rows are replaced before the signal, so they agree with the state a view reads then. No
    // stored credits clears them.
    m_creditRows.setRows(stored ? TrackDetailRows::credits(*stored) : QList<DetailRow> {});
    Q_EMIT creditsChanged();
}

MacTrack MacAlbumTrackDetailsCompanionModel::currentRecord() const
{
    // The record may have changed since the companion was made; if the library no longer has it,
    // the copy shown is used.
    return m_services.library->track(m_track.libraryID).value_or(m_track);
}

void MacAlbumTrackDetailsCompanionModel::start()
{
    if (m_started)
        return;
    m_started = true;
    QCoro::Task<> loading = load(this, m_track);
    Q_UNUSED(loading);
}

QCoro::Task<> MacAlbumTrackDetailsCompanionModel::load(
    QPointer<MacAlbumTrackDetailsCompanionModel> self, MacTrack track)
{
    // Resolving reads the mount table and probing opens the file: both off
    // the main thread.
    QCoro::Task<std::optional<AudioFormat>> reading
        = runInBackground([bookmark = track.bookmark] { return AudioFormat::probeBookmarked(bookmark); });
    std::optional<AudioFormat> format = co_await reading;
    if (self)
        self->finishLoading(std::move(format));
}

void MacAlbumTrackDetailsCompanionModel::finishLoading(std::optional<AudioFormat> format)
{
    m_format = std::move(format);
    m_loadingFormat = false;
    m_audioRows.setRows(
        m_format ? TrackDetailRows::audio(*m_format, m_services.sonic->tempo(m_sharedTrack.id)) : QList<DetailRow> {});
    Q_EMIT audioChanged();
    // Comes after a failed read too, but not if the companion was destroyed while reading.
    m_credits.requestIfDue();
}

void MacAlbumTrackDetailsCompanionModel::enrich()
{
    // The user's own request, so it skips the check for being due that finishLoading() leaves to
    // the flow.
    m_credits.request();
}

void MacAlbumTrackDetailsCompanionModel::openFullTrackDetails()
{
    if (offersFullTrackDetails())
        m_services.windows->showTrackDetails(currentRecord());
}

void MacAlbumTrackDetailsCompanionModel::editLibraryInfo()
{
    if (offersLibraryInfo())
        m_services.windows->editLibraryInfo(currentRecord());
}

} // namespace velmo
