// The Audio CD import sheet on the private Xvfb, over a real library in the
// temporary home: a disc folder made with sox, imported by a click.
#include "tests/sources/audio_cd_test_discs.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/view_harness.h"
#include "velmo/library/mac_library.h"
#include "velmo/sources/mac_audio_cd_import_model.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTest>

#include <cstring>

using namespace velmo;

namespace {

const QUrl kSheet(QStringLiteral("qrc:/qt/qml/Velmo/Sources/MacAudioCDImportView.qml"));

// In playing order, which is by number: sorted as text, "10" would come before "2". The tests rely
// on the index, so kDiscFiles[2] is the third track.
const QStringList kDiscFiles = {
    QStringLiteral("1 Audio Track.aiff"), QStringLiteral("2 Audio Track.aiff"), QStringLiteral("10 Audio Track.aiff")};

// A missing item gives an empty string, so the comparison fails with a message instead of the test
// crashing on a null pointer.
QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// Each test starts with a disc already on the file system. root has to be declared before disc,
// because makeDisc() reads it while the members are being initialised.
class AudioCDImportViewTest : public test::TempHomeTest {
protected:
    QString root = home.filePath(QStringLiteral("media"));
    QString disc = makeDisc();

    QString makeDisc()
    {
        const QString folder = test::makeSoxDisc(root, QStringLiteral("Blue Hour"), kDiscFiles);
        // Two files that must not be taken for tracks: the tests expect three tracks from this
        // folder of five files.
        test::writeFile(QDir(folder).filePath(QStringLiteral("4 Audio Track.aif")), "not a track");
        test::writeFile(QDir(folder).filePath(QStringLiteral("notes.txt")), "liner notes");
        return folder;
    }

    // The sheet over the harness's library, looking under `root` only.
    QQuickWindow *openSheet(test::ViewHarness &harness, std::unique_ptr<MacAudioCDImportModel> &model)
    {
        // The sheet receives a bare pointer and does not own the model. The caller's unique_ptr
        // does, so it must live as long as the sheet.
        auto next = std::make_unique<MacAudioCDImportModel>(harness.library(), AudioCDDiscovery {{root}, nullptr});
        QQuickWindow *sheet
            = harness.loadUrl(kSheet, {{QStringLiteral("model"), QVariant::fromValue(next.get())}}, true);
        model = std::move(next); // after the sheet that showed the previous one is gone
        return sheet;
    }

    QString libraryFolder(test::ViewHarness &harness) { return harness.library().store().directoryPath(); }
};

TEST_F(AudioCDImportViewTest, ImportsAFolderDiscIntoTheLibrary)
{
    // Declared before the harness so that it is destroyed after it: the sheet still points at the
    // model until the harness is gone. The other tests keep the same order.
    std::unique_ptr<MacAudioCDImportModel> model;
    test::ViewHarness harness;
    QQuickWindow *sheet = openSheet(harness, model);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->size(), QSize(650, 560));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("discName"))), QStringLiteral("Blue Hour"));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("discSubtitle"))),
        QStringLiteral("3 audio tracks · imported as lossless AIFF"));
    // A label is the position on the disc followed by the file's name without its suffix, so "10
    // Audio Track.aiff" in third place reads "3. 10 Audio Track".
    for (const auto &[row, label] : {std::pair {"track1", "1. 1 Audio Track"}, std::pair {"track2", "2. 2 Audio Track"},
             std::pair {"track3", "3. 10 Audio Track"}}) {
        QQuickItem *item = harness.find(QString::fromLatin1(row));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->property("label").toString(), QString::fromUtf8(label));
    }
    EXPECT_EQ(harness.find(QStringLiteral("trackList"))->property("count").toInt(), 3);
    EXPECT_EQ(textOf(harness.find(QStringLiteral("importButton"))), QStringLiteral("Import 3 Tracks"));
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {});
    EXPECT_EQ(harness.tabOrder(), (QStringList {"doneButton", "chooseAnotherButton", "importButton"}));

    harness.click(QStringLiteral("importButton"));
    // The copy goes on while qWaitFor keeps the event loop running. The sheet closes by itself
    // once it has succeeded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 30000)) << "the sheet stayed open";
    const QStringList folders = test::discFolders(libraryFolder(harness));
    ASSERT_EQ(folders.size(), 1);
    // The disc's name, then an upper-case UUID: 32 hexadecimal digits and 4 hyphens make the 36
    // characters. It keeps two imports of the same disc apart.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Blue Hour - [0-9A-F-]{36}$")).match(folders[0]).hasMatch())
        << folders[0].toStdString();
    const QDir copied(QDir(libraryFolder(harness)).filePath(QStringLiteral("Imported Music/Audio CDs/") + folders[0]));
    // Copies get a two-digit position in front, so sorting by name gives the playing order, with
    // "03 10 Audio Track.aiff" last. Hidden files are listed too, so a leftover temporary file
    // would fail the test.
    EXPECT_EQ(copied.entryList(QDir::Files | QDir::Hidden, QDir::Name),
        (QStringList {"01 1 Audio Track.aiff", "02 2 Audio Track.aiff", "03 10 Audio Track.aiff"}));
    // The copies must equal the disc's files byte for byte. Comparing inside EXPECT_TRUE keeps a
    // failure from printing whole audio files.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(test::readFile(copied.filePath(QStringLiteral("0%1 %2").arg(i + 1).arg(kDiscFiles[i])))
            == test::readFile(QDir(disc).filePath(kDiscFiles[i])));
    // A wait of its own, because the library takes in the copied files separately and may still be
    // at it when the sheet has closed.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return harness.library().status() == QStringLiteral("Imported 3 CD tracks."); }, 30000))
        << harness.library().status().toStdString();
    EXPECT_EQ(harness.library().tracks().size(), 3);

    // Again: a folder of its own, whose files the library's import judges.
    sheet = openSheet(harness, model);
    ASSERT_TRUE(sheet);
    // Without this the message left by the first import would satisfy the wait below at once,
    // before the second import had done anything.
    harness.library().setStatus({});
    harness.click(QStringLiteral("importButton"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return harness.library().status() == QStringLiteral("Imported 3 CD tracks."); }, 30000));
    EXPECT_EQ(test::discFolders(libraryFolder(harness)).size(), 2);
}

TEST_F(AudioCDImportViewTest, AFailedCopyKeepsTheDiscAndShowsTheSystemsMessage)
{
    const QString third = QDir(disc).filePath(kDiscFiles[2]);
    QFile::remove(third);
    // The third track becomes a link to a file that does not exist: the disc still lists three
    // tracks, but reading this one fails with ENOENT.
    ASSERT_TRUE(QFile::link(QDir(disc).filePath(QStringLiteral("gone.aiff")), third));

    std::unique_ptr<MacAudioCDImportModel> model;
    test::ViewHarness harness;
    ASSERT_TRUE(openSheet(harness, model));
    harness.click(QStringLiteral("importButton"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->hasCopyError(); }, 30000));
    EXPECT_FALSE(model->isCopying());
    const QString error = textOf(harness.find(QStringLiteral("errorText")));
    // The expected text is asked of the system at run time, so the test does not depend on the
    // wording or language of the message.
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << error.toStdString();
    EXPECT_TRUE(harness.find(QStringLiteral("errorLine"))->isVisible());
    // Two of the three files could be copied, yet no folder may remain: a failed import leaves
    // nothing half done in the library.
    EXPECT_EQ(test::discFolders(libraryFolder(harness)), QStringList {});
    EXPECT_EQ(textOf(harness.find(QStringLiteral("discName"))), QStringLiteral("Blue Hour"));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("importButton"))), QStringLiteral("Import 3 Tracks"));
    // The disc stays shown and the button usable, so the user can try again without choosing the
    // disc a second time.
    EXPECT_TRUE(harness.find(QStringLiteral("importButton"))->isEnabled());
    EXPECT_TRUE(harness.window()->isVisible());
    EXPECT_TRUE(harness.library().tracks().isEmpty());
}

// A chosen folder that is no disc keeps the disc shown and says so; Escape
// is "Done".
TEST_F(AudioCDImportViewTest, ChoosingAFolderThatIsNotADiscKeepsTheDisc)
{
    std::unique_ptr<MacAudioCDImportModel> model;
    test::ViewHarness harness;
    QQuickWindow *sheet = openSheet(harness, model);
    ASSERT_TRUE(sheet);
    // The chooser is a dialog and not an item of the scene, so it is looked up among the sheet's
    // child objects and handled through its properties.
    QObject *chooser = sheet->findChild<QObject *>(QStringLiteral("discChooser"));
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->property("title").toString(), QStringLiteral("Select an Audio CD"));
    EXPECT_EQ(chooser->property("acceptLabel").toString(), QStringLiteral("Use This Disc"));
    EXPECT_EQ(chooser->property("currentFolder").toUrl(), QUrl::fromLocalFile(root));
    harness.click(QStringLiteral("chooseAnotherButton"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return chooser->property("visible").toBool(); }, 5000));
    // The dialog is only opened and dismissed. The choice itself is passed to the model directly
    // below, which spares the test from working the dialog's controls.
    QMetaObject::invokeMethod(chooser, "reject");

    // The temporary home lies above the disc's folder but is not a disc itself, and the model must
    // not go looking further down.
    model->chooseDisc(QUrl::fromLocalFile(home.path()));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("errorText"))),
        QStringLiteral("That location is not a mounted audio CD. Choose the disc volume containing AIFF tracks."));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("discName"))), QStringLiteral("Blue Hour"));

    // A disc chosen next clears the error line.
    const QString other = test::makeSoxDisc(home.filePath(QStringLiteral("elsewhere")), QStringLiteral("Salt & Static"),
        {QStringLiteral("1 Audio Track.aiff")});
    model->chooseDisc(QUrl::fromLocalFile(other));
    EXPECT_FALSE(harness.find(QStringLiteral("errorLine"))->isVisible());
    EXPECT_EQ(textOf(harness.find(QStringLiteral("discName"))), QStringLiteral("Salt & Static"));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("importButton"))), QStringLiteral("Import 1 Tracks"));

    harness.press(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 5000));
}

TEST_F(AudioCDImportViewTest, WithoutADiscTheSheetInvitesToChooseOne)
{
    // Changed before openSheet(), which reads root when called. The fixture's disc still exists
    // under the old folder, but nothing looks there any more.
    root = home.filePath(QStringLiteral("nothing-mounted"));
    std::unique_ptr<MacAudioCDImportModel> model;
    test::ViewHarness harness;
    ASSERT_TRUE(openSheet(harness, model));
    EXPECT_TRUE(harness.find(QStringLiteral("emptyState"))->isVisible());
    EXPECT_FALSE(harness.find(QStringLiteral("discPanel"))->isVisible());
    EXPECT_EQ(harness.controlsWithoutAccessibleName(), QStringList {});
    // Only controls that can be used now take part: the import button is left out, and the select
    // button stands where the choose-another button was.
    EXPECT_EQ(harness.tabOrder(), (QStringList {"doneButton", "selectDiscButton"}));
    EXPECT_EQ(textOf(harness.find(QStringLiteral("selectDiscButton"))), QStringLiteral("Select Audio CD…"));
}
