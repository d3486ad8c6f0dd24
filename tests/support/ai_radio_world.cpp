/*
 * Builds one connected set of AI radio services for a test and hands out references into it.
 * Services constructs its members in declaration order, from the library model and settings
 * through the session, fake Gemini and transport to the player, the coordinator and finally the
 * screen's model. A station request goes from the coordinator through a callback to the loader,
 * which works over the library model and the AI service. The caller's library and settings are
 * kept by reference, so they have to outlive the world.
 */
#include "tests/support/ai_radio_world.h"

#include "platform/audio/offline_audio_output.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/settings_fixture.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/artworkmotion/station_cover_store.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/navigation/mac_navigation_requests.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/desktop_radio_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/radio/mac_radio_coordinator.h"
#include "velmo/radio/mac_radio_session_persistence.h"
#include "velmo/radio/mac_radio_station_loader.h"

#include <QDir>

namespace velmo::test {

// Members are initialised in the order they are declared below, whatever the order of the
// constructor's list, and destroyed in reverse. A member that takes another one must stay declared
// after it: the transport asks gemini for its base address, the player's engine is built on
// output, and view needs nearly all the others.
struct AIRadioWorld::Services {
    // The model folder and the covers file sit under the home folder, so two worlds made under one
    // home share the same paths. The coordinator gets the library's tracks through a callback, so
    // it sees the tracks as they are when it asks, not as they were at construction.
    Services(MacLibrary &library, UserDefaults &defaults, MacArtworkImageCache &artworkCache,
        MacNavigationRequests *mainWindowRequests)
        : defaults(defaults),
          model(library, defaults, QDir::homePath() + QStringLiteral("/ai-radio-model")),
          online(defaults),
          session(online, clock),
          transport(session, gemini.baseUrl()),
          ai(model, GeminiAccess {defaults, config, transport}),
          loader(model, ai),
          persistence(defaults),
          preferences(defaults),
          player(std::make_unique<AudioEngine>(output), persistence, preferences),
          radioPlayer(player),
          radio(
              radioPlayer, [&library] { return library.tracks(); },
              std::make_unique<MacRadioSessionPersistence>(defaults),
              [this](
                  MacRadioSource source, QSet<QString> ids, QSet<QString> keys, int count, CancellationToken cancel) {
                  // The callback captures `this`, so Services must stay at one address; the world
                  // keeps it behind a unique_ptr. The arguments came in by value and are moved on
                  // to avoid copying the sets.
                  return loader.loadStation(
                      std::move(source), std::move(ids), std::move(keys), count, std::move(cancel));
              }),
          covers(QDir::homePath() + QStringLiteral("/station-covers.json")),
          generator(GeminiAccess {defaults, config, transport}),
          generatedCovers(covers, generator, clock),
          gate(defaults, config, mainWindowRequests ? *mainWindowRequests : navigation),
          view({radio, player, ai, model, library, covers, artworkCache, gate})
    { }

    UserDefaults &defaults;
    MusicLibrary model;
    FakeAIConfig config;
    OnlineFeatures online;
    // The session and the generated covers are given this clock; the player is built without it.
    ManualPlayerClock clock;
    NetworkSession session;
    FakeGemini gemini;
    DirectGeminiTransport transport;
    AIService ai;
    MacRadioStationLoader loader;
    MacPlaybackPersistence persistence;
    MacPlaybackPreferencesStore preferences;
    OfflineAudioOutput output;
    DesktopPlayer player;
    DesktopRadioPlayer radioPlayer;
    MacRadioCoordinator radio;
    StationCoverStore covers;
    CoverImageGenerator generator;
    GeneratedCovers generatedCovers;
    MacNavigationRequests navigation;
    MacAIGateModel gate;
    MacAIRadioViewModel view;
};

AIRadioWorld::AIRadioWorld(MacLibrary &library, UserDefaults &defaults, MacArtworkImageCache &artworkCache,
    MacNavigationRequests *navigation, QObject *parent)
    : QObject(parent), m_services(std::make_unique<Services>(library, defaults, artworkCache, navigation))
{ }

// Defined here because deleting Services through the unique_ptr needs the complete type, which the
// header only declares.
AIRadioWorld::~AIRadioWorld() = default;

// Writes to the same settings and config that both GeminiAccess values were built from, so the AI
// service and the cover generator are switched together.
void AIRadioWorld::useGemini()
{
    m_services->defaults.set(OnlineFeatures::kEnabledKey, true);
    m_services->defaults.set(AIConfig::kGeminiEnabledKey, true);
    m_services->config.setStoredKey(QStringLiteral("test-key"));
}

void AIRadioWorld::provide(QQmlEngine &engine)
{
    GeneratedCovers::provide(engine, m_services->generatedCovers);
}

MusicLibrary &AIRadioWorld::intelligenceLibrary()
{
    return m_services->model;
}
FakeAIConfig &AIRadioWorld::config()
{
    return m_services->config;
}
FakeGemini &AIRadioWorld::gemini()
{
    return m_services->gemini;
}
OnlineFeatures &AIRadioWorld::online()
{
    return m_services->online;
}
AIService &AIRadioWorld::ai()
{
    return m_services->ai;
}
DesktopPlayer &AIRadioWorld::player()
{
    return m_services->player;
}
MacRadioCoordinator &AIRadioWorld::radio()
{
    return m_services->radio;
}
StationCoverStore &AIRadioWorld::covers()
{
    return m_services->covers;
}
// Returns the world's own requests even when the constructor was given others. The gate is then
// built on those others, so its posts have to be looked for there.
MacNavigationRequests &AIRadioWorld::navigation()
{
    return m_services->navigation;
}
MacAIGateModel &AIRadioWorld::gate()
{
    return m_services->gate;
}
MacAIRadioViewModel &AIRadioWorld::view()
{
    return m_services->view;
}
CoverImageGenerator &AIRadioWorld::coverGenerator()
{
    return m_services->generator;
}
PlayerClock &AIRadioWorld::clock()
{
    return m_services->clock;
}

} // namespace velmo::test
