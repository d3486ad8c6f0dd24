/*
 * Feeds the "Library Enhancements" card by passing through the state of the library, the online
 * switch and the completion service. The getters read those services anew on each call; only the
 * remaining-time line and the last seen opt-in are kept here. Service signals lead to refresh(),
 * which sets the ticker going or stops it, brings the remaining time up to date and then announces
 * the new state. Stored settings take a separate path through storedValueChanged(), which may
 * start the library-wide artwork search.
 */
#include "velmo/settings/mac_library_settings_model.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/library/artwork_lookup_setting.h"
#include "velmo/library/mac_library.h"
#include "velmo/online/mac_auto_enrich_service.h"
#include "velmo/settings/settings_texts.h"

namespace velmo {

// The opt-in is read through m_services because the parameter has already been moved from; this
// relies on m_services being declared before m_lookupEnabled. The defaults are dereferenced here,
// so they must be set. An opt-in that is already on when the model is made counts as seen and
// starts no search.
MacLibrarySettingsModel::MacLibrarySettingsModel(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_lookupEnabled(artworkLookupEnabled(*m_services.defaults))
{
    m_ticker.setInterval(1000);
    connect(&m_ticker, &QTimer::timeout, this, &MacLibrarySettingsModel::updateRemainingText);
    MacLibrary *library = m_services.library;
    for (auto signal : {&MacLibrary::isFindingArtworkChanged, &MacLibrary::artworkCompletedChanged,
             &MacLibrary::artworkTotalChanged, &MacLibrary::artworkStatusChanged, &MacLibrary::tracksChanged})
        connect(library, signal, this, &MacLibrarySettingsModel::refresh);
    connect(m_services.online, &OnlineFeatures::enabledChanged, this, &MacLibrarySettingsModel::refresh);
    // The completion service is optional, so its signals are connected only when there is one, and
    // the getters below fall back to empty values.
    if (MacAutoEnrichService *service = m_services.autoEnrich) {
        for (auto signal :
            {&MacAutoEnrichService::isEnrichingChanged, &MacAutoEnrichService::isWaitingForAvailabilityChanged,
                &MacAutoEnrichService::completedAlbumCountChanged, &MacAutoEnrichService::totalAlbumCountChanged,
                &MacAutoEnrichService::currentAlbumNameChanged, &MacAutoEnrichService::statusChanged,
                &MacAutoEnrichService::enrichmentStartedAtChanged})
            connect(service, signal, this, &MacLibrarySettingsModel::refresh);
    }
    connect(m_services.defaults, &UserDefaults::valueChanged, this, &MacLibrarySettingsModel::storedValueChanged);
    // A completion may already be running, so the ticker and the text are set up now instead of at
    // the next signal.
    refresh();
}

bool MacLibrarySettingsModel::onlineEnabled() const
{
    return m_services.online->enabled();
}

bool MacLibrarySettingsModel::isEnriching() const
{
    return m_services.autoEnrich && m_services.autoEnrich->isEnriching();
}

QString MacLibrarySettingsModel::enrichmentCounts() const
{
    if (!m_services.autoEnrich)
        return {};
    return QStringLiteral("%1 of %2")
        .arg(m_services.autoEnrich->completedAlbumCount())
        .arg(m_services.autoEnrich->totalAlbumCount());
}

QString MacLibrarySettingsModel::currentAlbumName() const
{
    return m_services.autoEnrich ? m_services.autoEnrich->currentAlbumNameText() : QString();
}

double MacLibrarySettingsModel::enrichmentProgress() const
{
    return m_services.autoEnrich ? m_services.autoEnrich->progress() : 0.0;
}

QString MacLibrarySettingsModel::enrichmentStatus() const
{
    return m_services.autoEnrich ? m_services.autoEnrich->status() : QString();
}

bool MacLibrarySettingsModel::enrichmentWaiting() const
{
    return m_services.autoEnrich && m_services.autoEnrich->isWaitingForAvailability();
}

bool MacLibrarySettingsModel::isFindingArtwork() const
{
    return m_services.library->isFindingArtwork();
}

bool MacLibrarySettingsModel::findArtworkEnabled(bool isFindingArtwork, bool onlineEnabled, bool hasAlbums)
{
    return !isFindingArtwork && onlineEnabled && hasAlbums;
}

bool MacLibrarySettingsModel::findArtworkEnabled() const
{
    // Albums exist exactly when tracks do; the track list is at hand.
    return findArtworkEnabled(isFindingArtwork(), onlineEnabled(), !m_services.library->tracks().isEmpty());
}

QString MacLibrarySettingsModel::findArtworkSubtitle() const
{
    if (onlineEnabled())
        return QStringLiteral("Search public catalogues only for albums that have no embedded or saved artwork. "
                              "Source audio files are never changed.");
    return QStringLiteral("Turn on Online Features to search MusicBrainz, Cover Art Archive and the iTunes catalogue.");
}

int MacLibrarySettingsModel::artworkCompleted() const
{
    return m_services.library->artworkCompleted();
}

int MacLibrarySettingsModel::artworkTotal() const
{
    return m_services.library->artworkTotal();
}

QString MacLibrarySettingsModel::artworkStatus() const
{
    return m_services.library->artworkStatus();
}

QString MacLibrarySettingsModel::enrichmentRemainingText(const MacAutoEnrichService &service, Date now)
{
    return remainingTimeSentence(service.estimatedTimeRemaining(now), service.completedAlbumCount(),
        QStringLiteral("Starting catalogue lookups…"));
}

// The condition is checked again because the call can arrive from QML whatever the button shows.
// The second test is needed because calling an empty std::function throws.
void MacLibrarySettingsModel::findArtwork()
{
    if (findArtworkEnabled() && m_services.findMissingAlbumArtwork)
        m_services.findMissingAlbumArtwork();
}

// A running ticker is left alone, because QTimer::start() on an active timer begins its interval
// again: signals arriving every half second would otherwise hold back the one-second tick for as
// long as they kept coming.
void MacLibrarySettingsModel::refresh()
{
    // The ticker runs only while the live block shows.
    if (isEnriching() && !m_ticker.isActive())
        m_ticker.start();
    else if (!isEnriching())
        m_ticker.stop();
    // The text comes before stateChanged, so whoever reacts to that signal already reads the
    // matching remaining time.
    updateRemainingText();
    Q_EMIT stateChanged();
}

void MacLibrarySettingsModel::updateRemainingText()
{
    // isEnriching() is true only with a completion service present, which makes the dereference
    // valid. Once the completion ends the text becomes empty.
    const QString text = isEnriching() ? enrichmentRemainingText(*m_services.autoEnrich, m_services.now()) : QString();
    // Both the ticker and refresh() come through here, so an unchanged sentence is dropped and the
    // property notifies only on a real change.
    if (text == m_remainingText)
        return;
    m_remainingText = text;
    Q_EMIT remainingTextChanged();
}

void MacLibrarySettingsModel::storedValueChanged(const QString &key)
{
    if (key != kArtworkLookupEnabledKey)
        return;
    const bool enabled = artworkLookupEnabled(*m_services.defaults);
    const bool switchedOn = enabled && !m_lookupEnabled;
    // The new value is kept before the search starts, so a further notice of the same value finds
    // no switch. Off to on searches once, on to on does nothing, and on to off is only remembered,
    // which lets the next opt-in search again.
    m_lookupEnabled = enabled;
    if (switchedOn && m_services.startArtworkSearchAfterOptIn)
        m_services.startArtworkSearchAfterOptIn();
}

} // namespace velmo
