/*
 * Builds catalogue entries that show the AI radio screen ready, with a station, and gated. Each
 * entry's function creates its own AIRadioWorld, connects the engine, selects Gemini and then
 * hands the world's view model to QML. The playing entry also waits for its station to be built
 * before it returns.
 */
#include "tests/support/ai_radio_views.h"

#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/ai_radio_world.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/radio/mac_radio_coordinator.h"

#include <QTest>

namespace velmo::test {

namespace {

const QUrl kRadioView(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacAIRadioView.qml"));
const QSize kSize(1180, 1000);

// The map holds a bare pointer to a model that belongs to the world, so the world must outlive the
// view.
QVariantMap viewOf(AIRadioWorld &world)
{
    return {{QStringLiteral("model"), QVariant::fromValue(&world.view())}};
}

} // namespace

ViewEntry aiRadio(const char *name)
{
    return {QString::fromLatin1(name), kRadioView, false, kSize, [](ViewServices &services, QObject &owner) {
                auto *world
                    = new AIRadioWorld(services.library, services.defaults, services.artworkCache, nullptr, &owner);
                world->provide(services.engine);
                world->useGemini();
                return viewOf(*world);
            }};
}

ViewEntry aiRadioPlaying(const char *name)
{
    return {QString::fromLatin1(name), kRadioView, false, kSize, [](ViewServices &services, QObject &owner) {
                auto *world
                    = new AIRadioWorld(services.library, services.defaults, services.artworkCache, nullptr, &owner);
                world->provide(services.engine);
                world->useGemini();
                // The 2010s: the fixture's 2016 and 2019 albums.
                world->view().startDecade(5);
                // The station is built asynchronously, so the event loop runs until the
                // coordinator is idle again, for 30 seconds at most. After a timeout the view is
                // still returned, in whatever state it has reached.
                const bool built = QTest::qWaitFor(
                    [world] { return world->radio().activity() == MacRadioCoordinator::Activity::idle; }, 30000);
                // The call is a toggle, so it is made only while playing; otherwise it would start
                // playback. Pausing keeps the position from moving while the view is shown.
                if (built && world->player().isPlaying())
                    world->player().togglePlayPause();
                return viewOf(*world);
            }};
}

ViewEntry aiRadioGate(const char *name)
{
    return {QString::fromLatin1(name), kRadioView, false, kSize, [](ViewServices &services, QObject &owner) {
                auto *world
                    = new AIRadioWorld(services.library, services.defaults, services.artworkCache, nullptr, &owner);
                world->provide(services.engine);
                world->useGemini();
                // Gemini stays selected, so the switch for online features alone decides that the
                // gate appears.
                world->online().setEnabled(false);
                return viewOf(*world);
            }};
}

} // namespace velmo::test
