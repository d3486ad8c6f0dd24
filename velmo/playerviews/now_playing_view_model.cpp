/*
 * Gathers player, library, pane and menu state for the now-playing window and turns it into QML
 * properties. Signals from those services lead to refresh methods, which update cached members and
 * then announce them. m_track is the shared base: the favourite, the pane, the menu and the share
 * card read it, so it is replaced before they refresh. The share sheet has its own remembered
 * track ID, and its times are updated only while it is open. Pane models and the artwork editor
 * are made by callbacks and released with deleteLater.
 */
#include "velmo/playerviews/now_playing_view_model.h"

#include "velmo/library/mac_library.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playerviews/mac_player_inspector_panes.h"
#include "velmo/playerviews/mac_player_window_state.h"
#include "velmo/playerviews/player_view_model.h"

#include <QImage>

#include <algorithm>

namespace velmo {

namespace {

const QString kSeparator = QStringLiteral(" · ");

QString moreItemKindText(MacNowPlayingMoreItems::Item::Kind kind)
{
    switch (kind) {
    case MacNowPlayingMoreItems::Item::Kind::divider:
        return QStringLiteral("divider");
    case MacNowPlayingMoreItems::Item::Kind::inactiveText:
        return QStringLiteral("text");
    case MacNowPlayingMoreItems::Item::Kind::action:
        break;
    }
    return QStringLiteral("action");
}

// The text after the last dot of a file name that does not start with it.
QString pathExtension(const QString &fileName)
{
    // "a.b.flac" gives "flac", while ".flac" (dot at 0), "song." (dot last) and "song" (no dot,
    // -1) give nothing.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == fileName.size() - 1)
        return {};
    return fileName.mid(dot + 1);
}

// Shared by the stage badge and the share card, which differ only in withLossless. A lossless
// "song.flac" at 44100 Hz gives "Lossless", "FLAC", "44.1 kHz" with it and the last two without.
// Unknown values are left out, so the list may be empty and the callers supply their own fallback
// text.
QStringList qualityParts(const MacTrack &track, bool withLossless)
{
    const VelmoTransferContract::TrackDescriptor &descriptor = track.descriptor;
    QStringList parts;
    if (withLossless && descriptor.isLossless.value_or(false))
        parts << QStringLiteral("Lossless");
    if (const QString extension = pathExtension(descriptor.fileName); !extension.isEmpty())
        parts << extension.toUpper();
    if (descriptor.sampleRateHz)
        parts << NowPlayingViewModel::sampleRateText(*descriptor.sampleRateHz);
    return parts;
}

bool libraryHolds(const MacLibrary &library, const QString &libraryID)
{
    const QList<MacTrack> &tracks = library.tracks();
    return std::any_of(
        tracks.cbegin(), tracks.cend(), [&](const MacTrack &track) { return track.libraryID == libraryID; });
}

} // namespace

// m_track is filled in the initializer list, so the refreshes in the body already see the current
// track.
NowPlayingViewModel::NowPlayingViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_player(*m_services.player),
      m_library(*m_services.library),
      m_track(m_player.currentTrack())
{
    Q_ASSERT(m_services.playerModel && m_services.player && m_services.library && m_services.windowState
        && m_services.panes);
    connect(&m_player, &DesktopPlayer::currentTrackChanged, this, &NowPlayingViewModel::currentTrackDidChange);
    connect(&m_player, &DesktopPlayer::autoFollowEnabledChanged, this, &NowPlayingViewModel::autoFollowEnabledChanged);
    connect(&m_player, &DesktopPlayer::queueTitleChanged, this, &NowPlayingViewModel::queueTitleChanged);
    connect(&m_player, &DesktopPlayer::elapsedChanged, this, &NowPlayingViewModel::refreshShareTimes);
    connect(&m_player, &DesktopPlayer::durationChanged, this, &NowPlayingViewModel::refreshShareTimes);
    connect(&m_favorite, &CurrentTrackFavorite::changed, this, &NowPlayingViewModel::favoriteChanged);
    // A library change can remove the track that an open share sheet was opened for.
    connect(&m_library, &MacLibrary::tracksChanged, this, &NowPlayingViewModel::closeShareSheetWithoutItsTrack);
    connect(m_services.playerModel, &PlayerViewModel::trackChanged, this, &NowPlayingViewModel::refreshShareCard);
    connect(m_services.windowState, &MacPlayerWindowState::inspectorChanged, this, &NowPlayingViewModel::refreshPane);
    // A change of panes alters the offered segments and may also decide whether the stored mode
    // can be shown.
    connect(m_services.panes, &MacPlayerInspectorPanes::panesChanged, this, [this] {
        Q_EMIT inspectorModesChanged();
        refreshPane();
    });
    // Signals cover only later changes, so the starting state is read once here.
    refreshPane();
    refreshShareCard();
    refreshShareTimes();
    refreshMoreItems();
    if (m_services.moreItems) {
        // The menu service is not owned here and may still hold the callback after this object is
        // gone; the QPointer then turns the call into nothing.
        const QPointer<NowPlayingViewModel> self(this);
        m_services.moreItems->observe([self] {
            if (self)
                self->refreshMoreItems();
        });
    }
}

NowPlayingViewModel::~NowPlayingViewModel()
{
    // Hands over an empty function in place of the constructor's observer.
    if (m_services.moreItems)
        m_services.moreItems->observe({});
}

QString NowPlayingViewModel::sampleRateText(qint64 hertz)
{
    // 44100 leaves a remainder of 100 and becomes "44.1 kHz"; 48000 leaves none and becomes "48
    // kHz".
    if (hertz % 1000 != 0)
        return QString::asprintf("%.1f kHz", double(hertz) / 1000.0);
    return QStringLiteral("%1 kHz").arg(hertz / 1000);
}

QString NowPlayingViewModel::qualityText(const MacTrack &track)
{
    const QStringList parts = qualityParts(track, false);
    return parts.isEmpty() ? QStringLiteral("Local Music") : parts.join(kSeparator);
}

QString NowPlayingViewModel::shareQualityText(const MacTrack &track)
{
    const QStringList parts = qualityParts(track, true);
    return parts.isEmpty() ? QStringLiteral("Local music") : parts.join(kSeparator);
}

double NowPlayingViewModel::artworkSide(double width, double height)
{
    // A 900 × 700 stage gives min(800, 350) = 350. A 300 × 400 stage gives 200, raised to 250, and
    // a 1400 × 1000 stage gives 500, cut to 430. The lower bound holds even when the stage is
    // narrower than 250.
    return std::min(std::max(std::min(width - 100, height * 0.5), 250.0), 430.0);
}

QString NowPlayingViewModel::inspectorTitle(MacPlayerInspectorMode mode)
{
    switch (mode) {
    case MacPlayerInspectorMode::queue:
        return QStringLiteral("Up Next");
    case MacPlayerInspectorMode::details:
        return QStringLiteral("Details");
    case MacPlayerInspectorMode::lyrics:
        break;
    }
    return QStringLiteral("Lyrics");
}

QString NowPlayingViewModel::artist() const
{
    return m_track ? m_track->effectiveDescriptor().artist : QString();
}

QString NowPlayingViewModel::qualityText() const
{
    return m_track ? qualityText(*m_track) : QString();
}

bool NowPlayingViewModel::autoFollowEnabled() const
{
    return m_player.autoFollowEnabled();
}

bool NowPlayingViewModel::hasQueueTitle() const
{
    return m_player.queueTitle().has_value();
}

QString NowPlayingViewModel::queueTitle() const
{
    return m_player.queueTitle().value_or(QString());
}

QStringList NowPlayingViewModel::inspectorModes() const
{
    QStringList modes;
    for (const MacPlayerInspectorMode mode : m_services.panes->modes())
        modes << toText(mode);
    return modes;
}

QStringList NowPlayingViewModel::inspectorTitles() const
{
    // Walks the same modes() list as inspectorModes, so a title and its raw value share an index.
    QStringList titles;
    for (const MacPlayerInspectorMode mode : m_services.panes->modes())
        titles << inspectorTitle(mode);
    return titles;
}

void NowPlayingViewModel::setShareComposer(const QUrl &component)
{
    if (component == m_shareComposer)
        return;
    m_shareComposer = component;
    Q_EMIT shareComposerChanged();
}

void NowPlayingViewModel::setShowingShareComposer(bool showing)
{
    // Only a composer over a current track opens.
    if (showing && (m_shareComposer.isEmpty() || !m_track))
        showing = false;
    // Compared after the refusal above, so a refused request on a closed sheet announces nothing.
    if (showing == m_showingShareComposer)
        return;
    m_showingShareComposer = showing;
    // Remembers the track at opening, because the player may move on while the sheet stays open.
    // Closing clears it.
    m_shareTrackID = showing ? m_track->libraryID : QString();
    // refreshShareTimes works only with the flag set, so it is called after the assignment above.
    // Both refreshes come before the signal, so the card is current when the sheet is announced.
    if (showing) {
        refreshShareCard();
        refreshShareTimes();
    }
    Q_EMIT showingShareComposerChanged();
}

// Builds a new card from the current track and player on each call and does not touch m_shareCard.
// The cover is decoded every time too, so this is costlier than reading the cached card.
std::optional<MacNowPlayingShareCardData> NowPlayingViewModel::shareCardData() const
{
    if (!m_track)
        return std::nullopt;
    const VelmoTransferContract::TrackDescriptor shown = m_track->effectiveDescriptor();
    MacNowPlayingShareCardData card;
    card.title = shown.title;
    card.artist = shown.artist;
    card.quality = shareQualityText(*m_track);
    card.elapsed = m_player.elapsed();
    card.duration = m_player.duration();
    card.artwork = decodedArtwork();
    card.accent = m_services.accent ? m_services.accent() : AppearanceColor {};
    card.kind = MacNowPlayingShareCardData::Kind::nowPlaying;
    return card;
}

QString NowPlayingViewModel::artworkMotionPromptID() const
{
    return m_artworkMotionPrompt ? m_artworkMotionPrompt->id.toString(QUuid::WithoutBraces) : QString();
}

QVariantList NowPlayingViewModel::moreItems() const
{
    QVariantList items;
    // Dividers and plain texts are reported as disabled whatever their own flag says. The order
    // matches m_moreItems, since triggerMoreItem takes an index into that list.
    for (const MacNowPlayingMoreItems::Item &item : m_moreItems)
        items << QVariantMap {{QStringLiteral("title"), item.title}, {QStringLiteral("symbol"), item.symbol},
            {QStringLiteral("enabled"), item.enabled && item.kind == MacNowPlayingMoreItems::Item::Kind::action},
            {QStringLiteral("kind"), moreItemKindText(item.kind)}, {QStringLiteral("identifier"), item.identifier}};
    return items;
}

void NowPlayingViewModel::selectInspector(const QString &rawValue)
{
    // Unknown text, or a mode without a pane, is ignored and the stored choice stays.
    const std::optional<MacPlayerInspectorMode> mode = playerInspectorModeFromText(rawValue);
    if (mode && m_services.panes->hasPane(*mode))
        m_services.windowState->setInspector(*mode);
}

void NowPlayingViewModel::toggleAutoFollow()
{
    m_player.setAutoFollowEnabled(!m_player.autoFollowEnabled());
}

void NowPlayingViewModel::share()
{
    // The setter refuses this without a composer or a current track.
    setShowingShareComposer(true);
}

void NowPlayingViewModel::triggerMoreItem(int index)
{
    // The list may have shrunk since the caller read it, so the index is checked against the
    // present one.
    if (index < 0 || index >= m_moreItems.size())
        return;
    // The item may change the menu.
    const MacNowPlayingMoreItems::Item item = m_moreItems.at(index);
    if (item.enabled && item.trigger)
        item.trigger();
}

void NowPlayingViewModel::clearArtworkMotionError()
{
    if (m_artworkMotionError.isEmpty())
        return;
    m_artworkMotionError.clear();
    Q_EMIT artworkMotionErrorChanged();
}

void NowPlayingViewModel::clearArtworkMotionPrompt()
{
    if (!m_artworkMotionPrompt)
        return;
    // The request is dropped before the editor is replaced; otherwise replaceArtworkMotionEditor
    // would make a new editor for it.
    m_artworkMotionPrompt.reset();
    replaceArtworkMotionEditor();
    Q_EMIT artworkMotionPromptChanged();
}

void NowPlayingViewModel::showArtworkMotionError(const QString &message)
{
    // Repeating the message being shown announces nothing; once the alert has been cleared, the
    // same message is announced again.
    if (message == m_artworkMotionError)
        return;
    m_artworkMotionError = message;
    Q_EMIT artworkMotionErrorChanged();
}

void NowPlayingViewModel::customizeArtworkMotion(const QByteArray &artwork)
{
    // Every request is a new one, for the same artwork too.
    m_artworkMotionPrompt = ArtworkMotionPromptRequest {QUuid::createUuid(), artwork};
    // The prompt ID and the editor share one change signal, so the new editor has to be in place
    // before it is sent.
    replaceArtworkMotionEditor();
    Q_EMIT artworkMotionPromptChanged();
}

void NowPlayingViewModel::replaceArtworkMotionEditor()
{
    // The sheet may still read the old editor until it lets go of it.
    if (m_artworkMotionEditor)
        m_artworkMotionEditor->deleteLater();
    // The QPointer becomes null by itself only when the object is really deleted, which
    // deleteLater postpones, so it is reset by hand. It stays null without a request or a maker.
    m_artworkMotionEditor = nullptr;
    if (m_artworkMotionPrompt && m_services.makeArtworkMotionEditor)
        m_artworkMotionEditor = m_services.makeArtworkMotionEditor(m_artworkMotionPrompt->data, this);
}

void NowPlayingViewModel::currentTrackDidChange()
{
    // Must come first: the signal's readers and all the calls below use m_track. The share card is
    // refreshed separately, on the player view-model's trackChanged, and takes its artwork key
    // from that model.
    m_track = m_player.currentTrack();
    Q_EMIT trackChanged();
    m_favorite.refresh();
    refreshPane();
    refreshMoreItems();
    closeShareSheetWithoutItsTrack();
}

void NowPlayingViewModel::refreshPane()
{
    const MacPlayerInspectorMode stored = m_services.windowState->inspector();
    // A stored mode without a pane shows Up Next and leaves the choice stored.
    const MacPlayerInspectorMode shown = m_services.panes->hasPane(stored) ? stored : MacPlayerInspectorMode::queue;
    // With the same mode, moving from track "a1" to "b2" changes the identity and so rebuilds the
    // pane. Without a track the identity is empty, and only a different mode gets past the check
    // below.
    const QString identity = m_track ? toText(shown) + QLatin1Char('|') + m_track->libraryID : QString();
    if (shown == m_shownMode && identity == m_paneIdentity)
        return;
    // The old pane may still read its model until the new one replaces it.
    if (m_paneModel)
        m_paneModel->deleteLater();
    m_paneModel = nullptr;
    m_shownMode = shown;
    m_paneIdentity = identity;
    // Cleared first, so that having no track, or no pane for the mode, leaves an empty source and
    // a null model.
    m_paneSource.clear();
    if (m_track) {
        if (const MacPlayerInspectorPane *pane = m_services.panes->pane(shown)) {
            m_paneSource = pane->component;
            if (pane->makeModel)
                m_paneModel = pane->makeModel(*m_track, this);
        }
    }
    // Sent after mode, identity, source and model are all set, because QML reads the four under
    // this one signal.
    Q_EMIT paneChanged();
}

void NowPlayingViewModel::refreshShareCard()
{
    // Without a track the card keeps its last values.
    if (!m_track)
        return;
    const VelmoTransferContract::TrackDescriptor shown = m_track->effectiveDescriptor();
    // setTexts runs the lambda during this call, and only when it needs a cover, so an unchanged
    // key with a cover already held costs no decoding.
    m_shareCard.setTexts({shown.title, shown.artist, shareQualityText(*m_track), m_services.playerModel->artworkKey(),
                             m_services.accent ? m_services.accent() : AppearanceColor {}},
        [this] { return decodedArtwork(); });
}

std::optional<QImage> NowPlayingViewModel::decodedArtwork() const
{
    if (!m_track || !m_track->artworkData)
        return std::nullopt;
    // Bytes that cannot be decoded give the same result as a track without artwork.
    const QImage image = QImage::fromData(m_track->artworkData->bytes());
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Times that went by while the sheet was closed are caught up when setShowingShareComposer calls
// this on opening.
void NowPlayingViewModel::refreshShareTimes()
{
    // The card follows the ticks only while a composer shows it.
    if (m_showingShareComposer)
        m_shareCard.setTimes(m_player.elapsed(), m_player.duration());
}

void NowPlayingViewModel::refreshMoreItems()
{
    QList<MacNowPlayingMoreItems::Item> items;
    if (m_track && m_services.moreItems) {
        // The hooks are handed to the menu service and may be called later, so they check that
        // this object still exists.
        const QPointer<NowPlayingViewModel> self(this);
        MacNowPlayingMoreItems::Hooks hooks;
        hooks.customize = [self](const QByteArray &artwork) {
            if (self)
                self->customizeArtworkMotion(artwork);
        };
        hooks.showError = [self](const QString &message) {
            if (self)
                self->showArtworkMotionError(message);
        };
        items = m_services.moreItems->items(*m_track, hooks);
    }
    // Going from empty to empty is silent. Every other refresh announces, even with equal items,
    // since the lists are not compared.
    if (items.isEmpty() && m_moreItems.isEmpty())
        return;
    m_moreItems = std::move(items);
    Q_EMIT moreItemsChanged();
}

void NowPlayingViewModel::closeShareSheetWithoutItsTrack()
{
    if (!m_showingShareComposer)
        return;
    // A move to another track does not close the sheet by itself. If it was opened for "a1" and
    // "b2" now plays, it stays open while the library holds "a1"; it closes when "a1" is removed
    // or nothing is current.
    if (!m_track || !libraryHolds(m_library, m_shareTrackID))
        setShowingShareComposer(false);
}

} // namespace velmo
