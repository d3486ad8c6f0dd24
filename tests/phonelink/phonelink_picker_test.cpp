// The send sheet's receiver line and picker over the test network's Avahi
// daemon: nothing announced, then a receiver announced by avahi-publish.
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

// Runs the main window's send sheet against live service discovery and watches it go from the
// empty text to a picker holding one announced receiver. The test loads the window on the
// fixture's view, opens the sheet, and only then starts the announcing process, with polling waits
// to cover the discovery delay. Teardown ends that process first, then takes down the window
// before the fixture whose view it shows.
class PhoneLinkPickerTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;
    QProcess announcement;

    void TearDown() override
    {
        // avahi-publish announces until it is ended; the state check covers a test that failed
        // before starting it.
        if (announcement.state() != QProcess::NotRunning) {
            announcement.kill();
            announcement.waitForFinished();
        }
        delete harness.window();
        fixture.reset();
    }

    bool shows(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible();
    }
};

TEST_F(PhoneLinkPickerTest, AnAnnouncedReceiverShowsInThePicker)
{
    ASSERT_TRUE(harness.importFixtureLibrary());
    test::MainWindowFixtureOptions options;
    options.phoneLink = true;
    fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
    ASSERT_TRUE(harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml")),
        {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760}));

    QElapsedTimer opened;
    opened.start();
    fixture->model().showTransferSheet();
    VELMO_TRY_VERIFY(shows("transferSheet.discovery"), 5000);
    const QString empty = QStringLiteral(
        "No open receiver found yet. Keep the iPhone transfer screen visible, or enter its address below.");
    VELMO_TRY_COMPARE(
        harness.find(QStringLiteral("transferSheet.discoveryText"))->property("text").toString(), empty, 10000);
    // The timer started before the sheet opened, so a sheet that reported an empty result at once
    // would fail here.
    EXPECT_GE(opened.elapsed(), 2900);
    EXPECT_FALSE(shows("transferSheet.picker"));

    // The process ID keeps the name apart from that of another run on the same network.
    const QString name = QStringLiteral("Picker Phone %1").arg(QCoreApplication::applicationPid());
    announcement.start(QStringLiteral("avahi-publish"),
        {QStringLiteral("-s"), name, QStringLiteral("_velmox._tcp"), QStringLiteral("9033")});
    ASSERT_TRUE(announcement.waitForStarted());
    VELMO_TRY_VERIFY(shows("transferSheet.picker"), 15000);
    EXPECT_FALSE(shows("transferSheet.discovery"));
    QQuickItem *picker = harness.find(QStringLiteral("transferSheet.picker"));
    EXPECT_EQ(picker->property("currentText").toString(), name);
    EXPECT_TRUE(fixture->transfer().selected().has_value());
}
