/*
 * Builds the models behind the settings cards from the services at hand and ties the stored
 * settings to them. A setter only writes to the defaults; the change comes back through
 * storedValueChanged(), which notifies the bindings and, for two keys, acts on the app icon or the
 * remote server. Getters read the defaults afresh, so the view keeps no second copy of a setting
 * beyond the last seen state of those two switches. The sheet flags are plain members that share
 * one signal, and a sheet that needs a model or a library does not open without it.
 */
#include "velmo/settings/mac_settings_view.h"

#include "platform/user_defaults.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/design/themed_app_icon.h"
#include "velmo/navigation/mac_library_section.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/settings/apple_music_card_model.h"
#include "velmo/settings/direct_gemini_settings_model.h"
#include "velmo/settings/intelligence_card_model.h"
#include "velmo/settings/last_fm_card_model.h"
#include "velmo/settings/online_features_card_model.h"
#include "velmo/settings/settings_texts.h"

namespace velmo {

namespace {

// The cards whose content this build draws; the others keep their place.
QSet<MacSettingsCard> drawnCards(const MacSettingsServices &services)
{
    // These three need only services that the constructor requires anyway.
    QSet<MacSettingsCard> drawn {MacSettingsCard::playback, MacSettingsCard::appearance, MacSettingsCard::about};
    // The online switch with the Gemini settings under it.
    if (services.online && services.aiConfig)
        drawn << MacSettingsCard::online;
    // Without a signing proxy every Last.fm step would fail.
    if (services.online && services.lastFM && services.lastFM->isConfigured())
        drawn << MacSettingsCard::lastFM;
    // The card's model dereferences both, so one alone is not enough.
    if (services.sonic && services.intelligenceLibrary)
        drawn << MacSettingsCard::intelligence;
    if (services.appleMusic)
        drawn << MacSettingsCard::appleMusic;
    if (services.libraryCards.library)
        drawn += {MacSettingsCard::addMusic, MacSettingsCard::library, MacSettingsCard::safety};
    return drawn;
}

// The keys for which storedValueChanged() notifies; a new stored property needs its key here, or
// its bindings are not told of changes. The list is built at the first call, since it copies
// strings that are themselves initialised at load.
const QStringList &storedKeys()
{
    static const QStringList keys {MacSettingsView::kArtistNotesKey, MacSettingsView::kEqVisualizerKey,
        MacSettingsView::kAppleMusicAnalyticsKey, MacSettingsView::kArtworkLookupKey,
        MacSettingsView::kStartDestinationKey, kAppIconMatchesThemeKey, MacSettingsCardOrderModel::kStoredOrderKey,
        MacSettingsView::kRemoteControlKey};
    return keys;
}

} // namespace

// The initialisers run in the order the members are declared, so m_defaults is bound before the
// last two call getters that read it. Those two take the present values without acting on them:
// opening the window neither applies the icon nor starts the server.
MacSettingsView::MacSettingsView(const MacSettingsServices &services, QObject *parent)
    : QObject(parent),
      m_services(services),
      m_defaults(*services.defaults),
      m_cardOrder(*services.defaults, drawnCards(services)),
      m_playback(*services.player, *services.loudness),
      m_appearance(*services.theme, *services.defaults),
      m_about(*services.urlOpener, services.noticesFile, services.links),
      m_appIconMatchesTheme(appIconMatchesTheme()),
      m_remoteControlEnabled(remoteControlEnabled())
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, &MacSettingsView::storedValueChanged);
    // The same function fills DrawnRole and decides which models exist, so the two agree. The
    // models made below become children of this view.
    const QSet<MacSettingsCard> drawn = drawnCards(services);
    if (drawn.contains(MacSettingsCard::online)) {
        m_online = new OnlineFeaturesCardModel(*services.online, this);
        m_gemini = new DirectGeminiSettingsModel(
            *services.aiConfig, m_defaults, *services.urlOpener, DirectGeminiSettingsModel::ofThisBuild(), this);
    }
    // drawnCards() admits this card only when online is present too, so both dereferences hold.
    if (drawn.contains(MacSettingsCard::lastFM))
        m_lastFM = new LastFmCardModel(*services.lastFM, *services.online, *services.urlOpener, this);
    if (drawn.contains(MacSettingsCard::intelligence))
        m_intelligence = new IntelligenceCardModel(
            *services.sonic, *services.intelligenceLibrary, *services.loudness, services.scheduleLocalAnalysis, this);
    if (drawn.contains(MacSettingsCard::appleMusic))
        m_appleMusic = new AppleMusicCardModel(*services.appleMusic, this);
    MacRemoteControlServer *remote = services.remote;
    // Either change can alter the pairing row or the error text, so both raise the one signal
    // those properties notify with.
    for (auto signal : {&MacRemoteControlServer::pairingCodeChanged, &MacRemoteControlServer::serverErrorChanged})
        connect(remote, signal, this, &MacSettingsView::remoteChanged);
    makeLibraryCards();
}

MacSettingsView::~MacSettingsView() = default;

void MacSettingsView::makeLibraryCards()
{
    const MacLibraryCardServices &cards = m_services.libraryCards;
    // Without a library every model below stays null, the receiver's included; with one, watched
    // and panels must be set as well.
    if (!cards.library)
        return;
    const auto report = [this](const QString &message) { setLibraryToolsMessage(message); };
    m_addMusic
        = std::make_unique<MacAddMusicSettingsModel>(*cards.library, *cards.watched, *cards.panels, report, cards.now);
    m_libraryCard = std::make_unique<MacLibrarySettingsModel>(
        MacLibrarySettingsModel::Services {cards.library, cards.online, cards.autoEnrich, m_services.defaults,
            cards.startArtworkSearchAfterOptIn, cards.findMissingAlbumArtwork, cards.now});
    m_librarySafety = std::make_unique<MacLibrarySafetySettingsModel>(
        MacLibrarySafetySettingsModel::Services {
            cards.library, cards.watched, cards.panels, cards.safetyQueue, cards.diagnosticsReport},
        report);
    m_watchedFolders = std::make_unique<MacWatchedFoldersView>(*cards.library, *cards.watched, *cards.panels);
    // The callback keeps a bare pointer to the add-music model, which is made once above and not
    // replaced afterwards.
    if (m_services.receiver)
        m_receiver = std::make_unique<MacTransferReceiverViewModel>(
            *m_services.receiver, [addMusic = m_addMusic.get()] { addMusic->importAirDroppedMusic(); });
}

// An absent key yields the fallback without storing it, so a changed default still reaches users
// who never touched the switch.
bool MacSettingsView::boolSetting(const QString &key, bool fallback) const
{
    return m_defaults.boolValue(key).value_or(fallback);
}

bool MacSettingsView::artistNotesEnabled() const
{
    return boolSetting(kArtistNotesKey, true);
}

void MacSettingsView::setArtistNotesEnabled(bool enabled)
{
    m_defaults.set(kArtistNotesKey, enabled);
}

bool MacSettingsView::eqVisualizer() const
{
    return boolSetting(kEqVisualizerKey, true);
}

void MacSettingsView::setEqVisualizer(bool enabled)
{
    m_defaults.set(kEqVisualizerKey, enabled);
}

bool MacSettingsView::appleMusicAnalyticsEnabled() const
{
    return boolSetting(kAppleMusicAnalyticsKey, false);
}

void MacSettingsView::setAppleMusicAnalyticsEnabled(bool enabled)
{
    m_defaults.set(kAppleMusicAnalyticsKey, enabled);
}

bool MacSettingsView::automaticArtworkLookup() const
{
    return boolSetting(kArtworkLookupKey, true);
}

void MacSettingsView::setAutomaticArtworkLookup(bool enabled)
{
    m_defaults.set(kArtworkLookupKey, enabled);
}

QString MacSettingsView::startupDestination() const
{
    return m_defaults.stringValue(kStartDestinationKey).value_or(QStringLiteral("Shelf"));
}

void MacSettingsView::setStartupDestination(const QString &destination)
{
    m_defaults.set(kStartDestinationKey, destination);
}

bool MacSettingsView::appIconMatchesTheme() const
{
    return boolSetting(kAppIconMatchesThemeKey, false);
}

void MacSettingsView::setAppIconMatchesTheme(bool matches)
{
    m_defaults.set(kAppIconMatchesThemeKey, matches);
}

// Empty while nothing is stored, even though the cards then stand in the default order.
QString MacSettingsView::storedCardOrder() const
{
    return m_defaults.stringValue(MacSettingsCardOrderModel::kStoredOrderKey).value_or(QString());
}

bool MacSettingsView::remoteControlEnabled() const
{
    return boolSetting(kRemoteControlKey, false);
}

// Starting or stopping the server is left to storedValueChanged(), which reacts to the stored key.
void MacSettingsView::setRemoteControlEnabled(bool enabled)
{
    m_defaults.set(kRemoteControlKey, enabled);
}

QStringList MacSettingsView::startDestinations() const
{
    QStringList destinations;
    for (MacLibrarySection section : kMacLibrarySections)
        destinations << rawValue(section);
    return destinations;
}

QString MacSettingsView::pairingCode() const
{
    return m_services.remote->pairingCode().value_or(QString());
}

QString MacSettingsView::remoteServerError() const
{
    return m_services.remote->serverError().value_or(QString());
}

// A code alone does not show the row: the switch must be on as well, which is why
// storedValueChanged() also raises remoteChanged() for its key.
bool MacSettingsView::showsPairingRow() const
{
    return remoteControlEnabled() && m_services.remote->pairingCode().has_value();
}

QString MacSettingsView::aboutVersionLine() const
{
    return versionLine(buildInfoDictionary());
}

void MacSettingsView::setShowingAbout(bool showing)
{
    if (showing == m_showingAbout)
        return;
    m_showingAbout = showing;
    Q_EMIT sheetsChanged();
}

void MacSettingsView::setShowingWatchedFolders(bool showing)
{
    // Opening needs the model; closing is let through without it.
    if (showing == m_showingWatchedFolders || (showing && !m_watchedFolders))
        return;
    m_showingWatchedFolders = showing;
    Q_EMIT sheetsChanged();
}

void MacSettingsView::setShowingReceiveOnMac(bool showing)
{
    if (showing == m_showingReceiveOnMac || (showing && !m_receiver))
        return;
    m_showingReceiveOnMac = showing;
    Q_EMIT sheetsChanged();
}

void MacSettingsView::setShowingCDImport(bool showing)
{
    if (showing == m_showingCDImport || (showing && !m_services.libraryCards.library))
        return;
    // Flag and model both change before sheetsChanged(), so a binding that reads the two together
    // sees them agree.
    m_showingCDImport = showing;
    // Each showing starts without a disc; a copy it started runs on.
    if (showing)
        m_audioCDImport.reset(
            new MacAudioCDImportModel(*m_services.libraryCards.library, m_services.libraryCards.audioCD));
    else
        m_audioCDImport.reset();
    Q_EMIT sheetsChanged();
}

void MacSettingsView::setLibraryToolsMessage(const QString &message)
{
    if (message == m_libraryToolsMessage)
        return;
    m_libraryToolsMessage = message;
    Q_EMIT libraryToolsMessageChanged();
}

void MacSettingsView::closeSettings()
{
    Q_EMIT closeRequested();
}

void MacSettingsView::storedValueChanged(const QString &key)
{
    if (!storedKeys().contains(key))
        return;
    // One signal serves all stored properties, so a write to one makes the bindings of the others
    // read again too.
    Q_EMIT storedSettingChanged();
    if (key == kAppIconMatchesThemeKey) {
        const bool matches = appIconMatchesTheme();
        // std::exchange() stores the new value and returns the old one: going from off to on
        // compares false with true and applies the icon, while storing on again compares true with
        // true and does nothing.
        if (std::exchange(m_appIconMatchesTheme, matches) != matches)
            applyThemedAppIcon(*m_services.theme, m_defaults);
    } else if (key == kRemoteControlKey) {
        const bool enabled = remoteControlEnabled();
        if (std::exchange(m_remoteControlEnabled, enabled) != enabled) {
            if (enabled)
                m_services.remote->start();
            else
                m_services.remote->stop();
        }
        // Comes after the start or stop call, so that bindings read the pairing code and error
        // once the server was told.
        Q_EMIT remoteChanged();
    }
}

} // namespace velmo
