#include "tests/support/settings_fixture.h"

#include "velmo_mac_direct/phonelink/mac_remote_control_server.h"
#include "velmo_mac_direct/playback/audio_engine.h"

namespace velmo::test {

SettingsFixture::SettingsFixture(UserDefaults &defaults, MacTheme &theme, QObject *parent)
    : QObject(parent),
      defaults(defaults),
      theme(theme),
      persistence(defaults),
      preferences(defaults),
      loudness(defaults)
{
    restartPlayer();
}

SettingsFixture::~SettingsFixture()
{
    remote.reset();
    player.reset();
}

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

MacSettingsServices SettingsFixture::services()
{
    return {&defaults, &theme, player.get(), &loudness, remote.get(), &opener, noticesFile(),
        {QUrl(QStringLiteral("https://velmo.example/privacy")), QUrl(QStringLiteral("https://velmo.example/terms")),
            QStringLiteral("support@velmo.example")}};
}

MacSettingsServices SettingsFixture::services(MacLibrary &library, FilePanelPresenter *panels)
{
    MacSettingsServices settings = services();
    MacLibraryCardServices &cards = settings.libraryCards;
    cards.library = &library;
    cards.watched = &watched;
    cards.online = &online;
    cards.panels = panels ? panels : &cancellingPanels;
    cards.safetyQueue = &safetyQueue;
    cards.startArtworkSearchAfterOptIn = [] {};
    cards.findMissingAlbumArtwork = [] {};
    cards.diagnosticsReport = [] { return MacDiagnosticsReport {}; };
    // No drive and no mounted disc.
    cards.audioCD = AudioCDDiscovery {{}, nullptr};
    return settings;
}

QString SettingsFixture::noticesFile()
{
    return QStringLiteral(VELMO_NOTICES_FILE);
}

} // namespace velmo::test
