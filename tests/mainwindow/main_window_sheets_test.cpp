// What reaches the main window from outside its pages, on the private Xvfb:
// drags of files, the file panels, the sheets and the AI mix request.
#include "tests/library/import_fixtures.h"
#include "tests/support/fake_file_chooser_portal.h"
#include "tests/support/main_window_fixture.h"
#include "tests/support/qt_waits.h"
#include "tests/support/scripted_mix_operation.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/music_library.h"
#include "velmo/mainwindow/main_window_model.h"
#include "velmo/mainwindow/main_window_panels.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Section = MacLibrarySection;

namespace {

// The window's root page, which open() loads with the fixture's view as its "view" property.
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmo/App/Main.qml"));

// The mime data has no parent, so the caller owns it: the tests wrap it in a unique_ptr that
// outlives the drag events pointing to it.
QMimeData *mimeWithUrls(const QList<QUrl> &urls)
{
    auto *mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

} // namespace

// Runs the real main window page against a fixture model and drives it from outside. A test first
// prepares what the window must find at start (files, a portal bus, a waiting mix request), then
// calls open() once, then acts by synthetic events or model calls. It checks the outcome in the
// model, in the scene through shows() and object(), and in the library through titles(). Fixture
// and window borrow from the members declared before them, so the order of declaration and the
// order in TearDown() both matter.
class MainWindowSheetsTest : public test::TempHomeTest {
protected:
    // Supplies the library, artwork cache and defaults that the fixture is built on, so it is
    // declared before the fixture and destroyed after it.
    test::ViewHarness harness;
    // Handed to the window by pointer. The tests submit requests to this same object, before or
    // after open(), and read its phase and result.
    MixIntentRequestCenter mixCenter;
    // Stands in for making a mix: each run the window starts is counted and stays open until the
    // test finishes it by its index, counted from 0.
    test::ScriptedMixOperation mixRuns;
    std::unique_ptr<test::MainWindowFixture> fixture;
    // Where the window's file dialogs look for the desktop's portal; none:
    // the session bus, which has none.
    std::optional<QDBusConnection> fileDialogBus;

    // The window goes first, because its page holds a pointer to the fixture's view. The fixture,
    // whose panels use the dialog bus, follows, and only then is the named bus connection dropped.
    void TearDown() override
    {
        delete harness.window();
        fixture.reset();
        if (fileDialogBus)
            QDBusConnection::disconnectFromBus(fileDialogBus->name());
    }

    MainWindowModel &model() { return fixture->model(); }
    MacLibrary &library() { return harness.library(); }

    // Builds the fixture and then the window over it. Anything passed in the options is read here,
    // so fileDialogBus must be set before the call; a value set later would not reach the dialogs.
    // The result is for the caller's ASSERT_TRUE.
    QQuickWindow *open(bool withMusic)
    {
        if (withMusic) {
            // EXPECT rather than ASSERT: a fatal assertion returns without a value and does not
            // compile in a function that returns a pointer.
            EXPECT_TRUE(harness.importFixtureLibrary());
        }
        test::MainWindowFixtureOptions options {&harness.artworkCache(), nullptr, &mixCenter};
        options.makeMix = mixRuns.operation();
        options.fileDialogBus = fileDialogBus;
        fixture = std::make_unique<test::MainWindowFixture>(library(), harness.defaults(), options);
        // The fixture must exist by now, since the page receives the address of its view as an
        // initial property. The size has to contain kMiddle, or the drags would miss the window.
        return harness.loadUrl(
            kMainWindow, {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}}, true, {1180, 760});
    }

    // The desktop's file dialog once it shows: Qt's own here, as the
    // private bus has no portal.
    QFileDialog *shownDialog()
    {
        // Asked for anew on every pass, because the dialog may not exist yet when the wait begins.
        // Being visible is not enough for mouse events, so the window must be exposed as well.
        // After five seconds without one the result is null, which callers have to check before
        // using it.
        QFileDialog *dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                dialog = fixture->panels().dialogs().widgetDialog();
                return dialog && dialog->isVisible() && QTest::qWaitForWindowExposed(dialog, 100);
            },
            5000);
        return shown ? dialog : nullptr;
    }

    // The dialog's list row named `name` in the folder it shows, once listed.
    static QModelIndex entry(QFileDialog *dialog, const QString &name)
    {
        // This is the object name inside Qt's own widget dialog, so the lookup depends on that
        // dialog being the one in use.
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QModelIndex found;
        (void)QTest::qWaitFor(
            [&] {
                // The file system model fills in its rows in the background, so the root and the
                // row count are read again on each pass. The name must match the shown text
                // exactly, suffix included: "one.mp3", not "one".
                const QModelIndex root = list->rootIndex();
                for (int row = 0; row < list->model()->rowCount(root); ++row) {
                    const QModelIndex index = list->model()->index(row, 0, root);
                    if (index.data().toString() == name)
                        found = index;
                }
                return found.isValid();
            },
            5000);
        // Invalid if the row never came. The index is not a persistent one, so it should be used
        // at once, before the model changes again.
        return found;
    }

    // A click on the row, as a hand would.
    static bool clickEntry(QFileDialog *dialog, const QString &name)
    {
        auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
        const QModelIndex index = entry(dialog, name);
        if (!index.isValid())
            return false;
        // A row further down has its rectangle outside the visible part of the list, where a click
        // would hit nothing. Scrolling comes first, and the rectangle is read afterwards, in the
        // viewport's coordinates, which is why the click goes to the viewport and not to the list.
        list->scrollTo(index);
        const QPoint at = list->visualRect(index).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        return true;
    }
    static void clickAccept(QFileDialog *dialog)
    {
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        // Found by role, not by text, because the panels rename this button to "Import" or
        // "Export".
        for (QAbstractButton *button : buttons->buttons()) {
            if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    // Items by their place in the scene, popups and dialogs where they are declared.
    QObject *object(const QString &name) { return harness.findObjectIfAny(name); }

    // An object that does not exist counts as not shown, so a wait for !shows() also passes for
    // something never created. Any opacity above 0 is enough, so a sheet still fading in already
    // counts as shown, and one fading out counts until it is fully gone.
    bool shows(const QString &name)
    {
        QObject *found = object(name);
        return found && found->property("visible").toBool() && found->property("opacity").toDouble() > 0;
    }

    // A drag over the window's middle: entered and moved; whether the window took it.
    bool dragOver(const QMimeData &mime)
    {
        // The events go straight to the window and are handled before sendEvent returns, so the
        // caller can check the state right away. The enter event comes first because Qt Quick
        // picks the drop target on entering and sends the moves there. The drag stays open
        // afterwards: end it with dragLeave() or drop().
        QDragEnterEvent enter(kMiddle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QDragMoveEvent move(kMiddle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &move);
        return move.isAccepted();
    }
    void dragLeave()
    {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(harness.window(), &leave);
    }
    // Expects dragOver() to have come before, as a real drop does. The result tells whether the
    // window took the drop, not whether an import began.
    bool drop(const QMimeData &mime)
    {
        QDropEvent event(QPointF(kMiddle), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &event);
        return event.isAccepted();
    }

    // Writes a tagged file below the temporary home, making its folders, and returns the full
    // path. The title is the file's base name, so "Drop/Album/a1.mp3" becomes the song "a1" and
    // titles() tells which files were imported.
    QString mp3(const QString &relative)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeMp3(path, {QFileInfo(path).completeBaseName(), QStringLiteral("Drop Artist")});
        return path;
    }

    // Returns true at once when no import is running, including one that has not begun yet. After
    // a dialog, wait for the expected titles first and call this next.
    bool importEnded()
    {
        return QTest::qWaitFor([this] { return !library().isImporting(); }, 60000);
    }

    // Sorted, so that the comparisons do not depend on the library's own order or on the order in
    // which files were read. The cast is needed only because library() is not const.
    QStringList titles() const
    {
        QStringList result;
        for (const MacTrack &track : const_cast<MainWindowSheetsTest *>(this)->library().tracks())
            result << track.descriptor.title;
        result.sort();
        return result;
    }

    // In window coordinates, well inside the 1180 by 760 that open() asks for.
    static constexpr QPoint kMiddle {640, 400};
};

// Sends three kinds of drags through the window: ones it must refuse, one that leaves again, and
// one that is dropped and imports, with a further drop while that import runs.
TEST_F(MainWindowSheetsTest, FilesDraggedInMakeOneImportAndNothingElseIsTaken)
{
    ASSERT_TRUE(open(false));
    const QString folder = QFileInfo(mp3(QStringLiteral("Drop/Album/a1.mp3"))).absolutePath();
    mp3(QStringLiteral("Drop/Album/a2.mp3"));
    // The ZIP lies beside the Album folder, not in it, so "z1" can only reach the library if the
    // ZIP itself was taken.
    const QString zip = home.filePath(QStringLiteral("Drop/more.zip"));
    test::writeZip(zip, {{"z1.mp3", test::plainMp3()}});

    // Neither plain text (a song row's ids) nor a web link is taken.
    QMimeData text;
    text.setText(QStringLiteral("6F9619FF-8B86-D011-B42D-00CF4FC964FF"));
    std::unique_ptr<QMimeData> link(mimeWithUrls({QUrl(QStringLiteral("https://example.com/a.mp3"))}));
    for (const QMimeData *mime : {&text, link.get()}) {
        EXPECT_FALSE(dragOver(*mime));
        EXPECT_FALSE(model().isDropTargeted());
        EXPECT_FALSE(shows(QStringLiteral("dropHighlight")));
        EXPECT_FALSE(drop(*mime));
        // Ends the refused drag, so that the next payload enters a window with no drag in
        // progress.
        dragLeave();
    }
    EXPECT_FALSE(library().isImporting());

    // Over and out again: the highlight comes and goes, nothing is imported.
    std::unique_ptr<QMimeData> files(mimeWithUrls(
        {QUrl::fromLocalFile(folder), QUrl(QStringLiteral("https://example.com/x")), QUrl::fromLocalFile(zip)}));
    // The list mixes two local paths with a web link. One link does not spoil the drag, and the
    // final titles show that it added no song.
    EXPECT_TRUE(dragOver(*files));
    EXPECT_TRUE(shows(QStringLiteral("dropHighlight")));
    dragLeave();
    EXPECT_FALSE(shows(QStringLiteral("dropHighlight")));
    EXPECT_FALSE(library().isImporting());

    // The folder and the ZIP dropped together: one import of both.
    QSignalSpy importing(&library(), &MacLibrary::isImportingChanged);
    EXPECT_TRUE(dragOver(*files));
    EXPECT_TRUE(drop(*files));
    EXPECT_FALSE(model().isDropTargeted());
    EXPECT_FALSE(shows(QStringLiteral("dropHighlight")));
    // The import has to be running already when drop() returns; otherwise the late drop below
    // would not meet a running import.
    EXPECT_TRUE(library().isImporting());

    // Dropped while that import runs: nothing starts.
    std::unique_ptr<QMimeData> late(mimeWithUrls({QUrl::fromLocalFile(mp3(QStringLiteral("Late/late.mp3")))}));
    EXPECT_TRUE(dragOver(*late));
    // The window still accepts this drop, so acceptance alone does not mean an import. The signal
    // count and the missing title "late" below show that nothing came of it.
    EXPECT_TRUE(drop(*late));
    ASSERT_TRUE(importEnded());
    // One change to importing and one back. A second import, even one after the first, would bring
    // the count to 4.
    EXPECT_EQ(importing.count(), 2);
    EXPECT_EQ(titles(), (QStringList {"a1", "a2", "z1"}));
}

// Walks the import panel through files, a clicked folder, the open folder and two ways of
// cancelling, then exports a playlist. The library grows from step to step, so each expected list
// holds the earlier songs too.
TEST_F(MainWindowSheetsTest, ThePanelsOpenTheirDialogsAndImportWhatTheyChose)
{
    ASSERT_TRUE(open(false));
    const QString music = home.filePath(QStringLiteral("Music"));
    const QString track = mp3(QStringLiteral("Music/one.mp3"));
    // Both places in the pattern take the same name, giving "Music/beta/beta.mp3" and so on. The
    // title that turns up therefore names the folder that was imported.
    for (const QString name : {"alpha", "beta", "gamma"})
        mp3(QStringLiteral("Music/%1/%1.mp3").arg(name));
    MainWindowPanels &panels = fixture->panels();

    // The chooser, then the files dialog with the panel's texts.
    model().importMusic();
    VELMO_TRY_VERIFY(shows(QStringLiteral("panels.chooser")), 2000);
    EXPECT_EQ(
        object(QStringLiteral("panels.chooser.title"))->property("text"), QStringLiteral("Import music into Velmo"));
    EXPECT_EQ(object(QStringLiteral("panels.chooser.message"))->property("text"),
        QStringLiteral("Choose music files or folders to add to your Velmo library."));
    EXPECT_EQ(object(QStringLiteral("panels.chooser.folder"))->property("text"), QStringLiteral("Choose Folder…"));
    harness.click(QStringLiteral("panels.chooser.files"));
    QFileDialog *files = shownDialog();
    ASSERT_TRUE(files);
    EXPECT_FALSE(shows(QStringLiteral("panels.chooser")));
    EXPECT_EQ(files->labelText(QFileDialog::Accept), QStringLiteral("Import"));
    EXPECT_EQ(files->windowTitle(), QStringLiteral("Import music into Velmo"));
    EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_TRUE(files->nameFilters().first().contains(QStringLiteral("*.flac *.FLAC")));
    // Both sides are made canonical, so a symbolic link in the temporary home's path makes no
    // difference.
    EXPECT_EQ(QDir(files->directory()).canonicalPath(), QDir(music).canonicalPath());
    ASSERT_TRUE(clickEntry(files, QStringLiteral("one.mp3")));
    clickAccept(files);
    // The titles come first: right after the click the import may not have started, and
    // importEnded() would then be true too early.
    VELMO_TRY_COMPARE(titles(), QStringList {"one"}, 10000);
    ASSERT_TRUE(importEnded());
    // An empty kind means that no panel is up, so the next one can be asked for.
    EXPECT_EQ(panels.kind(), QString());

    // The folder dialog: the folder clicked is the one imported, neither the
    // first of its parent nor the one chosen before.
    const auto chooseFolder = [&](const QString &name) {
        // It returns a bool, so failures inside are recorded without leaving the test; the
        // caller's ASSERT_TRUE does that.
        model().importMusic();
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows(QStringLiteral("panels.chooser")); }, 2000));
        harness.click(QStringLiteral("panels.chooser.folder"));
        QFileDialog *folders = shownDialog();
        if (!folders) {
            ADD_FAILURE() << "no folder dialog";
            return false;
        }
        EXPECT_EQ(folders->fileMode(), QFileDialog::Directory);
        EXPECT_EQ(folders->labelText(QFileDialog::Accept), QStringLiteral("Import"));
        if (!clickEntry(folders, name))
            return false;
        clickAccept(folders);
        return true;
    };
    // "gamma" is last by name, so falling back to the first folder would bring in "alpha" instead.
    // "beta" comes next: it is neither the first nor the folder chosen just before.
    ASSERT_TRUE(chooseFolder(QStringLiteral("gamma")));
    VELMO_TRY_COMPARE(titles(), (QStringList {"gamma", "one"}), 10000);
    ASSERT_TRUE(importEnded());
    ASSERT_TRUE(chooseFolder(QStringLiteral("beta")));
    VELMO_TRY_COMPARE(titles(), (QStringList {"beta", "gamma", "one"}), 10000);
    ASSERT_TRUE(importEnded());

    // Nothing selected: the folder open in the dialog.
    model().importMusic();
    VELMO_TRY_VERIFY(shows(QStringLiteral("panels.chooser")), 2000);
    harness.click(QStringLiteral("panels.chooser.folder"));
    QFileDialog *open = shownDialog();
    ASSERT_TRUE(open);
    // The dialog is moved into "alpha" and accepted with no row clicked, so the title "alpha" can
    // only come from the open directory.
    open->setDirectory(QDir(music).filePath(QStringLiteral("alpha")));
    clickAccept(open);
    VELMO_TRY_COMPARE(titles(), (QStringList {"alpha", "beta", "gamma", "one"}), 10000);
    ASSERT_TRUE(importEnded());

    // Cancelled in the chooser, then in a dialog: nothing.
    const QString status = library().status();
    // The status line is kept as a witness: an import that was started by mistake and ended
    // quickly could still be noticed by a changed text.
    model().importMusic();
    VELMO_TRY_VERIFY(shows(QStringLiteral("panels.chooser")), 2000);
    harness.press(Qt::Key_Escape);
    VELMO_TRY_COMPARE(panels.kind(), QString(), 2000);
    model().importMusic();
    VELMO_TRY_VERIFY(shows(QStringLiteral("panels.chooser")), 2000);
    harness.click(QStringLiteral("panels.chooser.files"));
    QFileDialog *cancelled = shownDialog();
    ASSERT_TRUE(cancelled);
    cancelled->reject();
    VELMO_TRY_COMPARE(panels.kind(), QString(), 2000);
    // Gives queued work a moment to run, so that an import wrongly set off by the cancelled dialog
    // would show in the checks below.
    QTest::qWait(50);
    EXPECT_FALSE(library().isImporting());
    EXPECT_EQ(library().status(), status);
    EXPECT_EQ(library().tracks().size(), 4);

    // The save dialog proposes the playlist's file and writes where it is told.
    const Playlist trip = fixture->playlists().createPlaylist(QStringLiteral("Road Trip"));
    // The export acts on the playlist that is open, so this has to come first. The playlist has no
    // songs, and its file is written all the same.
    model().openPlaylist(trip);
    model().commandActions().exportPlaylist();
    QFileDialog *save = shownDialog();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->windowTitle(), QStringLiteral("Export Road Trip"));
    EXPECT_EQ(save->labelText(QFileDialog::Accept), QStringLiteral("Export"));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->defaultSuffix(), QStringLiteral("m3u8"));
    auto *name = save->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text(), QStringLiteral("Road Trip.m3u8"));
    const QString target = QDir(music).filePath(QStringLiteral("Road Trip.m3u8"));
    // The proposed name is left as it is and the dialog stands in Music, so the file must appear
    // at the target path.
    clickAccept(save);
    VELMO_TRY_COMPARE(library().status(), QStringLiteral("Exported Road Trip."), 5000);
    EXPECT_TRUE(QFileInfo::exists(target));
}

// Here the dialogs go over a private bus to a scripted portal. The bus, the client connection and
// the portal are all set up before open(), so the window finds the portal from the start.
TEST_F(MainWindowSheetsTest, ThePortalsChooserImportsTheFolderChosenAndAPortalLeavingFreesTheWindow)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    fileDialogBus = bus.connect(QStringLiteral("velmo-sheets-portal-client"));
    const QString music = home.filePath(QStringLiteral("Music"));
    for (const QString name : {"alpha", "beta", "gamma"})
        mp3(QStringLiteral("Music/%1/%1.mp3").arg(name));
    test::FakeFileChooserPortal portal;
    // One answer for each request, in this order: the first returns the "beta" folder, the second
    // cancels, and on the third the portal leaves the bus.
    ASSERT_TRUE(portal.start(bus,
        {QStringLiteral("now:") + QDir(music).filePath(QStringLiteral("beta")), QStringLiteral("cancel"),
            QStringLiteral("vanish")}));
    ASSERT_TRUE(open(false));
    MainWindowPanels &panels = fixture->panels();
    // Stays connected for the three requests the portal handles. The handle is kept because Qt's
    // dialog is expected at the end, and the connection has to be removed before that.
    const QMetaObject::Connection noQtDialog = QObject::connect(&panels.dialogs(),
        &DesktopFileDialogs::widgetDialogShown, [] { ADD_FAILURE() << "Qt's dialog showed beside the portal"; });
    // Asked again until the chooser shows: the last panel's operation ends
    // a moment after its answer, and a panel asked for before then is not
    // opened.
    const auto chooseFolder = [&] {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                model().importMusic();
                return shows(QStringLiteral("panels.chooser"));
            },
            2000));
        harness.click(QStringLiteral("panels.chooser.folder"));
        // Returns what the portal was asked, or an empty object when no request reached it. The
        // last step relies on the empty case.
        return portal.nextRequest();
    };

    // The folder the portal answers is the one imported: neither the first
    // of its parent nor the last.
    const QJsonObject asked = chooseFolder();
    ASSERT_EQ(asked.value(QStringLiteral("method")), QStringLiteral("OpenFile"));
    // The portal names an X11 parent window as "x11:" and its id, which ties the desktop's dialog
    // to this window.
    EXPECT_TRUE(asked.value(QStringLiteral("parent")).toString().startsWith(QStringLiteral("x11:")));
    EXPECT_EQ(asked.value(QStringLiteral("options")).toObject().value(QStringLiteral("directory")), true);
    VELMO_TRY_COMPARE(titles(), QStringList {"beta"}, 10000);
    ASSERT_TRUE(importEnded());
    EXPECT_EQ(panels.kind(), QString());

    // Cancelled in the portal: nothing.
    const QString status = library().status();
    // The request must have reached the portal; without this check a panel that never asked would
    // look just like a cancelled one.
    ASSERT_FALSE(chooseFolder().isEmpty());
    VELMO_TRY_COMPARE(panels.kind(), QString(), 5000);
    EXPECT_FALSE(library().isImporting());
    EXPECT_EQ(library().status(), status);

    // The portal leaves the bus while its dialog shows: the window is free
    // again, and the next panel opens Qt's dialog.
    ASSERT_FALSE(chooseFolder().isEmpty());
    ASSERT_TRUE(portal.hasEnded(5000));
    VELMO_TRY_COMPARE(panels.kind(), QString(), 5000);
    // Must come before the next chooseFolder(), which brings up Qt's dialog on purpose and would
    // otherwise be recorded as a failure.
    QObject::disconnect(noQtDialog);
    EXPECT_TRUE(chooseFolder().isEmpty());
    QFileDialog *dialog = shownDialog();
    ASSERT_TRUE(dialog);
    dialog->reject();
    VELMO_TRY_COMPARE(panels.kind(), QString(), 2000);
    EXPECT_FALSE(library().isImporting());
    // Still only the first answer's song: the cancelled, the abandoned and the rejected dialog
    // have added nothing.
    EXPECT_EQ(titles(), QStringList {"beta"});
}

// Opens the transfer, receiver and new playlist sheets in turn and closes each by key or button.
// The model's flag is checked at once, while the sheet's disappearance is waited for, since it may
// take some frames.
TEST_F(MainWindowSheetsTest, EachSheetShowsWhileItsFlagIsSetAndClosesIt)
{
    ASSERT_TRUE(open(true));
    const QList<MacTrack> tracks = library().tracks();
    ASSERT_EQ(tracks.size(), 9);

    // Two songs selected, in another order: those two in library order.
    model().setSelectedTrackIDs({tracks[5].libraryID, tracks[1].libraryID});
    model().showTransferSheet();
    VELMO_TRY_VERIFY(shows(QStringLiteral("transferSheet")), 2000);
    EXPECT_EQ(
        object(QStringLiteral("transferSheet.title"))->property("text"), QStringLiteral("Send to Velmo for iPhone"));
    EXPECT_EQ(object(QStringLiteral("transferSheet"))->property("trackIDs").toStringList(),
        (QStringList {tracks[1].libraryID, tracks[5].libraryID}));
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(model().showingTransfer());
    VELMO_TRY_VERIFY(!shows(QStringLiteral("transferSheet")), 2000);

    // Nothing selected: every song.
    model().setSelectedTrackIDs({});
    harness.click(QStringLiteral("toolbar.sendToPhone"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("transferSheet")), 2000);
    QStringList all;
    for (const MacTrack &track : tracks)
        all << track.libraryID;
    EXPECT_EQ(object(QStringLiteral("transferSheet"))->property("trackIDs").toStringList(), all);
    harness.click(QStringLiteral("transferSheet.done"));
    EXPECT_FALSE(model().showingTransfer());

    harness.click(QStringLiteral("device.receive"));
    VELMO_TRY_VERIFY(shows(QStringLiteral("receiverSheet")), 2000);
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(model().showingReceiver());

    // A new playlist from Albums: the name as typed in the window's state,
    // stored trimmed, and its page in Playlists.
    harness.click(QStringLiteral("sidebar.Albums"));
    model().commandActions().newPlaylist();
    VELMO_TRY_VERIFY(shows(QStringLiteral("newPlaylistSheet")), 2000);
    EXPECT_EQ(object(QStringLiteral("newPlaylistSheet.title"))->property("text"), QStringLiteral("New Playlist"));
    // This pointer is used again after the sheet has been closed and reopened, so the test needs
    // the sheet to keep its button instead of building a new one.
    QObject *create = object(QStringLiteral("newPlaylistSheet.create"));
    EXPECT_FALSE(create->property("enabled").toBool());
    // Keys go to the item with the focus, so typing before the field has it would lose characters.
    VELMO_TRY_VERIFY(object(QStringLiteral("newPlaylistSheet.name"))->property("activeFocus").toBool(), 2000);
    harness.type(QStringLiteral("  Road  "));
    EXPECT_EQ(model().newPlaylistName(), QStringLiteral("  Road  "));
    EXPECT_TRUE(create->property("enabled").toBool());
    harness.press(Qt::Key_Return);
    EXPECT_FALSE(model().showingNewPlaylist());
    // The typed text is cleared with the creation, so the next sheet starts with an empty field.
    EXPECT_TRUE(model().newPlaylistName().isEmpty());
    EXPECT_EQ(model().section(), Section::playlists);
    VELMO_TRY_VERIFY(shows(QStringLiteral("playlistPage")), 2000);
    EXPECT_EQ(fixture->view().pageTitle(), QStringLiteral("Road"));
    EXPECT_EQ(model().selectedPlaylist()->name, QStringLiteral("Road"));
    EXPECT_TRUE(model().selectedPlaylist()->tracks.isEmpty());

    // A blank name: Create stays disabled and Return does nothing.
    const qsizetype playlists = fixture->playlists().userPlaylists().size();
    model().commandActions().newPlaylist();
    VELMO_TRY_VERIFY(shows(QStringLiteral("newPlaylistSheet")), 2000);
    VELMO_TRY_VERIFY(object(QStringLiteral("newPlaylistSheet.name"))->property("activeFocus").toBool(), 2000);
    // Three spaces are text but hold no name. Create has to judge the trimmed name, or this would
    // enable it.
    harness.type(QStringLiteral("   "));
    EXPECT_FALSE(create->property("enabled").toBool());
    harness.press(Qt::Key_Return);
    EXPECT_TRUE(model().showingNewPlaylist());
    EXPECT_EQ(fixture->playlists().userPlaylists().size(), playlists);
    harness.click(QStringLiteral("newPlaylistSheet.cancel"));
    EXPECT_FALSE(model().showingNewPlaylist());
    EXPECT_EQ(fixture->playlists().userPlaylists().size(), playlists);
}

// The request is submitted before the window exists, so the window has to pick up one that is
// already waiting, not just react to new ones.
TEST_F(MainWindowSheetsTest, TheMixRequestSheetClosesTheRequestItWasShownFor)
{
    const auto a = std::get<MixIntentRequestCenter::Request>(mixCenter.submit(QStringLiteral("rainy morning")));
    ASSERT_TRUE(open(true));
    VELMO_TRY_VERIFY(shows(QStringLiteral("mixRequestSheet")), 2000);
    EXPECT_EQ(object(QStringLiteral("intentMixTitle"))->property("text"), QStringLiteral("Create AI Mix"));
    EXPECT_EQ(object(QStringLiteral("intentMixPrompt"))->property("text"), QStringLiteral("rainy morning"));
    EXPECT_EQ(model().presentedMixRequestID(), a.id);

    // Settings over it hides it without closing the request.
    model().showSettingsOverlay();
    VELMO_TRY_VERIFY(!shows(QStringLiteral("mixRequestSheet")), 2000);
    model().closeSettings();
    VELMO_TRY_VERIFY(shows(QStringLiteral("mixRequestSheet")), 2000);
    // Comparing the whole request shows that it is still the first one, not one submitted again
    // when Settings closed.
    EXPECT_EQ(mixCenter.request(), a);

    // Escape closes it, and the request with it, through the main window.
    harness.press(Qt::Key_Escape);
    EXPECT_FALSE(mixCenter.request());
    EXPECT_FALSE(model().isShowingMixRequest());
    VELMO_TRY_VERIFY(!shows(QStringLiteral("mixRequestSheet")), 2000);

    // A new request shows again; "Done" closes it for good.
    const auto b = std::get<MixIntentRequestCenter::Request>(mixCenter.submit(QStringLiteral("late night")));
    VELMO_TRY_VERIFY(shows(QStringLiteral("mixRequestSheet")), 2000);
    EXPECT_EQ(model().presentedMixRequestID(), b.id);
    // The sheet last showed "rainy morning", so the text is polled until it follows the new
    // request.
    VELMO_TRY_VERIFY(object(QStringLiteral("intentMixPrompt"))->property("text") == QStringLiteral("late night"), 2000);
    harness.click(QStringLiteral("closeIntentMix"));
    EXPECT_FALSE(mixCenter.request());
    EXPECT_FALSE(model().isShowingMixRequest());
    VELMO_TRY_VERIFY(!shows(QStringLiteral("mixRequestSheet")), 2000);
}

// The sheet over a run the test ends: it starts once, shows the progress,
// the cancellation, a failure and the mix, each with its action; the window
// going to the background stops only a run; "Done" drops a run's late mix.
TEST_F(MainWindowSheetsTest, TheMixRequestSheetFollowsItsRun)
{
    using Phase = MixIntentRequestCenter::Phase;
    const auto visible = [this](const char *name) { return shows(QString::fromLatin1(name)); };
    // Reads the property straight from the object, so the named item must exist in the scene,
    // though it need not be visible.
    const auto text
        = [this](const char *name) { return object(QString::fromLatin1(name))->property("text").toString(); };
    mixCenter.submit(QStringLiteral("rainy sunday"));
    ASSERT_TRUE(open(false));
    // Opening the window is enough to start the run for the waiting request. The count is one
    // ahead of the index: count 1 means run 0 is open.
    VELMO_TRY_VERIFY(mixRuns.count() == 1, 2000);
    VELMO_TRY_VERIFY(visible("cancelIntentMix") && visible("intentMixProgress"), 2000);
    EXPECT_EQ(text("intentMixProgress"), QStringLiteral("Choosing from music you own…"));
    EXPECT_FALSE(visible("retryIntentMix"));

    harness.click(QStringLiteral("cancelIntentMix"));
    VELMO_TRY_VERIFY(visible("retryIntentMix") && !visible("cancelIntentMix"), 2000);
    EXPECT_EQ(text("intentMixTitle"), QStringLiteral("Mix creation cancelled"));
    // A cancelled run is not a failure: it offers the retry but shows no error text.
    EXPECT_FALSE(visible("intentMixError"));

    harness.click(QStringLiteral("retryIntentMix"));
    VELMO_TRY_VERIFY(visible("cancelIntentMix") && !visible("retryIntentMix"), 2000);
    EXPECT_EQ(mixRuns.count(), 2);
    EXPECT_EQ(text("intentMixTitle"), QStringLiteral("Create AI Mix"));

    // Index 1 is the second run, the one the retry started; run 0 was cancelled and is never
    // finished.
    mixRuns.finish(
        1, AIFailure(Error::failure(QStringLiteral("Add music files to your library before creating a mix."))));
    VELMO_TRY_VERIFY(visible("intentMixError") && visible("retryIntentMix"), 2000);
    EXPECT_EQ(text("intentMixError"), QStringLiteral("Add music files to your library before creating a mix."));
    // Minimised with a failure: nothing changes.
    model().handleScenePhaseChange(MainWindowModel::ScenePhase::background);
    EXPECT_EQ(mixCenter.phase(), Phase::failed);

    // Minimised while a run goes on: it stops; not on merely losing focus.
    harness.click(QStringLiteral("retryIntentMix"));
    VELMO_TRY_VERIFY(mixRuns.count() == 3, 2000);
    // Inactive is checked before background: if losing focus stopped the run, the first check
    // would fail before the second could hide it.
    model().handleScenePhaseChange(MainWindowModel::ScenePhase::inactive);
    EXPECT_EQ(mixCenter.phase(), Phase::running);
    model().handleScenePhaseChange(MainWindowModel::ScenePhase::background);
    EXPECT_EQ(mixCenter.phase(), Phase::cancelled);
    VELMO_TRY_VERIFY(text("intentMixTitle") == QStringLiteral("Mix creation cancelled"), 2000);

    harness.click(QStringLiteral("retryIntentMix"));
    VELMO_TRY_VERIFY(mixRuns.count() == 4, 2000);
    // Run 2 was stopped by the background phase, so the fourth run, index 3, gets the mix. Its
    // last argument, 3, comes back as "3 tracks".
    mixRuns.finish(
        3, test::ScriptedMixOperation::mix(QStringLiteral("Rain Songs"), QStringLiteral("Grey and slow."), 3));
    VELMO_TRY_VERIFY(visible("intentMixReady"), 2000);
    EXPECT_EQ(text("intentMixReadyTitle"), QStringLiteral("Rain Songs"));
    EXPECT_EQ(text("intentMixReadyVibe"), QStringLiteral("Grey and slow."));
    EXPECT_EQ(text("intentMixReadyCount"), QStringLiteral("3 tracks"));
    EXPECT_FALSE(visible("retryIntentMix") || visible("cancelIntentMix") || visible("intentMixTitle"));
    model().handleScenePhaseChange(MainWindowModel::ScenePhase::background);
    EXPECT_EQ(mixCenter.phase(), Phase::ready);
    // Redraws start nothing.
    for (int i = 0; i < 3; ++i) {
        // update() only schedules a frame, so each turn waits a little for it to be drawn. A run
        // tied to drawing would raise the count above 4.
        harness.window()->update();
        QTest::qWait(30);
    }
    EXPECT_EQ(mixRuns.count(), 4);
    harness.click(QStringLiteral("closeIntentMix"));
    VELMO_TRY_VERIFY(!shows(QStringLiteral("mixRequestSheet")), 2000);

    // "Done" during a run stops and closes it; its late mix is dropped.
    mixCenter.submit(QStringLiteral("late night"));
    VELMO_TRY_VERIFY(mixRuns.count() == 5, 2000);
    harness.click(QStringLiteral("closeIntentMix"));
    // The fifth run has index 4. Closing the sheet must reach the run's own cancel token, not just
    // hide the sheet.
    EXPECT_TRUE(mixRuns.run(4).cancel.isCancelled());
    EXPECT_FALSE(mixCenter.request());
    // The run answers after its request is gone. The short wait lets that answer arrive, so the
    // empty result below means it was dropped and not merely still on its way.
    mixRuns.finish(4, test::ScriptedMixOperation::mix(QStringLiteral("Late"), QString(), 2));
    QTest::qWait(50);
    EXPECT_FALSE(mixCenter.result());
    EXPECT_EQ(mixCenter.phase(), Phase::waiting);
    VELMO_TRY_VERIFY(!shows(QStringLiteral("mixRequestSheet")), 2000);
}
