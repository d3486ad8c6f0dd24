/*
 * Serves a player over HTTP on the loopback address for the tests derived from this fixture. The
 * constructor builds the player, makeRemote() builds a server over it without starting it, and the
 * test calls start() itself. The request helpers take the port and the pairing code from the
 * current server, so they need makeRemote() to have run.
 */
#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/bookmark.h"
#include "platform/user_defaults.h"
#include "tests/phonelink/recording_service_publisher.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/http_clients.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QList>

#include <gtest/gtest.h>

#include <memory>

namespace velmo::test {

// The real player on the real engine over the offline output, with its stores
// in a fresh home, and a remote-control server over it on a free port whose
// pairing clock moves by hand.
class RemoteControlTest : public TempHomeTest {
protected:
    RemoteControlTest()
    {
        auto audio = std::make_unique<AudioEngine>(output);
        player = std::make_unique<DesktopPlayer>(std::move(audio), persistence, preferences,
            DesktopPlayer::defaultShuffle(), std::make_shared<ManualPlayerClock>());
        player->refreshOutputSettings();
    }

    MacRemoteControlServer &makeRemote(DnsServicePublisher &through, quint16 port = 0)
    {
        MacRemoteControlServer::Options options;
        options.port = port;
        // Reads the member at each call, so a test moves the server's time by changing now,
        // without building another server.
        options.clock = [this] { return now; };
        // The new server is built before the assignment destroys an earlier one; references
        // returned by earlier calls dangle from then on.
        remote = std::make_unique<MacRemoteControlServer>(*player, QStringLiteral("Velmo Test"), through, options);
        return *remote;
    }
    MacRemoteControlServer &makeRemote(quint16 port = 0) { return makeRemote(publisher, port); }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(remote->port()).arg(path);
    }
    // Falls back to an empty code when the server has none, so a request can still be formed.
    QByteArray code() const { return remote->pairingCode().value_or(QString()).toUtf8(); }

    // A request from `from` with the right code or `presented` in its header.
    RawResponse stateFrom(const char *from, const std::optional<QByteArray> &presented = std::nullopt)
    {
        // An empty byte array is sent as an empty code; only nullopt stands for the right one.
        return rawRequest(QHostAddress(QString::fromLatin1(from)), remote->port(), "GET", "/v1/remote/state",
            {{"X-Velmo-Remote-Code", presented.value_or(code())}});
    }
    // The body goes out as given, so malformed JSON can be posted too.
    RawResponse command(const QByteArray &body, const std::optional<QByteArray> &presented = std::nullopt)
    {
        return rawRequest(QHostAddress::LocalHost, remote->port(), "POST", "/v1/remote/command",
            {{"X-Velmo-Remote-Code", presented.value_or(code())}}, body);
    }

    // Plays a three-second sine and lets the engine take it.
    void playSine()
    {
        // 3 * 44100 asks for 132300 samples, three seconds that must agree with durationSeconds
        // below.
        const QString path = makeMedia(QStringLiteral("remote-sine-3s.wav"), sineInput(3 * 44100));
        MacTrack track;
        track.libraryID = QStringLiteral("sine");
        track.descriptor.title = QStringLiteral("Sine");
        track.descriptor.artist = QStringLiteral("Test Tones");
        track.descriptor.album = QStringLiteral("Calibration");
        track.descriptor.durationSeconds = 3;
        track.bookmark = Bookmark::create(path).value();
        player->play(track, {track}, std::nullopt);
        // No event loop runs inside a test body, so events play() leaves queued for this thread
        // are delivered here.
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
        // A failed ASSERT leaves just this helper; the calling test carries on unless it checks
        // for the failure.
        ASSERT_TRUE(player->isPlaying());
    }

    // Members are destroyed in reverse order: the server goes first, then the player, then the
    // stores and the output they were built on. Keep the player and server declared last.
    OfflineAudioOutput output;
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    RecordingServicePublisher publisher;
    std::chrono::steady_clock::time_point now {std::chrono::hours(1)};
    std::unique_ptr<DesktopPlayer> player;
    std::unique_ptr<MacRemoteControlServer> remote;
};

} // namespace velmo::test
