#pragma once

#include "platform/audio/offline_audio_output.h"
#include "platform/file_panel_presenter.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/online/online_fixture.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/scripted_credit_lookup.h"
#include "tests/support/scripted_file_panels.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/browse/context_menu_actions.h"
#include "velmo/detail/companion_services.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/online/lyrics_service.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/radio/sonic_service.h"

#include <qcoro/qcorotimer.h>

#include <QTest>

#include <chrono>
#include <memory>

namespace velmo::test {

// Lyrics answered by the test, each lookup when the test releases it.
class HeldLyricsService : public LyricsService {
public:
    using LyricsService::LyricsService;

    struct Call {
        bool online = false;
        std::optional<std::optional<Lyrics>> answer;
    };

    QCoro::Task<std::optional<Lyrics>> lyrics(Track track, bool online) override
    {
        Q_UNUSED(track);
        auto call = std::make_shared<Call>();
        call->online = online;
        calls.append(call);
        while (!call->answer)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        std::optional<Lyrics> answer = *call->answer;
        co_return answer;
    }

    QList<std::shared_ptr<Call>> calls;
};

// The services of the companions over a fresh home: a real library and
// shared model, the real player on an offline output, the lyrics service
// against a loopback fake of LRCLIB, the sonic stand-in and a scripted credit
// lookup. Make it after the temporary home.
struct CompanionWorld {
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    ManualPlayerClock clock;
    NetworkSession session {online, clock};
    FakeHttpServer server;
    OnlineEndpoints endpoints = endpointsAt(server.baseUrl());
    MacLibrary library {std::make_shared<MacLibraryStore>(AppPathsLibraryFolder())};
    MusicLibrary music {library, defaults};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output;
    DesktopPlayer player {std::make_unique<AudioEngine>(output), persistence, preferences};
    HeldLyricsService heldLyrics {session, endpoints};
    LyricsService realLyrics {session, endpoints};
    SonicService sonic;
    ScriptedCreditLookup ai {music};
    ContextMenuActions windows;

    static QString AppPathsLibraryFolder() { return QDir::home().filePath(QStringLiteral("library")); }

    // With the real lyrics service unless `held`.
    CompanionServices services(bool held = false)
    {
        return {&library, &music, &player, &online, held ? &heldLyrics : &realLyrics, &sonic, &ai, &windows};
    }

    // The track loaded alone and paused at `seconds`, so that no tick moves
    // the elapsed time.
    void playPausedAt(const MacTrack &track, double seconds)
    {
        player.play(track, {track}, std::nullopt);
        EXPECT_TRUE(QTest::qWaitFor([this] { return player.duration() > 0 && player.isPlaying(); }, 10000));
        player.togglePlayPause();
        EXPECT_FALSE(player.isPlaying());
        player.seek(seconds);
        EXPECT_DOUBLE_EQ(player.elapsed(), seconds);
    }

    // Imports the files in order and answers the records in library order.
    QList<MacTrack> import(const QStringList &files)
    {
        bool finished = false;
        library.importFiles(files, false, [&finished] { finished = true; });
        EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 60000));
        return library.tracks();
    }
};

// A Gemini key held in memory.
class KeyedAIConfig : public AIConfig {
public:
    std::optional<QString> key = QStringLiteral("test-key");
    bool hasKey() const override { return key.has_value(); }
    // A copy: QCoro moves from what it is handed.
    QCoro::Task<std::optional<QString>> storedAPIKey() override { co_return std::optional<QString>(key); }
};

// The real credit lookup over the world's shared model, asking a loopback
// fake Gemini with a key in memory; Gemini is switched on.
struct GeminiCredits {
    explicit GeminiCredits(CompanionWorld &world)
        : transport(world.session, gemini.baseUrl()), ai(world.music, GeminiAccess {world.defaults, config, transport})
    {
        world.defaults.set(AIConfig::kGeminiEnabledKey, true);
    }

    FakeGemini gemini;
    DirectGeminiTransport transport;
    KeyedAIConfig config;
    AIService ai;
};

} // namespace velmo::test
