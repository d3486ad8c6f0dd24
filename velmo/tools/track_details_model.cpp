/*
 * Feeds one track's details window: headings from the track itself, credit rows that follow the
 * credits flow, and audio rows read from the file. loadFileFormat starts a single background
 * reading, and finishLoading stores its result, publishes it and then lets the flow look up
 * credits. The two refresh methods rebuild their rows from the current state, so they can run at
 * any time and in any order.
 */
#include "velmo/tools/track_details_model.h"

#include "platform/async.h"
#include "velmo/ai/ai_service.h"
#include "velmo/library/album_derivation.h"
#include "velmo/library/mac_library.h"
#include "velmo/radio/sonic_service.h"

namespace velmo {

// The shared track is made from the member, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_track has to be declared before
// m_sharedTrack, and that before m_credits.
TrackDetailsModel::TrackDetailsModel(MacTrack track, const ToolWindowServices &services, QObject *parent)
    : QObject(parent),
      m_track(std::move(track)),
      m_sharedTrack(Track::fromMacTrack(m_track)),
      m_library(services.library),
      m_sonic(services.sonic),
      m_editLibraryInfo(services.editLibraryInfo),
      m_credits(m_sharedTrack, {services.intelligenceLibrary, services.online, services.ai}, kNoCreditsReturned)
{
    Q_ASSERT(m_library && m_sonic);
    if (services.artworkKey)
        m_artworkKey = services.artworkKey(m_track.artworkData);
    connect(&m_credits, &TrackCreditsFlow::changed, this, &TrackDetailsModel::refreshCredits);
    // The tempo shows as soon as the analysis stores it.
    connect(m_sonic, &SonicService::analyzedCountChanged, this, &TrackDetailsModel::refreshFileRows);
    connect(m_sonic, &SonicService::indexChanged, this, &TrackDetailsModel::refreshFileRows);
    // The flow emits nothing while it is constructed, so credits already stored are filled in
    // here.
    refreshCredits();
}

TrackDetailsModel::~TrackDetailsModel()
{
    // The background probe holds a token of this source, so cancelling reaches it after the model
    // is gone.
    m_loading.cancel();
}

QString TrackDetailsModel::title() const
{
    return AlbumDerivation::effectiveTitle(m_track);
}

QString TrackDetailsModel::artist() const
{
    return AlbumDerivation::effectiveArtist(m_track);
}

QString TrackDetailsModel::monogramSource() const
{
    return AlbumDerivation::effectiveAlbum(m_track);
}

QString TrackDetailsModel::windowTitle() const
{
    return title() + QStringLiteral(" \u2014 Details");
}

QString TrackDetailsModel::albumLine() const
{
    // Gives "Album · 1999" with a year and the album alone when the year is 0 or less.
    QString line = monogramSource();
    if (m_track.descriptor.year > 0)
        line += QStringLiteral(" \u00b7 ") + QString::number(m_track.descriptor.year);
    return line;
}

TrackDetailsModel::CreditsState TrackDetailsModel::creditsState() const
{
    return TrackCreditsFlow::mirrored<CreditsState>(m_credits.state());
}

TrackDetailsModel::FileState TrackDetailsModel::fileState() const
{
    if (m_format)
        return FileState::Rows;
    // Without a format, the flag tells a reading not yet finished from one that ended with no
    // result; finishLoading clears it in both cases.
    return m_loadingFormat ? FileState::Reading : FileState::Unavailable;
}

QString TrackDetailsModel::fillInCreditsText() const
{
    return QStringLiteral("Fill in credits with ") + AIService::kProviderName;
}

QString TrackDetailsModel::closingCaption() const
{
    return QStringLiteral("Optional credits use ") + AIService::kProviderName
        + QStringLiteral(". Only descriptive catalogue metadata is used for credits; audio, artwork and file "
                         "locations are not sent.");
}

void TrackDetailsModel::refreshCredits()
{
    const std::optional<TrackDetails> stored = m_credits.stored();
    m_creditRows.setRows(stored ? TrackDetailRows::credits(*stored) : QList<DetailRow> {});
    // Sent even when the rows stay the same, because the state can change without them: Offer and
    // Enriching both have no rows.
    Q_EMIT creditsChanged();
}

void TrackDetailsModel::refreshFileRows()
{
    // A tempo that arrives before the format shows nothing yet; finishLoading calls this again and
    // picks it up.
    m_fileRows.setRows(
        m_format ? TrackDetailRows::audio(*m_format, m_sonic->tempo(m_sharedTrack.id)) : QList<DetailRow> {});
}

void TrackDetailsModel::loadFileFormat()
{
    // The mark is not cleared afterwards, so a reading that failed is not repeated either.
    if (std::exchange(m_loadStarted, true))
        return;
    QCoro::Task<> loading = load(this, m_track.bookmark, m_loading.token());
    Q_UNUSED(loading);
}

// Works through self because the model may be deleted while the probe runs. The bookmark and token
// are copies for the same reason.
QCoro::Task<> TrackDetailsModel::load(QPointer<TrackDetailsModel> self, QByteArray bookmark, CancellationToken token)
{
    // Resolving reads the mount table and probing opens the file: both off
    // the main thread, and skipped once the window is gone.
    QCoro::Task<std::optional<AudioFormat>> reading = runInBackground(
        [bookmark = std::move(bookmark), token] { return AudioFormat::probeBookmarked(bookmark, token); });
    std::optional<AudioFormat> format = co_await reading;
    if (self && !token.isCancelled())
        self->finishLoading(std::move(format));
}

void TrackDetailsModel::finishLoading(std::optional<AudioFormat> format)
{
    m_format = std::move(format);
    // Both fields are set before the signal, so a listener that reads fileState sees the finished
    // state.
    m_loadingFormat = false;
    refreshFileRows();
    Q_EMIT fileChanged();
    // Comes after the reading whether or not it found a format, so a missing file does not hold
    // back the credits.
    m_credits.requestIfDue();
}

void TrackDetailsModel::requestCredits()
{
    m_credits.request();
}

void TrackDetailsModel::editLibraryInfo()
{
    if (!m_editLibraryInfo)
        return;
    // m_track is the copy taken when the window was made, so the library's current entry is
    // preferred. The copy serves when the library no longer has the track.
    m_editLibraryInfo(m_library->track(m_track.libraryID).value_or(m_track));
}

} // namespace velmo
