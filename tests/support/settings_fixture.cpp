/*
 * Builds the player, remote server, scrobbler and receiver that the settings code works on, and
 * hands them out as bundles of raw pointers. The fixture keeps ownership, so a bundle is valid
 * only while the fixture lives and until the next restart of a part it points to; call services()
 * again after restartPlayer() or restartScrobbler().
 */
#include "tests/support/settings_fixture.h"

#include "platform/next_emission.h"
#include "platform/user_defaults.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/playback/audio_engine.h"

namespace velmo::test {

// holdsJobs is checked once, on entry: clearing it later does not free a job already waiting,
// which needs the `released` signal.
QCoro::Task<> FakeAIConfig::holding()
{
    if (!holdsJobs)
        co_return;
    NextEmission release(this, &FakeAIConfig::released);
    co_await release;
}

FakeAppleMusicPlayer::FakeAppleMusicPlayer(UserDefaults &defaults, bool account)
    : MacAppleMusicPlayer(std::make_unique<FakeAppleMusicService>(),
        {.defaults = &defaults, .clock = std::make_shared<ManualPlayerClock>()})
{
    fake().account = account;
}

// The fake service's state is changed first, so that the refresh finds the new variant.
void FakeAppleMusicPlayer::setVariant(std::optional<AppleMusic::AudioVariant> variant)
{
    fake().manualPlayer.playerState.audioVariant = variant;
    refreshPlaybackState();
}

SettingsFixture::SettingsFixture(UserDefaults &defaults, MacTheme &theme, QObject *parent, MacLibrary *library)
    : QObject(parent),
      defaults(defaults),
      theme(theme),
      persistence(defaults),
      preferences(defaults),
      loudness(defaults)
{
    restartPlayer();
    // Passes the fixture's own store as a copy of the shared pointer, so the store survives being
    // moved back into the same member.
    restartScrobbler(QUrl(), credentials);
    if (library)
        intelligenceLibrary = std::make_unique<MusicLibrary>(*library, defaults);
}

// The remote server was built on a reference to the player, so it has to go first.
SettingsFixture::~SettingsFixture()
{
    lastFM.reset();
    receiver.reset();
    remote.reset();
    player.reset();
}

// Replaces the remote server along with the player it refers to. The returned reference holds
// until the next restart.
DesktopPlayer &SettingsFixture::restartPlayer()
{
    remote.reset();
    player.reset(); // one engine at a time on the output
    player = std::make_unique<DesktopPlayer>(
        std::make_unique<AudioEngine>(output), persistence, preferences, DesktopPlayer::defaultShuffle(), clock);
    player->refreshOutputSettings();
    player->setLoudness(&loudness);
    MacRemoteControlServer::Options options;
    options.port = 0;
    remote = std::make_unique<MacRemoteControlServer>(*player, QStringLiteral("Test Computer"), publisher, options);
    return *player;
}

// The old scrobbler is destroyed before its store is replaced. Passing the same store again lets
// the new scrobbler start from what that store holds.
LastFMScrobbler &SettingsFixture::restartScrobbler(const QUrl &proxy, std::shared_ptr<CredentialStore> store)
{
    lastFM.reset();
    credentials = std::move(store);
    lastFM = std::make_unique<LastFMScrobbler>(
        LastFMService::Client(network, proxy, QStringLiteral("www.last.fm")), credentials, defaults, *clock);
    return *lastFM;
}

MacSettingsServices SettingsFixture::services()
{
    MacSettingsServices services {&defaults, &theme, player.get(), &loudness, remote.get(), &opener, noticesFile(),
        {QUrl(QStringLiteral("https://velmo.example/privacy")), QUrl(QStringLiteral("https://velmo.example/terms")),
            QStringLiteral("support@velmo.example")}};
    services.online = &online;
    services.lastFM = lastFM.get();
    services.aiConfig = aiConfig.get();
    services.sonic = sonic.get();
    services.intelligenceLibrary = intelligenceLibrary.get();
    services.appleMusic = appleMusic.get();
    // Only counts the requests, so a test can check that an analysis was asked for without one
    // running.
    services.scheduleLocalAnalysis = [this] { ++scheduledAnalyses; };
    return services;
}

MacSettingsServices SettingsFixture::services(MacLibrary &library, FilePanelPresenter *panels)
{
    MacSettingsServices settings = services();
    MacLibraryCardServices &cards = settings.libraryCards;
    cards.library = &library;
    cards.watched = &watched;
    cards.online = &online;
    // Without panels from the test, the fixture's own presenter is used, so the pointer is never
    // null.
    cards.panels = panels ? panels : &cancellingPanels;
    cards.safetyQueue = &safetyQueue;
    cards.startArtworkSearchAfterOptIn = [] {};
    cards.findMissingAlbumArtwork = [] {};
    cards.diagnosticsReport = [] { return MacDiagnosticsReport {}; };
    // No drive and no mounted disc.
    cards.audioCD = AudioCDDiscovery {{}, nullptr};
    // Made on the first call and then kept: later calls reuse the importer bound to that first
    // call's library. The importer is created first because the receiver refers to it.
    if (!receiver) {
        transferImporter = std::make_unique<MacTransferLibraryImporter>(library);
        receiver = std::make_unique<MacTransferReceiver>(
            *transferImporter, 0, QStringLiteral("Test Computer"), qint64(1) << 30, publisher);
    }
    settings.receiver = receiver.get();
    return settings;
}

QString SettingsFixture::noticesFile()
{
    // The build must define this macro as a string literal, since QStringLiteral accepts nothing
    // else.
    return QStringLiteral(VELMO_NOTICES_FILE);
}

} // namespace velmo::test
