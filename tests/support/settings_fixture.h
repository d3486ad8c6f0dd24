#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/desktop/url_opener.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/online_features.h"
#include "tests/support/manual_player_clock.h"
#include "velmo_mac_direct/mainwindow/file_panel_presenter.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/playback/mac_playback_persistence.h"
#include "velmo_mac_direct/playback/mac_playback_preferences_store.h"
#include "velmo_mac_direct/settings/library_safety_queue.h"
#include "velmo_mac_direct/settings/mac_settings_view.h"
#include "velmo_mac_direct/sources/loudness_service.h"
#include "velmo_mac_direct/sources/mac_watched_folders.h"

#include <QList>
#include <QObject>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

namespace velmo {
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

// The services behind the settings window in tests and snapshots: the real
// player and engine on the offline output with a clock moved by hand, the
// loudness service, the remote-control server on a free port, a recording
// link opener and the notices this build wrote.
class SettingsFixture : public QObject {
public:
    SettingsFixture(UserDefaults &defaults, MacTheme &theme, QObject *parent = nullptr);
    ~SettingsFixture() override;

    // The player made anew from what the settings hold now, as at a restart.
    DesktopPlayer &restartPlayer();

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
    RecordingUrlOpener opener;
    OnlineFeatures online {defaults};
    QTemporaryDir watchedFolder;
    MacWatchedFolders watched {watchedFolder.path()};
    FilePanelPresenter cancellingPanels;
    LibrarySafetyQueue safetyQueue;
};

} // namespace velmo::test
