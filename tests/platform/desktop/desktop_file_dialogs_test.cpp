// The desktop's file dialogs: Qt's dialog where no portal answers, the
// portal's chooser (a fake one, a program of its own on a private bus) where
// one runs, and the portal's forms of filters and folders.
#include "platform/desktop/desktop_file_dialogs.h"
#include "tests/support/fake_file_chooser_portal.h"
#include "tests/support/qt_waits.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");

using Answer = std::optional<QStringList>;

// A dialog running, and its answer once it has ended.
struct Running {
    // Two layers: the outer optional stays empty until the dialog has ended, the inner one is
    // empty if it was cancelled. It is shared with the coroutine that fills it, and is declared
    // before task because the constructor passes it on while initializing task.
    std::shared_ptr<std::optional<Answer>> answer = std::make_shared<std::optional<Answer>>();
    QCoro::Task<> task;

    Running(DesktopFileDialogs &dialogs, FileDialogRequest request)
        : task(test::detail::keepResult(dialogs.run(std::move(request)), answer))
    { }
    // Turns the event loop while waiting, so D-Bus replies and dialog timers can arrive; false
    // means the time ran out.
    bool ended(int timeoutMs)
    {
        return QTest::qWaitFor([this] { return answer->has_value(); }, timeoutMs);
    }
    // Call only after ended has returned true; before that the outer optional is empty.
    const Answer &result() const { return **answer; }
};

FileDialogRequest folderRequest(const QString &folder)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::openFolder;
    request.title = QStringLiteral("Import music into Velmo");
    request.acceptLabel = QStringLiteral("Import");
    request.folder = folder;
    return request;
}

} // namespace

// Gives each test a private session bus, a connection to it, and a music folder with three
// subfolders. The fake portal is left for the tests to start, with answers of their own.
class PortalFileDialogs : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        test::TempHomeTest::SetUp();
        ASSERT_FALSE(bus.address().isEmpty());
        client = bus.connect(QStringLiteral("velmo-file-dialogs-client"));
        ASSERT_TRUE(client.isConnected());
        music = home.filePath(QStringLiteral("Music"));
        for (const QString name : {"alpha", "beta", "gamma"})
            ASSERT_TRUE(QDir().mkpath(QDir(music).filePath(name)));
    }
    void TearDown() override
    {
        portal.stop();
        // Qt keeps connections by name for the whole process, so this name is given up for the
        // next test, which has a bus of its own.
        QDBusConnection::disconnectFromBus(QStringLiteral("velmo-file-dialogs-client"));
    }

    PrivateSessionBus bus;
    // QDBusConnection has no default constructor, so it starts out unconnected under an empty name
    // until SetUp connects it.
    QDBusConnection client {QString()};
    test::FakeFileChooserPortal portal;
    QString music;
};

TEST_F(PortalFileDialogs, ThePortalsAnswerIsTheDialogsAnswer)
{
    const QString beta = QDir(music).filePath(QStringLiteral("beta"));
    const QString list = QDir(music).filePath(QStringLiteral("Road Trip é.m3u8"));
    // The portal uses one entry for each request, in this order: the folder is answered at once,
    // the save later, and the third is cancelled.
    ASSERT_TRUE(
        portal.start(bus, {QStringLiteral("now:") + beta, QStringLiteral("later:") + list, QStringLiteral("cancel")}));
    DesktopFileDialogs dialogs(client);
    QObject::connect(&dialogs, &DesktopFileDialogs::widgetDialogShown, [] { ADD_FAILURE() << "Qt's dialog showed"; });

    // A folder, answered before the call's reply: the folder chosen.
    Running folder(dialogs, folderRequest(music));
    const QJsonObject asked = portal.nextRequest();
    ASSERT_EQ(asked.value(QStringLiteral("method")), QStringLiteral("OpenFile"));
    EXPECT_EQ(asked.value(QStringLiteral("title")), QStringLiteral("Import music into Velmo"));
    const QJsonObject options = asked.value(QStringLiteral("options")).toObject();
    EXPECT_EQ(options.value(QStringLiteral("directory")), true);
    EXPECT_EQ(options.value(QStringLiteral("multiple")), false);
    EXPECT_EQ(options.value(QStringLiteral("modal")), true);
    EXPECT_EQ(options.value(QStringLiteral("accept_label")), QStringLiteral("Import"));
    // A zero-terminated path.
    EXPECT_EQ(options.value(QStringLiteral("current_folder")), QString(music + QChar(0)));
    // The token lets the client work out the request's object path before the call returns, and so
    // listen in time for an answer that overtakes the reply.
    EXPECT_TRUE(options.value(QStringLiteral("handle_token")).toString().startsWith(QStringLiteral("velmo")));
    ASSERT_TRUE(folder.ended(5000));
    EXPECT_EQ(folder.result(), Answer(QStringList {beta}));

    // A save, answered later on a handle of the portal's choosing.
    FileDialogRequest save;
    save.mode = FileDialogRequest::Mode::save;
    save.title = QStringLiteral("Export Road Trip");
    save.nameFilters = {QStringLiteral("Playlists (*.m3u8 *.M3U8)")};
    save.folder = music;
    save.proposedFileName = QStringLiteral("Road Trip.m3u8");
    Running saving(dialogs, save);
    const QJsonObject saved = portal.nextRequest();
    ASSERT_EQ(saved.value(QStringLiteral("method")), QStringLiteral("SaveFile"));
    const QJsonObject saveOptions = saved.value(QStringLiteral("options")).toObject();
    EXPECT_EQ(saveOptions.value(QStringLiteral("current_name")), QStringLiteral("Road Trip.m3u8"));
    // The label loses its parentheses and the patterns become a list, each paired with 0: two
    // patterns give two pairs under one filter.
    EXPECT_EQ(saveOptions.value(QStringLiteral("filters")),
        QJsonArray({QJsonArray({QStringLiteral("Playlists"),
            QJsonArray({QJsonArray({0, QStringLiteral("*.m3u8")}), QJsonArray({0, QStringLiteral("*.M3U8")})})})}));
    ASSERT_TRUE(saving.ended(5000));
    EXPECT_EQ(saving.result(), Answer(QStringList {list}));

    // Cancelled: nothing.
    FileDialogRequest files;
    files.title = QStringLiteral("Import music into Velmo");
    files.multiple = true;
    Running cancelled(dialogs, files);
    EXPECT_EQ(portal.nextRequest().value(QStringLiteral("options")).toObject().value(QStringLiteral("multiple")), true);
    ASSERT_TRUE(cancelled.ended(5000));
    // An empty optional, which is not the same as an answer with an empty list.
    EXPECT_EQ(cancelled.result(), Answer());
}

TEST_F(PortalFileDialogs, APortalClosedOrLeavingEndsTheDialogAsCancelled)
{
    // Two answers for three dialogs: the first is closed before it reaches the portal, so wait
    // goes to the second and vanish to the third.
    ASSERT_TRUE(portal.start(bus, {QStringLiteral("wait"), QStringLiteral("vanish")}));
    DesktopFileDialogs dialogs(client);
    QObject::connect(&dialogs, &DesktopFileDialogs::widgetDialogShown, [] { ADD_FAILURE() << "Qt's dialog showed"; });

    // Answered some other way before the portal was found: no dialog shows.
    Running early(dialogs, folderRequest(music));
    dialogs.close();
    ASSERT_TRUE(early.ended(5000));
    EXPECT_EQ(early.result(), Answer());

    // Answered some other way while it shows: the portal is asked to close
    // its dialog.
    Running closed(dialogs, folderRequest(music));
    const QString sender = portal.nextRequest().value(QStringLiteral("sender")).toString();
    // A sender shows that the request has reached the portal, so the close below meets a dialog
    // that has been asked for.
    ASSERT_FALSE(sender.isEmpty());
    dialogs.close();
    ASSERT_TRUE(closed.ended(5000));
    EXPECT_EQ(closed.result(), Answer());
    EXPECT_TRUE(portal.nextLine().startsWith("closed /org/freedesktop/portal/desktop/request/"));

    // The portal leaves the bus while its dialog shows: the dialog ends.
    Running left(dialogs, folderRequest(music));
    ASSERT_FALSE(portal.nextRequest().isEmpty());
    ASSERT_TRUE(portal.hasEnded(5000));
    ASSERT_TRUE(left.ended(5000));
    EXPECT_EQ(left.result(), Answer());
}

TEST_F(PortalFileDialogs, APortalThatDoesNotTakeTheRequestGivesWayToQtsDialog)
{
    struct Case {
        const char *name;
        QStringList answers;
        bool offersChooser;
    };
    const QString beta = QDir(music).filePath(QStringLiteral("beta"));
    // The silent entry is followed by a usable answer: if the second dialog asked the portal again
    // it would get beta back, and the checks for a cancelled result and a second Qt dialog would
    // fail.
    for (const Case &c : {Case {"never answers", {QStringLiteral("silent"), QStringLiteral("now:") + beta}, true},
             Case {"offers no chooser", {}, false}}) {
        SCOPED_TRACE(c.name);
        test::FakeFileChooserPortal fake;
        ASSERT_TRUE(fake.start(bus, c.answers, c.offersChooser));
        DesktopFileDialogs dialogs(client);
        // Set short so that the silent portal is given up after 300 ms, well within the ten
        // seconds allowed below.
        dialogs.setPortalTimeout(300);
        int shown = 0;
        QObject::connect(&dialogs, &DesktopFileDialogs::widgetDialogShown, [&] {
            ++shown;
            QFileDialog *dialog = dialogs.widgetDialog();
            // Put off to a later turn of the event loop, so the dialog is not rejected from inside
            // the signal that announces it. With the dialog as context, the timer does not fire
            // once the dialog is gone.
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        });
        Running first(dialogs, folderRequest(music));
        ASSERT_TRUE(first.ended(10000));
        EXPECT_EQ(first.result(), Answer());
        EXPECT_EQ(shown, 1);
        // Not asked again while it runs.
        Running second(dialogs, folderRequest(music));
        ASSERT_TRUE(second.ended(10000));
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(second.result(), Answer());
    }
}

TEST(DesktopFileDialogs, QtsDialogShowsWhereNoPortalAnswers)
{
    // The test holds only on a bus without a portal, so it stops here if the session has one.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    DesktopFileDialogs dialogs(QDBusConnection::sessionBus());
    FileDialogRequest folder;
    folder.mode = FileDialogRequest::Mode::openFolder;
    folder.title = QStringLiteral("Watch a Folder");
    folder.folder = QDir::tempPath();
    bool shown = false;
    QObject::connect(&dialogs, &DesktopFileDialogs::widgetDialogShown, [&] {
        shown = true;
        QFileDialog *dialog = dialogs.widgetDialog();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Watch a Folder"));
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QTimer::singleShot(0, dialog, [dialog] { QMetaObject::invokeMethod(dialog, "accept"); });
    });
    const std::optional<QStringList> chosen = QCoro::waitFor(dialogs.run(folder));
    EXPECT_TRUE(shown);
    // Nothing was picked, so accepting yields the folder the dialog opened in.
    EXPECT_EQ(chosen, QStringList {QDir::cleanPath(QDir::tempPath())});
}

TEST(DesktopFileDialogs, FiltersAndFoldersInThePortalsForm)
{
    // An entry without patterns in parentheses is left out: three go in, two come out.
    EXPECT_EQ(DesktopFileDialogs::portalFilters({QStringLiteral("Audio (*.mp3 *.MP3)"), QStringLiteral("bare"),
                  QStringLiteral("Playlists (*.m3u8)")}),
        (QList<std::pair<QString, QStringList>> {
            {QStringLiteral("Audio"), {QStringLiteral("*.mp3"), QStringLiteral("*.MP3")}},
            {QStringLiteral("Playlists"), {QStringLiteral("*.m3u8")}}}));
    // The length is given because the final zero belongs to the value: three ASCII bytes, two for
    // é and the zero make 6.
    EXPECT_EQ(DesktopFileDialogs::portalPath(QStringLiteral("/a/é")), QByteArray("/a/\xc3\xa9\0", 6));
}
