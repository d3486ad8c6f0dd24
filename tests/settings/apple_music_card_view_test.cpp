// The Apple Music card in the settings window: the history switch follows
// whether an account stands behind the player; the stream row's text.
#include "platform/user_defaults.h"
#include "tests/support/fake_apple_music_service.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/musicservice/apple_music_catalogue_service.h"
#include "velmo/online/online_endpoints.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

// Runs the same window twice, over the catalogue service without an account and over a fake player
// with one, and expects only the second to leave the history switch usable.
TEST(AppleMusicCardViewTest, TheHistorySwitchNeedsAnAccount)
{
    for (const bool catalogue : {true, false}) {
        SCOPED_TRACE(catalogue ? "catalogue" : "fake with an account");
        test::ScopedTempHome home;
        test::ViewHarness harness;
        // Declared after the harness, so the view it owns is destroyed while the harness's store
        // and theme still exist.
        QObject owner;
        auto *fixture = new test::SettingsFixture(harness.defaults(), harness.theme(), &owner, &harness.library());
        const OnlineEndpoints endpoints = OnlineEndpoints::ofBuild();
        // The player has to be swapped before services() is called for the view below.
        if (catalogue) {
            fixture->appleMusic = std::make_unique<MacAppleMusicPlayer>(
                std::make_unique<AppleMusic::CatalogueService>(
                    fixture->network, endpoints, std::make_unique<test::ManualAppleMusicPlayer>()),
                MacAppleMusicPlayer::Options {.defaults = &harness.defaults(), .clock = fixture->clock});
        } else {
            fixture->appleMusic = std::make_unique<test::FakeAppleMusicPlayer>(harness.defaults(), true);
        }
        auto *view = new MacSettingsView(fixture->services(), &owner);
        ASSERT_TRUE(harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Settings/SettingsWindow.qml")),
            {{QStringLiteral("model"), QVariant::fromValue(view)}}, false, {920, 1000}));
        // The list makes the cards it shows: scroll down to the card.
        QQuickItem *list = harness.find(QStringLiteral("settings.cards"));
        QQuickItem *history = nullptr;
        // At most 20 steps of 400, so 8000 in all, with a short wait after each for the list to
        // create the cards that came into reach.
        for (int step = 0; step < 20 && !history; ++step) {
            history = harness.findIfAny(QStringLiteral("appleMusic.history"));
            if (!history) {
                list->setProperty("contentY", list->property("contentY").toDouble() + 400);
                QTest::qWait(30);
            }
        }
        ASSERT_NE(history, nullptr);
        // Without an account the switch is disabled but still shows as checked: availability and
        // the setting are separate.
        EXPECT_EQ(history->isEnabled(), !catalogue);
        EXPECT_TRUE(history->property("checked").toBool());
        EXPECT_EQ(harness.find(QStringLiteral("appleMusic.variant"))->property("text").toString(),
            QStringLiteral("No active stream"));
        // The window shows the view, so it goes first, before owner deletes the view at the end of
        // the round.
        delete harness.window();
    }
}
