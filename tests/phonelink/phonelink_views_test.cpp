// The Connections page and the send and receive sheets in the main window
// on the private Xvfb, over real servers on loopback.
#include "platform/sha256.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/http_clients.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/mac_transfer_library_importer.h"
#include "velmo/phonelink/mac_transfer_receiver.h"
#include "velmo/phonelink/transfer_model.h"
#include "velmo/settings/mac_settings_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Drives the connections page and the send and receive sheets with clicks and keys in a loaded QML
// window, and checks both what they show and what the servers, libraries and settings behind them
// did. Most tests call open(), which imports the fixture library, builds the fixture and loads the
// window on its view; they then look items up by name and poll where a result arrives later.
// Uploads travel over loopback, either from curl or from the program's own sender to its own
// receiver. Windows must go before the objects they were given.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));
const QUrl kReceiverView(QStringLiteral("qrc:/qt/qml/Velmo/PhoneLink/MacTransferReceiverView.qml"));

// Publishes nothing, so the receiver built in the send test is not announced on the network; that
// test reaches it by typing its address.
class SilentPublisher : public DnsServicePublisher {
public:
    std::unique_ptr<DnsServicePublication> publish(const QString &, const QString &, quint16) override
    {
        return nullptr;
    }
};

} // namespace

// The fixture is null until open() has run, so model() and whatever else reads the fixture must
// come after it. The settings sheet test does without the fixture and uses the harness alone.
class PhoneLinkViewsTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;
    std::unique_ptr<test::MainWindowFixture> fixture;

    void TearDown() override
    {
        // The QML holds a pointer to the fixture's view, so the window has to be gone before the
        // fixture is destroyed.
        delete harness.window();
        fixture.reset();
    }

    MainWindowModel &model() { return fixture->model(); }

    // A caller that needs the remote server on a certain port passes it here, as the blocked port
    // test does.
    QQuickWindow *open(quint16 remotePort = 0)
    {
        // gtest's ASSERT macros need a void function, so a failed import is only recorded here.
        // Callers assert on the returned window instead.
        EXPECT_TRUE(harness.importFixtureLibrary());
        test::MainWindowFixtureOptions options;
        options.artworkCache = &harness.artworkCache();
        options.phoneLink = true;
        options.remotePort = remotePort;
        fixture = std::make_unique<test::MainWindowFixture>(harness.library(), harness.defaults(), options);
        return harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760});
    }

    QObject *object(const QString &name) { return harness.findObjectIfAny(name); }
    // For a missing object the result contains its name, so a failed comparison says what was not
    // found.
    QString text(const QString &name)
    {
        QObject *found = object(name);
        return found ? found->property("text").toString() : QStringLiteral("<none: %1>").arg(name);
    }
    // False for a missing item as well as a hidden one, and isVisible() also takes hidden parents
    // into account. Negative checks therefore hold whether the QML unloads an item or just hides
    // it.
    bool shows(const QString &name)
    {
        QQuickItem *item = harness.findIfAny(name);
        return item && item->isVisible();
    }
    // Waits for the page to exist after the section change. It returns at once if the page is
    // already there, so a test that needs a fresh page must first wait for the old one to go.
    bool showsConnections()
    {
        model().showConnections();
        return QTest::qWaitFor(
            [this] { return harness.findIfAny(QStringLiteral("mac.connections")) != nullptr; }, 5000);
    }
    // Into the field: a click gives it the focus, then keys.
    void typeInto(const QString &field, const QString &typed)
    {
        harness.click(field);
        harness.type(typed);
    }
};

// The switch writes the setting and the page starts the server, whose code
// answers; the settings window's switch turns it off again.
TEST_F(PhoneLinkViewsTest, RemoteCardFollowsTheStoredSetting)
{
    ASSERT_TRUE(open());
    ASSERT_TRUE(showsConnections());
    EXPECT_EQ(text("connections.sendMusic.detail"), "9 songs available to send.");
    // The first part of the line depends on the output device of the machine, so only the fixed
    // ending is compared.
    EXPECT_TRUE(text("connections.outputRate").endsWith(" · follows the output selected in the system"))
        << text("connections.outputRate").toStdString();
    EXPECT_EQ(text("connections.receive"), "Set Up…");
    EXPECT_FALSE(shows("connections.pairingRow"));

    harness.click(QStringLiteral("connections.remoteToggle"));
    // The setting is expected as soon as the click returns, while the code gets a wait because the
    // server has to start first.
    EXPECT_EQ(harness.defaults().boolValue(MacConnectionsModel::kRemoteControlKey), true);
    VELMO_TRY_VERIFY(shows("connections.pairingCode"), 5000);
    const QString code = text("connections.pairingCode");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]{6}$")).match(code).hasMatch()) << code.toStdString();
    EXPECT_EQ(fixture->phoneLink().connections()->spokenPairingCode(), "Pairing code " + code);
    EXPECT_TRUE(object("connections.remoteIcon")->property("active").toBool());
    // Sends the code shown on the page to the running server. Status 200 proves that the displayed
    // code is the one the server accepts, not just six digits.
    const test::RawResponse state = test::rawRequest(QHostAddress::LocalHost, fixture->remote().port(), "GET",
        "/v1/remote/state", {{"X-Velmo-Remote-Code", code.toUtf8()}});
    EXPECT_EQ(state.status, 200);

    // The receiver's state shows without leaving the page.
    fixture->receiver().start();
    VELMO_TRY_COMPARE(text("connections.receive"), QStringLiteral("View Receiver…"), 2000);
    fixture->receiver().stop();
    VELMO_TRY_COMPARE(text("connections.receive"), QStringLiteral("Set Up…"), 2000);

    // The settings window shares nothing with the main window's fixture but the defaults and
    // theme, so switching off here has to reach the server through the stored setting. The server
    // is checked right after the call, without a wait; only the page's row gets time to disappear.
    test::SettingsFixture settings(harness.defaults(), harness.theme());
    MacSettingsView settingsWindow(settings.services());
    settingsWindow.setRemoteControlEnabled(false);
    EXPECT_FALSE(fixture->remote().isEnabled());
    EXPECT_FALSE(fixture->remote().pairingCode().has_value());
    VELMO_TRY_VERIFY(!shows("connections.pairingRow"), 2000);
    EXPECT_FALSE(object("connections.remoteToggle")->property("checked").toBool());
}

// Another program holds the port: the error in red, the spinner and an
// inactive tile; coming back to the page once the port is free starts it.
TEST_F(PhoneLinkViewsTest, ABlockedPortShowsTheErrorAndComingBackTriesAgain)
{
    // Port 0 lets the system pick a free port. The blocker keeps it while the same number is given
    // to the remote server, whose listen must then fail.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::Any, 0));
    ASSERT_TRUE(open(blocker.serverPort()));
    ASSERT_TRUE(showsConnections());

    harness.click(QStringLiteral("connections.remoteToggle"));
    VELMO_TRY_VERIFY(shows("connections.remoteError"), 5000);
    EXPECT_FALSE(text("connections.remoteErrorText").isEmpty());
    EXPECT_TRUE(shows("connections.pairingSpinner"));
    EXPECT_FALSE(shows("connections.pairingCode"));
    EXPECT_FALSE(object("connections.remoteIcon")->property("active").toBool());
    // The failed start leaves the setting on, which is what lets a later visit to the page try
    // again.
    EXPECT_EQ(harness.defaults().boolValue(MacConnectionsModel::kRemoteControlKey), true);

    // The order matters: the port is freed first, then the page is left and must be gone before it
    // is shown again. Otherwise showsConnections() would find the old page and return before a new
    // one had a chance to start the server.
    blocker.close();
    model().selectSection(MacLibrarySection::albums);
    VELMO_TRY_VERIFY(harness.findIfAny(QStringLiteral("mac.connections")) == nullptr, 5000);
    ASSERT_TRUE(showsConnections());
    VELMO_TRY_VERIFY(shows("connections.pairingCode"), 5000);
    EXPECT_FALSE(shows("connections.remoteError"));
    EXPECT_TRUE(fixture->remote().isEnabled());
}

// The receive sheet drives the main window's receiver: started, its address
// copied, an upload by curl in a batch of one, stopped.
TEST_F(PhoneLinkViewsTest, ReceiveSheetShowsTheReceiverAndItsUploads)
{
    ASSERT_TRUE(open());
    model().showReceiverSheet();
    VELMO_TRY_VERIFY(shows("receiver.start"), 5000);
    EXPECT_EQ(text("receiver.status"), "Receiver is off");
    EXPECT_TRUE(shows("receiver.empty"));
    EXPECT_FALSE(shows("receiver.importRow")); // the main window passes no import

    harness.click(QStringLiteral("receiver.start"));
    MacTransferReceiver &receiver = fixture->receiver();
    VELMO_TRY_COMPARE(text("receiver.status"), QStringLiteral("Ready to receive"), 2000);
    // Both are optional and are dereferenced below, so the test stops here if either is empty.
    ASSERT_TRUE(receiver.address() && receiver.pairingCode());
    EXPECT_EQ(text("receiver.address"), "Open http://" + *receiver.address() + " on a nearby device");
    EXPECT_EQ(text("receiver.code"), "Native pairing code  " + *receiver.pairingCode());
    // A known text goes in first, so that a copy button that does nothing can't pass on what the
    // clipboard already held.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    harness.click(QStringLiteral("receiver.copyAddress"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "http://" + *receiver.address());
    harness.click(QStringLiteral("receiver.copyCode"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), *receiver.pairingCode());

    const QString flac = test::makeMedia(QStringLiteral("receive-sheet.flac"),
        test::sineInput(44100)
            + QStringList {QStringLiteral("-metadata"), QStringLiteral("title=Arrival"), QStringLiteral("-metadata"),
                QStringLiteral("artist=Receive Sheet"), QStringLiteral("-c:a"), QStringLiteral("flac")});
    // The digest is computed from the very file that is uploaded. The batch parameters announce a
    // total of one, which is what "1 of 1 tracks processed" and the full bar below come from.
    const QString target = QStringLiteral("http://127.0.0.1:%1/v2/upload?name=Arrival.flac&sha256=%2&batch=b1&total=1")
                               .arg(receiver.port())
                               .arg(Sha256::hexDigestOfFile(flac).value());
    // With -T curl sends the file as the raw body and would use PUT; -X POST changes only the
    // method.
    const test::CurlResult upload
        = test::curl({QStringLiteral("--silent"), QStringLiteral("-X"), QStringLiteral("POST"), QStringLiteral("-T"),
            flac, QStringLiteral("-H"), QStringLiteral("X-Velmo-Pairing-Code: ") + *receiver.pairingCode(), target});
    // Without --fail, curl exits with 0 even when the server answers with an HTTP error. This
    // shows only that the exchange took place; the imported count below shows that the file was
    // accepted.
    ASSERT_EQ(upload.exitCode, 0) << upload.error.toStdString();
    VELMO_TRY_COMPARE(text("receiver.imported"), QStringLiteral("1 Imported"), 10000);
    EXPECT_EQ(text("receiver.duplicates"), "0 Duplicates");
    EXPECT_EQ(text("receiver.failed"), "0 Failed");
    EXPECT_TRUE(shows("receiver.batchSection"));
    EXPECT_EQ(text("receiver.batch"), "1 of 1 tracks processed");
    EXPECT_DOUBLE_EQ(object("receiver.batchBar")->property("value").toDouble(), 1.0);
    EXPECT_TRUE(shows("receiver.rows"));
    EXPECT_FALSE(shows("receiver.empty"));
    EXPECT_EQ(object("receiver.rows")->property("count").toInt(), 1);

    harness.click(QStringLiteral("receiver.stop"));
    VELMO_TRY_COMPARE(text("receiver.status"), QStringLiteral("Receiver is off"), 2000);
    EXPECT_TRUE(shows("receiver.start"));
    EXPECT_FALSE(shows("receiver.address"));

    // Closing leaves a running receiver running.
    harness.click(QStringLiteral("receiver.start"));
    VELMO_TRY_VERIFY(receiver.isRunning(), 2000);
    harness.click(QStringLiteral("receiver.done"));
    EXPECT_FALSE(model().showingReceiver());
    EXPECT_TRUE(receiver.isRunning());
}

// The settings window's sheet offers its import row, which imports through
// the Add Music card.
TEST_F(PhoneLinkViewsTest, SettingsReceiveSheetHasTheImportRow)
{
    test::SettingsFixture settings(harness.defaults(), harness.theme(), nullptr, &harness.library());
    MacSettingsView settingsWindow(settings.services(harness.library()));
    ASSERT_NE(settingsWindow.receiver(), nullptr);
    settingsWindow.setShowingReceiveOnMac(true);
    EXPECT_TRUE(settingsWindow.showingReceiveOnMac());
    // Loads the sheet by itself on the settings window's receiver. In the main window the same
    // import row stays hidden, as the receive sheet test checks.
    ASSERT_TRUE(harness.loadUrl(
        kReceiverView, {{QStringLiteral("model"), QVariant::fromValue(settingsWindow.receiver())}}, false, {720, 650}));
    EXPECT_TRUE(shows("receiver.importRow"));
    EXPECT_EQ(text("receiver.chooseFiles"), "Choose Files…");
    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(", ").toStdString();
    // The settings window is a local and is destroyed when this body ends, before TearDown runs,
    // so the QML window can't be left for TearDown to delete.
    delete harness.window(); // before its model
}

// The send sheet sends to this program's own receiver on loopback: three
// songs imported, the same again recognised, a wrong code refused.
TEST_F(PhoneLinkViewsTest, SendSheetSendsToAReceiverOnLoopback)
{
    // The receiving library has a folder of its own in the temporary home, apart from the one the
    // songs are sent from, so the first send finds none of them there. The importer and publisher
    // are declared before the receiver that uses them and so are destroyed after it.
    MacLibrary receiving(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("receiving-library"))));
    MacTransferLibraryImporter importer(receiving);
    SilentPublisher publisher;
    MacTransferReceiver receiver(
        importer, 0, QStringLiteral("Loopback"), MacTransferReceiver::kMaximumUploadBytes, publisher);
    receiver.start();
    ASSERT_TRUE(receiver.pairingCode());

    ASSERT_TRUE(open());
    const QList<MacTrack> tracks = harness.library().tracks();
    ASSERT_GE(tracks.size(), 3);
    model().setSelectedTrackIDs({tracks[0].libraryID, tracks[1].libraryID, tracks[2].libraryID});
    model().showTransferSheet();
    VELMO_TRY_VERIFY(shows("transferSheet.send"), 5000);
    EXPECT_EQ(text("transferSheet.send"), "Send 3 Tracks");
    // Three tracks are selected, but no receiver is chosen and no address typed, so the button
    // shows its count and stays disabled.
    EXPECT_FALSE(object("transferSheet.send")->property("enabled").toBool());

    // Returns true once the upload has ended within 60 seconds, whatever its result, so callers
    // must check the row texts as well. The click has to start the upload before it returns,
    // because the wait ends at once if nothing is uploading.
    const auto sendWith = [&](const QString &code) {
        typeInto(QStringLiteral("transferSheet.host"), QStringLiteral("127.0.0.1:%1").arg(receiver.port()));
        typeInto(QStringLiteral("transferSheet.code"), code);
        EXPECT_EQ(text("transferSheet.code"), code);
        EXPECT_TRUE(object("transferSheet.send")->property("enabled").toBool());
        harness.click(QStringLiteral("transferSheet.send"));
        return QTest::qWaitFor([this] { return !fixture->transfer().isUploading(); }, 60000);
    };
    // A missing row gives the text for a missing object, so fewer than three rows also fail the
    // comparison.
    const auto statuses = [&] {
        QStringList texts;
        for (int row = 0; row < 3; ++row)
            texts << text(QStringLiteral("transferSheet.statusText.%1").arg(row));
        return texts;
    };
    // Typing adds to what a field holds, so the host and code of the previous send are cleared
    // before the sheet opens again.
    const auto reopen = [&] {
        harness.click(QStringLiteral("transferSheet.done"));
        EXPECT_FALSE(model().showingTransfer());
        fixture->transfer().setManualHost(QString());
        fixture->transfer().setPairingCode(QString());
        model().showTransferSheet();
        EXPECT_TRUE(QTest::qWaitFor([this] { return shows("transferSheet.send"); }, 5000));
    };

    ASSERT_TRUE(sendWith(*receiver.pairingCode()));
    VELMO_TRY_COMPARE(statuses(), QStringList(3, QStringLiteral("Imported on iPhone")), 2000);
    EXPECT_DOUBLE_EQ(object("transferSheet.progress")->property("value").toDouble(), 1.0);
    EXPECT_FALSE(shows("transferSheet.send"));
    EXPECT_FALSE(shows("transferSheet.retry"));
    // Counts the songs in the receiving library itself, so the sheet's own status texts are not
    // the only evidence.
    EXPECT_EQ(receiving.tracks().size(), 3);

    // The receiver and its library stay as they were, so the same three files now match content
    // already stored.
    reopen();
    ASSERT_TRUE(sendWith(*receiver.pairingCode()));
    VELMO_TRY_COMPARE(statuses(), QStringList(3, QStringLiteral("Exact file already there")), 2000);

    reopen();
    // Six zeros can be a valid code. If the receiver happens to have drawn them, six ones are sent
    // instead, so the code is wrong either way.
    ASSERT_TRUE(sendWith(*receiver.pairingCode() == "000000" ? QStringLiteral("111111") : QStringLiteral("000000")));
    VELMO_TRY_COMPARE(statuses(), QStringList(3, QStringLiteral("Couldn\u2019t send")), 2000);
    // Failed rows bring up the retry button, which was absent after the first send, and the sheet
    // can still be closed.
    EXPECT_TRUE(shows("transferSheet.retry"));
    EXPECT_TRUE(object("transferSheet.done")->property("enabled").toBool());
}
