/*
 * Checks the model behind the settings window against what it leaves in the defaults store, the
 * application's icon and the remote control server. The tests open a MacSettingsView over the
 * fixture's services, drive it through its setters and read the results back from the view or from
 * the objects it shares. Store, theme and fixture are built anew for each test over a file in a
 * temporary home, while the window icon belongs to the whole process. Several tests close a view
 * or replace a service, and a service has to be replaced before the view that uses it is opened.
 */
#include "platform/user_defaults.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/themed_app_icon.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/settings/mac_settings_view.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Icons are compared by their pixels; one size and one format make two renderings comparable.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
}

class SettingsViewTest : public test::TempHomeTest {
protected:
    // The window icon outlives a test, so each one begins by putting the standard icon back.
    SettingsViewTest() { QGuiApplication::setWindowIcon(standardAppIcon()); }

    // The order of these members matters: the theme is built on the defaults, and the fixture on
    // both. They are destroyed in reverse, so neither loses what it was built on.
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacTheme theme {defaults};
    test::SettingsFixture fixture {defaults, theme};
};

TEST_F(SettingsViewTest, AFreshHomeShowsTheDefaults)
{
    MacSettingsView view(fixture.services());
    EXPECT_EQ(view.appearance()->appearanceIndex(), 0);
    EXPECT_EQ(view.appearance()->appearanceLabels(), (QStringList {"Studio", "Light", "Dark"}));
    AccentSwatchModel *accents = view.appearance()->accents();
    // The count is asserted first because the loop and the label check below index these rows.
    ASSERT_EQ(accents->rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(accents->index(row).data(AccentSwatchModel::CheckedRole).toBool(), row == 0);
    EXPECT_EQ(accents->index(0).data(AccentSwatchModel::LabelRole).toString(), QStringLiteral("Peregrine"));
    EXPECT_FALSE(view.appIconMatchesTheme());
    EXPECT_TRUE(view.eqVisualizer());
    EXPECT_TRUE(view.artistNotesEnabled());
    EXPECT_TRUE(view.automaticArtworkLookup());
    EXPECT_FALSE(view.appleMusicAnalyticsEnabled());
    EXPECT_EQ(view.startupDestination(), QStringLiteral("Shelf"));
    EXPECT_EQ(view.startDestinations(),
        (QStringList {"Shelf", "Hub", "Albums", "Artists", "Songs", "Playlists", "Favorites"}));
    EXPECT_FALSE(view.remoteControlEnabled());
    EXPECT_FALSE(view.showsPairingRow());
    EXPECT_FALSE(view.showingAbout());
    EXPECT_TRUE(view.libraryToolsMessage().isEmpty());
    // Opening writes nothing.
    EXPECT_TRUE(defaults.keys().isEmpty()) << defaults.keys().join(QLatin1Char(' ')).toStdString();
}

TEST_F(SettingsViewTest, ChoicesAreStoredAndTheCheckmarkMoves)
{
    MacSettingsView view(fixture.services());
    AccentSwatchModel *accents = view.appearance()->accents();
    // The spy has to exist before the choice is made, or it would miss the signal.
    QSignalSpy changed(accents, &QAbstractItemModel::dataChanged);
    view.appearance()->chooseAccent(3);
    // The accent is stored by name, not by row, so the stored choice does not depend on the order
    // of the swatches.
    EXPECT_EQ(defaults.stringValue(MacTheme::kAccentKey), QStringLiteral("coral"));
    EXPECT_TRUE(accents->index(3).data(AccentSwatchModel::CheckedRole).toBool());
    EXPECT_FALSE(accents->index(0).data(AccentSwatchModel::CheckedRole).toBool());
    // Unchecking row 0 and checking row 3 are announced together in one signal.
    EXPECT_EQ(changed.count(), 1);

    view.appearance()->setAppearanceIndex(1);
    // Index 1 is the label "Light" in the list; the store gets the lower-case name.
    EXPECT_EQ(defaults.stringValue(MacTheme::kAppearanceKey), QStringLiteral("light"));
    view.setStartupDestination(QStringLiteral("Favorites"));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("mac.app.startDestination")), QStringLiteral("Favorites"));
    view.setEqVisualizer(false);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("nowplaying.eqVisualizer")), false);
}

TEST_F(SettingsViewTest, TheIconFollowsTheSwitchWhileOpenAndRestoreTakesItBack)
{
    const QImage standard = iconImage(standardAppIcon());
    // The accent is set before the view opens, so the switch has a themed icon to apply that
    // differs from the standard one.
    theme.setAccentChoice(MacAccent::jade);
    {
        MacSettingsView view(fixture.services());
        view.setAppIconMatchesTheme(true);
        EXPECT_NE(iconImage(QGuiApplication::windowIcon()), standard);
        EXPECT_EQ(iconImage(QGuiApplication::windowIcon()), iconImage(themedAppIcon(MacAccent::jade, true)));

        // Restoring also turns the stored switch off; the icon alone would leave the setting and
        // what is shown in disagreement.
        view.appearance()->restoreStandardIcon();
        EXPECT_EQ(defaults.boolValue(kAppIconMatchesThemeKey), false);
        EXPECT_FALSE(view.appIconMatchesTheme());
        EXPECT_EQ(iconImage(QGuiApplication::windowIcon()), standard);
    }
    // Closed: a change made elsewhere is the owner's to apply.
    defaults.set(kAppIconMatchesThemeKey, true);
    EXPECT_EQ(iconImage(QGuiApplication::windowIcon()), standard);
}

TEST_F(SettingsViewTest, TheRemoteSwitchStartsAndStopsTheServerWithANewCodeEachTime)
{
    MacSettingsView view(fixture.services());
    // The anchors demand exactly six digits, and leading zeros count: 004217 would pass.
    const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));

    view.setRemoteControlEnabled(true);
    EXPECT_TRUE(fixture.remote->isEnabled());
    // Asserted, since the code read next is only meaningful while the pairing row is shown.
    ASSERT_TRUE(view.showsPairingRow());
    const QString first = view.pairingCode();
    EXPECT_TRUE(sixDigits.match(first).hasMatch()) << first.toStdString();

    view.setRemoteControlEnabled(false);
    EXPECT_FALSE(fixture.remote->isEnabled());
    EXPECT_FALSE(view.showsPairingRow());

    // A code of a million: two draws agree once in a million runs.
    view.setRemoteControlEnabled(true);
    ASSERT_TRUE(view.showsPairingRow());
    EXPECT_TRUE(sixDigits.match(view.pairingCode()).hasMatch());
    EXPECT_NE(view.pairingCode(), first);
    EXPECT_EQ(defaults.boolValue(QStringLiteral("mac.remoteControl.enabled")), true);
}

TEST_F(SettingsViewTest, AServerThatCannotListenShowsItsErrorWithTheSwitchOn)
{
    // Listening without naming a port takes a free one. Holding it open is what makes the remote
    // control server fail on the same port.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any));
    // The fixture's own server goes first, and its replacement is in place before services() hands
    // it to the view.
    fixture.remote.reset();
    MacRemoteControlServer::Options options;
    options.port = taken.serverPort();
    fixture.remote = std::make_unique<MacRemoteControlServer>(
        *fixture.player, QStringLiteral("Test Computer"), fixture.publisher, options);
    MacSettingsView view(fixture.services());

    view.setRemoteControlEnabled(true);
    // The failure is not reported within the setter's call, so the test waits up to five seconds
    // for the text.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.remoteServerError().isEmpty(); }, 5000));
    // The switch shows what the user chose and isEnabled() whether the server runs; after a
    // failure the two differ.
    EXPECT_TRUE(view.remoteControlEnabled());
    EXPECT_FALSE(view.showsPairingRow());
    EXPECT_FALSE(fixture.remote->isEnabled());

    // Off and on again clears the error and tries anew.
    taken.close();
    view.setRemoteControlEnabled(false);
    view.setRemoteControlEnabled(true);
    // Once the port is free, the old error is gone and the pairing row is there as soon as the
    // setter returns, so no wait is needed.
    EXPECT_TRUE(view.remoteServerError().isEmpty());
    EXPECT_TRUE(view.showsPairingRow());
}

TEST_F(SettingsViewTest, TheAlertMessageAndSheetFlagsStartClearEachOpening)
{
    {
        // The first view is gone before the second opens over the same services, so anything that
        // survived would have come from there and not from the view.
        MacSettingsView view(fixture.services());
        view.setShowingAbout(true);
        view.setLibraryToolsMessage(QStringLiteral("Backup saved."));
    }
    MacSettingsView view(fixture.services());
    EXPECT_FALSE(view.showingAbout());
    EXPECT_TRUE(view.libraryToolsMessage().isEmpty());
    QSignalSpy closing(&view, &MacSettingsView::closeRequested);
    view.closeSettings();
    EXPECT_EQ(closing.count(), 1);
}

} // namespace
