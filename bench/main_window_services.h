/*
 * Makes the objects a main window model needs, with the defaults and the library kept under one
 * temporary folder, and hands them over as a bundle of raw pointers. Members are built from top to
 * bottom and several take the ones above them, so their order matters. modelServices() gives out
 * addresses inside this struct, so the struct must outlive the model and stay where it is.
 */
#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/dnssd/dns_service_publisher.h"
#include "platform/user_defaults.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QTemporaryDir>

namespace velmo::bench {

class SilentPublisher : public DnsServicePublisher {
public:
    // Nothing is registered on the network; the caller gets a null publication.
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

// What the main window's model reads, none of it running, in a folder of
// its own.
struct MainWindowServices {
    // Declared first and so destroyed last: the folder goes only after the members that were given
    // paths in it.
    QTemporaryDir dir;
    UserDefaults defaults {dir.filePath(QStringLiteral("defaults.json"))};
    MacLibrary library {std::make_shared<MacLibraryStore>(dir.filePath(QStringLiteral("library")))};
    MusicLibrary playlists {library, defaults, dir.filePath(QStringLiteral("library"))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output;
    // The player owns the engine, while the output stays with this struct and, being declared
    // earlier, is destroyed after the player.
    DesktopPlayer player {std::make_unique<AudioEngine>(output), persistence, preferences};
    MacAppleMusicPlayer appleMusic;
    MacTransferLibraryImporter importer {library};
    SilentPublisher publisher;
    MacTransferReceiver receiver {
        importer, 0, QStringLiteral("Bench"), MacTransferReceiver::kMaximumUploadBytes, publisher};
    MacNavigationRequests requests;

    MainWindowModel::Services modelServices()
    {
        MainWindowModel::Services services;
        services.library = &library;
        services.player = &player;
        services.playlistLibrary = &playlists;
        services.appleMusic = &appleMusic;
        services.receiver = &receiver;
        services.navigationRequests = &requests;
        services.defaults = &defaults;
        services.output = &output;
        return services;
    }
};

} // namespace velmo::bench
