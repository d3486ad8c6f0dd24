#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/desktop/url_opener.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/file_panel_presenter.h"
#include "platform/keyring/credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/manual_player_clock.h"
#include "velmo/ai/ai_config.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/library/music_library.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/radio/sonic_service.h"
#include "velmo/settings/library_safety_queue.h"
#include "velmo/settings/mac_settings_view.h"
#include "velmo/sources/loudness_service.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace velmo {
class MacLibrary;
class MacRemoteControlServer;
class MacTheme;
class UserDefaults;
} // namespace velmo

namespace velmo::test {

// Notes the links it is asked to open and opens none.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl &url) override
    {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Announces nothing.
class SilentServicePublisher final : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// An AI configuration keeping the key in memory. A held job waits until
// `release()`; the keyring may refuse a save or a removal, or read back
// another key than the one saved.
class FakeAIConfig final : public AIConfig {
    Q_OBJECT
public:
    bool hasKey() const override { return storedKey.has_value(); }
    QString model() const override { return m_model; }
    void setModel(const QString &model) override
    {
        const bool changed = model != m_model;
        m_model = model;
        ++modelWrites;
        if (changed)
            Q_EMIT modelChanged();
    }
    QCoro::Task<> applyKey(QString text) override
    {
        appliedKeys << text;
        QCoro::Task<> held = holding();
        co_await held;
        const QString key = text.trimmed();
        if (key.isEmpty()) {
            removing();
            co_return;
        }
        if (refusesSave)
            co_return;
        setStoredKey(key);
    }
    QCoro::Task<> removeKey() override
    {
        QCoro::Task<> held = holding();
        co_await held;
        removing();
    }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        // A copy: g++ 12 moves from the members named in a co_return.
        const std::optional<QString> key = readBack ? readBack : storedKey;
        co_return key;
    }

    void setStoredKey(std::optional<QString> key)
    {
        const bool had = hasKey();
        storedKey = std::move(key);
        if (had != hasKey())
            Q_EMIT hasKeyChanged();
    }
    void release() { Q_EMIT released(); }

    std::optional<QString> storedKey;
    std::optional<QString> readBack;
    bool refusesSave = false;
    bool refusesRemoval = false;
    bool holdsJobs = false;
    QStringList appliedKeys;
    int modelWrites = 0;

Q_SIGNALS:
    void released();

private:
    QCoro::Task<> holding();
    void removing()
    {
        if (!refusesRemoval)
            setStoredKey(std::nullopt);
    }

    QString m_model = QStringLiteral("gemini-3.6-flash");
};

// A sonic analysis with a count set by the test.
class FakeSonicService final : public SonicService {
public:
    bool isAvailable() const override { return available; }
    int analyzedCount() const override { return count; }
    void setAnalyzedCount(int analyzed)
    {
        count = analyzed;
        Q_EMIT analyzedCountChanged();
    }

    bool available = true;
    int count = 0;
};

// An Apple Music player over the fake service, on a clock that stands still:
// the test sets the stream's variant and whether an account stands behind it.
class FakeAppleMusicPlayer final : public MacAppleMusicPlayer {
public:
    explicit FakeAppleMusicPlayer(UserDefaults &defaults, bool account = true);

    FakeAppleMusicService &fake() const { return static_cast<FakeAppleMusicService &>(*service()); }
    void setVariant(std::optional<AppleMusic::AudioVariant> variant);
};

// The services behind the settings window in tests and snapshots: the real
// player and engine on the offline output with a clock moved by hand, the
// loudness service, the remote-control server on a free port, a recording
// link opener and the notices this build wrote; the online switch, the
// Last.fm scrobbler (without a proxy, as this build ships, until one is
// given), the fake AI configuration and sonic analysis and the Apple Music
// player, which tests may replace. With a library, also the shared library
// model over it.
class SettingsFixture : public QObject {
public:
    SettingsFixture(UserDefaults &defaults, MacTheme &theme, QObject *parent = nullptr, MacLibrary *library = nullptr);
    ~SettingsFixture() override;

    // The player made anew from what the settings hold now, as at a restart.
    DesktopPlayer &restartPlayer();
    // The scrobbler made anew over the proxy and the credentials, as at a
    // restart; the queue file is the standard one.
    LastFMScrobbler &restartScrobbler(const QUrl &proxy, std::shared_ptr<CredentialStore> store);

    MacSettingsServices services();
    // The services with the library cards over `library`: watched folders
    // in a folder of the fixture, its online switch, `panels` (else panels
    // that cancel), no automatic completion, and a search that does nothing.
    MacSettingsServices services(MacLibrary &library, FilePanelPresenter *panels = nullptr);
    // The build's own notices file.
    static QString noticesFile();

    UserDefaults &defaults;
    MacTheme &theme;
    OfflineAudioOutput output {44100};
    std::shared_ptr<ManualPlayerClock> clock = std::make_shared<ManualPlayerClock>();
    MacPlaybackPersistence persistence;
    MacPlaybackPreferencesStore preferences;
    std::unique_ptr<DesktopPlayer> player;
    LoudnessService loudness;
    SilentServicePublisher publisher;
    std::unique_ptr<MacRemoteControlServer> remote;
    // With the library cards: the receive sheet's receiver on a free port.
    std::unique_ptr<MacTransferLibraryImporter> transferImporter;
    std::unique_ptr<MacTransferReceiver> receiver;
    RecordingUrlOpener opener;
    OnlineFeatures online {defaults};
    QTemporaryDir watchedFolder;
    MacWatchedFolders watched {watchedFolder.path()};
    FilePanelPresenter cancellingPanels;
    LibrarySafetyQueue safetyQueue;
    NetworkSession network {online, *clock};
    std::shared_ptr<CredentialStore> credentials = std::make_shared<InMemoryCredentialStore>();
    std::unique_ptr<LastFMScrobbler> lastFM;
    std::unique_ptr<AIConfig> aiConfig = std::make_unique<FakeAIConfig>();
    std::unique_ptr<SonicService> sonic = std::make_unique<FakeSonicService>();
    std::unique_ptr<MusicLibrary> intelligenceLibrary;
    std::unique_ptr<MacAppleMusicPlayer> appleMusic = std::make_unique<MacAppleMusicPlayer>();
    // Presses of "Analyse Library".
    int scheduledAnalyses = 0;
};

} // namespace velmo::test
