/*
 * Drives the settings window through its QML items and checks what the user sees along with what
 * reaches the defaults and the library. Each test first puts any stored state it needs into the
 * harness's defaults, then loads a window, then clicks, drags or types by item name. Changes that
 * may take time are polled with VELMO_TRY_VERIFY, the others are read at once. The card order
 * under kStoredOrderKey also serves to bring the card under test into view. The last test builds
 * its own view, to put an in-memory credential store behind the Gemini settings.
 */
#include "platform/keyring/credential_store.h"
#include "platform/user_defaults.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/settings_list.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/library/mac_library.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/settings/mac_settings_card_order_model.h"
#include "velmo/settings/mac_settings_view.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Here about stands right before appearance, so dragging appearance up by one place is enough to
// change the stored text.
const QString kReversed
    = QStringLiteral("related,about,appearance,safety,library,appleMusic,playback,intelligence,lastFM,online,addMusic");

class SettingsWindowTest : public test::TempHomeTest {
protected:
    void TearDown() override { delete harness.window(); }

    // Gives -1 for an item that is not found, which would pass a plain "less than" check; a test
    // that waits for an item to appear must also ask for a value above 0.
    double sceneY(const QString &name)
    {
        QQuickItem *item = harness.find(name);
        return item ? item->mapToScene(QPointF(0, 0)).y() : -1;
    }

    // A missing item gives an empty text, so a comparison with a non-empty text fails instead of
    // crashing.
    QString text(const QString &name)
    {
        QQuickItem *item = harness.find(name);
        return item ? item->property("text").toString() : QString();
    }

    void reveal(const QString &name) { test::revealSetting(harness, name); }

    // Looks for any QObject, not just a QQuickItem, and reads `visible` as a property. A missing
    // object counts as not shown, so `!shows(...)` holds whether a sheet was hidden or is gone
    // altogether.
    bool shows(const QString &name)
    {
        QObject *found = harness.findObjectIfAny(name);
        return found && found->property("visible").toBool();
    }

    test::ViewHarness harness;
};

TEST_F(SettingsWindowTest, TheStoredOrderOpensAndADragOverACardTakesItsPlace)
{
    // Set before the window loads, so that the window opens with this order.
    harness.defaults().set(MacSettingsCardOrderModel::kStoredOrderKey, kReversed);
    ASSERT_TRUE(harness.load(QStringLiteral("settings")));
    EXPECT_LT(sceneY(QStringLiteral("settings.card.about")), sceneY(QStringLiteral("settings.card.appearance")));
    // Opening with a stored order must leave it as it was; only the drag below may change it.
    EXPECT_EQ(harness.defaults().stringValue(MacSettingsCardOrderModel::kStoredOrderKey), kReversed);

    // The appearance card picked up by its title and moved up over the about card.
    QQuickItem *handle = harness.find(QStringLiteral("settingsCard.Appearance.handle"));
    QQuickItem *about = harness.find(QStringLiteral("settings.card.about"));
    ASSERT_TRUE(handle && about);
    // The drop point is the middle of the about card, mapped into the handle's coordinates because
    // the drag starts from a point in the handle.
    const QPointF into = handle->mapFromItem(about, QPointF(about->width() / 2, about->height() / 2));
    harness.drag(handle, QPointF(60, 8), into);
    // The dragged card takes the about card's place and about moves down by one:
    // "about,appearance" becomes "appearance,about", and the other nine keep their order. The
    // defaults are checked at once, the positions on screen only after a wait.
    EXPECT_EQ(harness.defaults().stringValue(MacSettingsCardOrderModel::kStoredOrderKey),
        QStringLiteral(
            "related,appearance,about,safety,library,appleMusic,playback,intelligence,lastFM,online,addMusic"));
    VELMO_TRY_VERIFY(
        sceneY(QStringLiteral("settings.card.appearance")) < sceneY(QStringLiteral("settings.card.about")), 2000);
    EXPECT_LT(sceneY(QStringLiteral("settings.card.appearance")), sceneY(QStringLiteral("settings.card.about")));
}

TEST_F(SettingsWindowTest, OpeningWritesNothingAndControlsActOnTheServices)
{
    // Tall enough for the playback card under the online and intelligence cards.
    ASSERT_TRUE(harness.load(QStringLiteral("settings"), {920, 1600}));
    // Sliders and switches write only when the user moves them.
    EXPECT_FALSE(harness.defaults().contains(MacPlaybackPreferencesStore::kPreferencesKey));
    // Without a drag there is no stored order, even though the cards are laid out in one.
    EXPECT_FALSE(harness.defaults().contains(MacSettingsCardOrderModel::kStoredOrderKey));
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(QLatin1Char(' ')).toStdString();

    // The header's subtitle has room for all of it.
    EXPECT_FALSE(harness.find(QStringLiteral("pageHeader.subtitle"))->property("truncated").toBool());
    EXPECT_EQ(text(QStringLiteral("playback.outputSubtitle")), QStringLiteral("Offline Output · 44.1 kHz"));
    // The tone row rests while the equalizer is off; choosing a preset below switches the
    // equalizer on and so wakes the row.
    EXPECT_FALSE(harness.find(QStringLiteral("playback.toneRow"))->isEnabled());
    // The add-music card comes first.
    reveal(QStringLiteral("playback.preset.Bass Boost"));
    harness.click(QStringLiteral("playback.preset.Bass Boost"));
    EXPECT_TRUE(harness.find(QStringLiteral("playback.equalizerEnabled"))->property("checked").toBool());
    EXPECT_TRUE(harness.find(QStringLiteral("playback.toneRow"))->isEnabled());
    EXPECT_EQ(text(QStringLiteral("playback.bassText")), QStringLiteral("+6 dB"));
    // A second store over the same defaults reads the gains back, which shows that the click saved
    // them and did not just change the controls.
    EXPECT_EQ(MacPlaybackPreferencesStore(harness.defaults()).load().equalizerGains,
        (QList<float> {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}));

    reveal(QStringLiteral("playback.crossfade"));
    // isVisible() is also false when a parent is hidden, so the true result after the click means
    // that the row and everything around it are visible.
    EXPECT_FALSE(harness.find(QStringLiteral("playback.fadeLengthRow"))->isVisible());
    harness.click(QStringLiteral("playback.crossfade"));
    EXPECT_TRUE(harness.find(QStringLiteral("playback.fadeLengthRow"))->isVisible());

    // The cancel button follows the timer: hidden before one is set, visible while it runs.
    // Cancelling takes the status line away again.
    reveal(QStringLiteral("playback.sleep15"));
    EXPECT_FALSE(harness.find(QStringLiteral("playback.sleepCancel"))->isVisible());
    harness.click(QStringLiteral("playback.sleep15"));
    EXPECT_EQ(text(QStringLiteral("playback.sleepStatus")), QStringLiteral("Playback pauses in 15:00."));
    EXPECT_TRUE(harness.find(QStringLiteral("playback.sleepCancel"))->isVisible());
    harness.click(QStringLiteral("playback.sleepCancel"));
    EXPECT_FALSE(harness.find(QStringLiteral("playback.sleepStatus"))->isVisible());
}

TEST_F(SettingsWindowTest, EscapeClosesTheAboutSheetAloneThenSettings)
{
    // The about card first, so that it is in view.
    harness.defaults().set(MacSettingsCardOrderModel::kStoredOrderKey,
        QStringLiteral(
            "about,addMusic,online,lastFM,intelligence,playback,appleMusic,library,safety,appearance,related"));
    ASSERT_TRUE(harness.load(QStringLiteral("main-settings")));
    // This page holds the settings as an overlay on the main window, and its `shown` property
    // tells whether they are open, apart from any sheet in front of them.
    QQuickItem *overlay = harness.find(QStringLiteral("settingsOverlay"));
    // The stored order moves the card to the top with an animation.
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("about.open")) && sceneY(QStringLiteral("about.open")) > 0
            && sceneY(QStringLiteral("about.open")) < 600,
        2000);
    // Only the start is compared, as the rest depends on the build.
    EXPECT_TRUE(text(QStringLiteral("about.versionLine")).startsWith(QStringLiteral("Version ")));

    harness.click(QStringLiteral("about.open"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("settings.aboutSheet")), 2000);
    harness.click(QStringLiteral("notice.Velmo"));
    EXPECT_TRUE(shows(QStringLiteral("notice.Velmo.text")));

    // The sheet must take this Escape for itself. If the key also reached the overlay, `shown`
    // would be false below.
    harness.press(Qt::Key_Escape);
    VELMO_TRY_VERIFY(!shows(QStringLiteral("settings.aboutSheet")), 2000);
    EXPECT_TRUE(overlay->property("shown").toBool());

    // Opened again, its rows start closed.
    harness.click(QStringLiteral("about.open"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("settings.aboutSheet")), 2000);
    EXPECT_FALSE(shows(QStringLiteral("notice.Velmo.text")));
    // Return closes the sheet as Escape does.
    harness.press(Qt::Key_Return);
    VELMO_TRY_VERIFY(!shows(QStringLiteral("settings.aboutSheet")), 2000);

    // With no sheet left in front, the same key now closes the settings.
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(overlay->property("shown").toBool());
}

// The add-music rows over the main window: "Choose Files" opens the main
// window's chooser in front of the settings, "Watch a Folder" the sheet,
// which Escape closes alone; rows 2 and 5 rest while the library imports.
TEST_F(SettingsWindowTest, AddMusicRowsOpenTheirPanelsAndSheetsInFront)
{
    // Puts the add-music card at the top, so that its rows can be clicked without scrolling.
    harness.defaults().set(MacSettingsCardOrderModel::kStoredOrderKey,
        QStringLiteral(
            "addMusic,about,online,lastFM,intelligence,playback,appleMusic,library,safety,appearance,related"));
    ASSERT_TRUE(harness.load(QStringLiteral("main-settings")));
    QQuickItem *overlay = harness.find(QStringLiteral("settingsOverlay"));
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("addMusic.files")), 2000);

    harness.click(QStringLiteral("addMusic.files"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("panels.chooser")), 2000);
    EXPECT_EQ(text(QStringLiteral("panels.chooser.title")), QStringLiteral("Import music into Velmo"));
    harness.click(QStringLiteral("panels.chooser.cancel"));
    VELMO_TRY_VERIFY(!shows(QStringLiteral("panels.chooser")), 2000);
    // Cancelling the chooser must leave the settings open behind it.
    EXPECT_TRUE(overlay->property("shown").toBool());

    harness.click(QStringLiteral("addMusic.watch"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("watchedFoldersSheet")), 2000);
    EXPECT_TRUE(shows(QStringLiteral("watched.empty")));
    // With no folder watched there is nothing to scan, so the button rests.
    EXPECT_FALSE(harness.find(QStringLiteral("watched.scan"))->isEnabled());
    harness.press(Qt::Key_Escape);
    VELMO_TRY_VERIFY(!shows(QStringLiteral("watchedFoldersSheet")), 2000);
    EXPECT_TRUE(overlay->property("shown").toBool());

    // The import state is set by hand and no music is read, so each state lasts until the test
    // changes it. With no progress to reckon from, the remaining time reads as still being
    // calculated.
    harness.library().setIsImporting(true);
    harness.library().setStatus(QStringLiteral("Reading music…"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("addMusic.progress")), 2000);
    EXPECT_EQ(text(QStringLiteral("addMusic.remaining")), QStringLiteral("Calculating time remaining…"));
    EXPECT_FALSE(harness.find(QStringLiteral("addMusic.files"))->isEnabled());
    EXPECT_FALSE(harness.find(QStringLiteral("addMusic.audioCD"))->isEnabled());
    // The NAS row stays usable during an import, unlike the files and audio CD rows.
    EXPECT_TRUE(harness.find(QStringLiteral("addMusic.nas"))->isEnabled());
    // With the import over and a status text left, the card goes from progress to its finished
    // line, and the files row wakes again.
    harness.library().setIsImporting(false);
    harness.library().setStatus(QStringLiteral("3 added"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("addMusic.finished")), 2000);
    EXPECT_TRUE(harness.find(QStringLiteral("addMusic.files"))->isEnabled());
}

TEST_F(SettingsWindowTest, TheGeminiBlockSavesAKeyAndTheSwitchMakesGeminiReady)
{
    QObject owner;
    auto *fixture = new test::SettingsFixture(harness.defaults(), harness.theme(), &owner, &harness.library());
    // Replaces the fixture's configuration before services() is called for the view. The in-memory
    // store keeps the test's key out of the system's keyring.
    fixture->aiConfig
        = std::make_unique<KeyringAIConfig>(std::make_shared<InMemoryCredentialStore>(), harness.defaults());
    auto *view = new MacSettingsView(fixture->services(harness.library()), &owner);
    ASSERT_TRUE(harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Settings/SettingsWindow.qml")),
        {{QStringLiteral("model"), QVariant::fromValue(view)}}, false, {920, 760}));

    reveal(QStringLiteral("directGemini.key"));
    EXPECT_EQ(
        text(QStringLiteral("directGemini.status")), QStringLiteral("Enable Google Gemini to use AI in this edition."));
    harness.click(QStringLiteral("directGemini.key"));
    harness.type(QStringLiteral("k-123"));
    harness.click(QStringLiteral("directGemini.save"));
    // Saving may finish later, so the model's message is awaited for up to 5 seconds. The status
    // line then still asks to enable Gemini: a saved key alone does not make it ready.
    VELMO_TRY_VERIFY(view->gemini()->keyMessage() == DirectGeminiSettingsModel::kSavedMessage, 5000);
    EXPECT_EQ(
        text(QStringLiteral("directGemini.status")), QStringLiteral("Enable Google Gemini to use AI in this edition."));

    reveal(QStringLiteral("directGemini.enabled"));
    // Key and switch together make Gemini ready, so the order of save first, switch second matters
    // to the texts expected here.
    harness.click(QStringLiteral("directGemini.enabled"));
    EXPECT_EQ(text(QStringLiteral("directGemini.status")),
        QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply."));
    // TearDown runs after this body's locals are destroyed. The window has `view` as its model, so
    // it is deleted here, while `owner` still exists.
    delete harness.window();
}

} // namespace
