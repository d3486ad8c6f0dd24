// A radio station's cover controls on the private Xvfb over the real store
// in a temporary home: the remove button follows the store, and the cover
// button's alert says why Gemini cannot make a cover.
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_images.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/artworkmotion/station_cover_store.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The sample scene is loaded from the Qt resources. Its controls stand for the key decade:1960,
// the one saved under below.
const QUrl kSample(QStringLiteral("qrc:/velmo/tests/artworkmotion/StationCoverSample.qml"));

// Wires the real objects together in the order they are declared: the harness's defaults feed the
// online switch, that and the clock feed the session, and the session with the fake server's
// address feeds the transport. Generator and covers build on these, so the order has to stay.
class StationCoverControlsViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    OnlineFeatures online {harness.defaults()};
    test::ManualPlayerClock clock;
    NetworkSession session {online, clock};
    test::FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    // No key stored.
    AIConfig config;
    CoverImageGenerator generator {{harness.defaults(), config, transport}};
    StationCoverStore store {StationCoverStore::defaultPath()};
    GeneratedCovers covers {store, generator, clock};

    // TearDown runs before the fixture's members are destroyed, so the window and its items go
    // while the store, covers and clock they work with still exist.
    void TearDown() override { delete harness.window(); }
};

} // namespace

TEST_F(StationCoverControlsViewTest, TheRemoveButtonFollowsTheStoreAndTheCoverButtonSaysWhatIsMissing)
{
    harness.defaults().set(AIConfig::kGeminiEnabledKey, true);
    // Has to come before the scene is loaded, so that the controls find the covers when they are
    // created.
    GeneratedCovers::provide(harness.engine(), covers);
    ASSERT_TRUE(harness.loadUrl(kSample, {}, false, {720, 420}));
    // The button exists from the start and is only hidden, so this pointer serves for the whole
    // test.
    QQuickItem *remove = harness.find(QStringLiteral("stationCoverControls.remove"));
    QQuickItem *generate = harness.find(QStringLiteral("artwork.generate"));
    EXPECT_FALSE(remove->isVisible());
    EXPECT_EQ(generate->property("text").toString(), "Create AI Artwork");

    // A cover saved elsewhere shows its remove button at once.
    ASSERT_TRUE(store.save(test::solidImage({64, 64}, Qt::red, "JPEG"), QStringLiteral("decade:1960")));
    VELMO_TRY_VERIFY(remove->isVisible(), 3000);
    EXPECT_EQ(remove->property("help").toString(), "Remove artwork for 1960s Radio");
    // The click has to empty the store as well as hide the button, and both are checked.
    harness.click(remove);
    VELMO_TRY_VERIFY(!remove->isVisible(), 3000);
    EXPECT_TRUE(store.covers().isEmpty());

    // The alert is made when it shows.
    EXPECT_FALSE(harness.findObjectIfAny(QStringLiteral("artwork.generate.alert")));
    harness.click(generate);
    QObject *alert = nullptr;
    // The condition is evaluated again on each try, so the lookup is repeated until the alert
    // exists. The null test comes first and guards the property read.
    VELMO_TRY_VERIFY((alert = harness.findObjectIfAny(QStringLiteral("artwork.generate.alert")))
            && alert->property("visible").toBool(),
        3000);
    EXPECT_EQ(alert->property("title").toString(), "AI Artwork");
    QQuickItem *message = harness.find(QStringLiteral("artwork.generate.alert.message"));
    EXPECT_EQ(message->property("text").toString(),
        "Add your Google AI Studio API key to use Gemini. Your current artwork is unchanged.");
    // The missing key is noticed before anything goes out.
    EXPECT_TRUE(gemini.requests().isEmpty());
}
