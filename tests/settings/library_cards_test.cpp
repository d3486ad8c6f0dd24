// The settings window's library cards over real services: adding music with
// its progress, watched folders through the NAS row and the sheet, and the
// library-safety flows with their shared queue.
#include "platform/async.h"
#include "platform/file_panel_presenter.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/sources/backup_fixture.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/test_files.h"
#include "velmo/design/mac_theme.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/settings/library_safety_queue.h"
#include "velmo/settings/mac_settings_view.h"
#include "velmo/settings/settings_texts.h"
#include "velmo/sources/mac_diagnostics_report.h"
#include "velmo/tools/mac_watched_folders_view.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

using namespace velmo;

namespace {

// Answers each panel with the next scripted choice (none: cancelled) and
// notes the panels asked for.
class ScriptedPanels final : public FilePanelPresenter {
public:
    // The request is noted before the answer is taken, so a panel that the script cancels still
    // shows up in openPanels. Tests rely on this to check the title, prompt and start folder of a
    // cancelled panel.
    QCoro::Task<std::optional<QStringList>> runOpenPanel(OpenPanel panel) override
    {
        openPanels.append(panel);
        co_return next();
    }
    QCoro::Task<std::optional<QString>> runSavePanel(SavePanel panel) override
    {
        savePanels.append(panel);
        const std::optional<QStringList> chosen = next();
        // An answer pushed for a save panel must hold at least one path, because the first entry
        // is taken without a check. Further entries are dropped.
        if (!chosen)
            co_return std::nullopt;
        co_return chosen->constFirst();
    }

    // One queue serves both kinds of panel and is used up from the front, so a test has to push
    // its answers in the order in which the flows will ask for them.
    std::deque<std::optional<QStringList>> answers;
    QList<OpenPanel> openPanels;
    QList<SavePanel> savePanels;

private:
    // An exhausted queue and a queued std::nullopt both read as a cancelled panel. The answer is
    // copied before pop_front, since front() only refers to the element that the pop destroys.
    std::optional<QStringList> next()
    {
        if (answers.empty())
            return std::nullopt;
        std::optional<QStringList> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

// One settings window over the backup fixture's running services.
struct SettingsWindow {
    // `queue` shared with another window; none: the fixture's.
    explicit SettingsWindow(test::BackupServices &services, LibrarySafetyQueue *queue = nullptr)
        : theme(*services.defaults), fixture(*services.defaults, theme), queue(queue ? queue : &fixture.safetyQueue)
    {
        // The view is made in the body because settings() reads the queue, the panels and the
        // fixture, and these must be complete by then. `queue` is already resolved here, to the
        // caller's queue or the fixture's own.
        view = std::make_unique<MacSettingsView>(settings(services));
    }
    // Builds a fresh bundle on every call, pointing at this window's panels and queue and at the
    // given services. A test can therefore change the callbacks in its copy and build a second
    // view from it without touching the one in `view`.
    MacSettingsServices settings(test::BackupServices &services)
    {
        MacSettingsServices settings = fixture.services(*services.library, &panels);
        // These are bare pointers, and the report callback below holds `services` by reference.
        // The services have to outlive the window, so tests declare them first.
        settings.libraryCards.watched = services.watched.get();
        settings.libraryCards.safetyQueue = queue;
        // The callback captures `this` to reach the fixture, so the window must stay at its
        // address for as long as a view can ask for a report. The report is made when the callback
        // runs, not when the settings are built.
        settings.libraryCards.diagnosticsReport = [this, &services] {
            return makeDiagnosticsReport(*services.library, *services.model, fixture.online, false);
        };
        return settings;
    }

    // The order of these members matters. The fixture is built from the theme, and the queue may
    // point into the fixture. The view comes last so that it is destroyed first, while the things
    // its settings point at still exist.
    MacTheme theme;
    test::SettingsFixture fixture;
    LibrarySafetyQueue *queue;
    ScriptedPanels panels;
    std::unique_ptr<MacSettingsView> view;
};

class LibraryCardsTest : public test::BackupTest {
protected:
    // Three tagged FLACs in a folder of the home.
    QString threeFlacs(const QString &name)
    {
        // `name` is both the folder under the home and the first argument for each generated
        // track. Use a new name for each call within a test: QFile::copy does not overwrite, so a
        // repeated name would fail the expectation below.
        const QString folder = home.filePath(name);
        QDir().mkpath(folder);
        const char *titles[] = {"Dawn", "Noon", "Dusk"};
        int hertz = 300;
        for (const char *title : titles) {
            // The tones come out at 410, 520 and 630 Hz, so the three files differ in sound as
            // well as in title.
            hertz += 110;
            EXPECT_TRUE(QFile::copy(test::soxTrack(name, QString::fromLatin1(title), hertz),
                QDir(folder).filePath(QString::fromLatin1(title) + QStringLiteral(".flac"))));
        }
        return folder;
    }
};

} // namespace

// The estimate is elapsed time per finished file times the files left. With 3 of 12 done after 30
// seconds that is 10 seconds each for 9 files, so 90 seconds. With 2 of 6 after 50 seconds it is
// 25 times 4, so 100 seconds. An estimate of 0.4 seconds is shown as 1 second, and a full minute
// drops its zero seconds.
TEST(LibraryCardTexts, RemainingTimeFollowsThePaceSoFar)
{
    MacLibrary library(std::make_shared<MacLibraryStore>(QDir::temp().filePath(QStringLiteral("unused"))));
    const Date start = Date::now();
    const struct {
        int completed;
        int total;
        double elapsed;
        std::optional<double> startedAt; // as the library holds it
        QString text;
    } cases[] = {
        {3, 12, 30, 0, QStringLiteral("About 1 min 30 sec remaining")},
        {2, 6, 50, 0, QStringLiteral("About 1 min 40 sec remaining")},
        {1, 2, 0.4, 0, QStringLiteral("About 1 sec remaining")},
        {2, 4, 60, 0, QStringLiteral("About 1 min remaining")},
        {0, 12, 30, 0, QStringLiteral("Calculating time remaining…")},
        {0, 0, 0, std::nullopt, QStringLiteral("Calculating time remaining…")},
        {12, 12, 30, 0, QStringLiteral("Almost done…")},
        {3, 12, 30, std::nullopt, QStringLiteral("Almost done…")},
    };
    // The last four rows fix the order of the special cases. Nothing finished gives "Calculating",
    // even when there is no start time. Once files are finished, either a missing start time or
    // nothing left to do gives "Almost done".
    for (const auto &c : cases) {
        library.setImportTotal(c.total);
        library.setImportCompleted(c.completed);
        library.setImportStartedAt(c.startedAt ? std::optional(start) : std::nullopt);
        // The current time is passed in as start plus the elapsed seconds, so the test never waits
        // and the pace is the same on every run.
        EXPECT_EQ(MacAddMusicSettingsModel::importRemainingText(library, start.addingSeconds(c.elapsed)), c.text)
            << c.completed << " of " << c.total;
    }
    // The wording for the state without a pace comes from the caller, so other jobs can share the
    // calculation and still announce their own first step.
    EXPECT_EQ(remainingTimeSentence(std::nullopt, 0, QStringLiteral("Starting catalogue lookups…")),
        QStringLiteral("Starting catalogue lookups…"));
}

TEST(LibraryCardTexts, FindArtworkNeedsOnlineFeaturesAlbumsAndNoSearch)
{
    // The first row is the one enabled combination. Each of the next three breaks a single
    // condition, and the last breaks two at once.
    const struct {
        bool finding, online, albums, enabled;
    } cases[] = {{false, true, true, true}, {true, true, true, false}, {false, false, true, false},
        {false, true, false, false}, {true, false, false, false}};
    for (const auto &c : cases)
        EXPECT_EQ(MacLibrarySettingsModel::findArtworkEnabled(c.finding, c.online, c.albums), c.enabled)
            << c.finding << c.online << c.albums;
}

// Only a switch from off to on made while the window is open searches, once
// per switch; the card's subtitle and button follow the online switch.
TEST_F(LibraryCardsTest, TheArtworkOptInSearchesOncePerSwitchOn)
{
    test::BackupServices services = startServices(home.path());
    SettingsWindow window(services);
    int searches = 0;
    int manual = 0;
    // The callbacks are swapped for counters before the view is built from this copy. The window's
    // own view keeps its original settings and is not used here.
    MacSettingsServices settings = window.settings(services);
    settings.libraryCards.startArtworkSearchAfterOptIn = [&] { ++searches; };
    settings.libraryCards.findMissingAlbumArtwork = [&] { ++manual; };
    // Stored before the view exists, so the view opens with the lookup already on. That must not
    // count as a switch, which is why the first `true` in the loop below starts no search.
    services.defaults->set(QStringLiteral("artwork.lookupEnabled"), true);
    MacSettingsView view(settings);
    MacLibrarySettingsModel &card = *view.libraryCard();

    // Starting from on, the values give: no change, off, on (first search), no change, off, no
    // change, on (second search). Seven calls therefore make two searches.
    for (bool value : {true, false, true, true, false, false, true})
        view.setAutomaticArtworkLookup(value);
    EXPECT_EQ(searches, 2);

    // An empty library: nothing to search for.
    window.fixture.online.setEnabled(true);
    EXPECT_FALSE(card.findArtworkEnabled());
    importAndWait(*services.library, {threeFlacs(QStringLiteral("Morning"))});
    // The same card object is asked again after the import, so it has to follow the library's
    // albums without the window being reopened.
    EXPECT_TRUE(card.findArtworkEnabled());
    card.findArtwork();
    EXPECT_EQ(manual, 1);
    window.fixture.online.setEnabled(false);
    EXPECT_FALSE(card.findArtworkEnabled());
    EXPECT_EQ(card.findArtworkSubtitle(),
        QStringLiteral("Turn on Online Features to search MusicBrainz, Cover Art Archive and the iTunes catalogue."));
    // The method checks the condition itself and does not rely on a disabled button, so the direct
    // call leaves the count at 1.
    card.findArtwork();
    EXPECT_EQ(manual, 1);
}

// Three FLACs chosen in the files panel: the live block while they import,
// rows 2 and 5 resting, the ticker only meanwhile, then the summary.
TEST_F(LibraryCardsTest, ChosenFilesImportWithProgressAndASummary)
{
    test::BackupServices services = startServices(home.path());
    SettingsWindow window(services);
    MacAddMusicSettingsModel &card = *window.view->addMusic();
    EXPECT_FALSE(card.showsStatus());
    EXPECT_TRUE(card.chooseFilesEnabled());

    // Collects the successive wordings of the remaining time. Neighbouring repeats are dropped,
    // since the signal can fire several times while the sentence stays the same.
    QStringList seen;
    QObject::connect(&card, &MacAddMusicSettingsModel::importChanged, [&] {
        // The signal may also arrive once the import is over, so the checks for the resting rows
        // and the ticker apply only while the card reports an import.
        if (card.isImporting()) {
            EXPECT_FALSE(card.chooseFilesEnabled());
            EXPECT_FALSE(card.audioCDEnabled());
            EXPECT_TRUE(card.tickerActive());
        }
        if (seen.isEmpty() || seen.constLast() != card.remainingText())
            seen.append(card.remainingText());
    });
    const QString folder = threeFlacs(QStringLiteral("Evening"));
    window.panels.answers.push_back(QStringList {QDir(folder).filePath(QStringLiteral("Dawn.flac")),
        QDir(folder).filePath(QStringLiteral("Noon.flac")), QDir(folder).filePath(QStringLiteral("Dusk.flac"))});
    // The awaited flow ends when the import has been started, not when it is finished. That is why
    // the next line still expects a running import and the one after it waits for the library, for
    // up to a minute.
    QCoro::waitFor(card.runChooseMusicFiles());
    EXPECT_TRUE(card.isImporting());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.library->isImporting(); }, 60000));

    EXPECT_EQ(window.panels.openPanels.constFirst().title, QStringLiteral("Import music into Velmo"));
    EXPECT_TRUE(window.panels.openPanels.constFirst().startFolder.isEmpty());
    ASSERT_FALSE(seen.isEmpty());
    // No file is finished at the first signal, so there is no pace yet to estimate from.
    EXPECT_EQ(seen.constFirst(), QStringLiteral("Calculating time remaining…"));
    EXPECT_EQ(services.library->tracks().size(), 3);
    EXPECT_EQ(card.status(), QStringLiteral("3 added"));
    EXPECT_TRUE(card.showsStatus());
    EXPECT_FALSE(card.isImporting());
    EXPECT_FALSE(card.tickerActive());
    EXPECT_TRUE(card.chooseFilesEnabled());
    EXPECT_TRUE(card.audioCDEnabled());

    // The AirDrop panel opens in Downloads; cancelling it imports nothing.
    QCoro::waitFor(card.runImportAirDroppedMusic());
    // No answer was pushed for this panel, so it counts as cancelled, yet it was recorded and its
    // start folder can be checked. The summary of the import before it must survive.
    EXPECT_EQ(window.panels.openPanels.constLast().startFolder, QDir::home().filePath(QStringLiteral("Downloads")));
    EXPECT_FALSE(services.library->isImporting());
    EXPECT_EQ(card.status(), QStringLiteral("3 added"));
    EXPECT_TRUE(card.notImportedText().isEmpty());

    // A file that does not read is named from the card.
    const QString broken = QDir(folder).filePath(QStringLiteral("Broken.flac"));
    // The name has a music ending but the content is plain text, so the file is taken up by the
    // import and fails only when it is read.
    test::writeFile(broken, "no audio here");
    window.panels.answers.push_back(QStringList {broken});
    QCoro::waitFor(card.runChooseMusicFiles());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !services.library->isImporting(); }, 60000));
    // The summary describes the latest import alone: the earlier "3 added" is replaced, not added
    // to.
    EXPECT_EQ(card.status(), QStringLiteral("1 unreadable"));
    EXPECT_EQ(card.notImportedText(), QStringLiteral("1 file not imported"));
    EXPECT_EQ(card.notImportedFiles(), QStringList {broken});
}

// A new NAS folder is watched and scanned; chosen again it is refused with
// the window's alert and no scan; one added during a scan is scanned after
// it; the sheet lists the folders and "Stop Watching" removes one.
TEST_F(LibraryCardsTest, NasFoldersAreWatchedAndScannedOnce)
{
    test::BackupServices services = startServices(home.path());
    SettingsWindow window(services);
    MacAddMusicSettingsModel &card = *window.view->addMusic();
    MacWatchedFolders &watched = *services.watched;
    const QString nas = threeFlacs(QStringLiteral("NAS"));

    window.panels.answers.push_back(QStringList {nas});
    QCoro::waitFor(card.runConnectNASFolder());
    // Both conditions are needed. Before the scan has begun `scanning` is false too, so the
    // presence of a result is what shows that a scan has run to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watched.scanning() && watched.lastResult().has_value(); }, 60000));
    EXPECT_EQ(watched.lastResult()->added, 3);
    EXPECT_EQ(services.library->tracks().size(), 3);
    EXPECT_TRUE(window.view->libraryToolsMessage().isEmpty());
    // This refers into the list of recorded panels, which may move its elements when another panel
    // is appended. It is read only before the next panel opens.
    const OpenPanel &panel = window.panels.openPanels.constFirst();
    EXPECT_EQ(panel.title, QStringLiteral("Connect a NAS Music Folder"));
    EXPECT_EQ(panel.prompt, QStringLiteral("Watch Folder"));
    EXPECT_TRUE(panel.canChooseDirectories && !panel.canChooseFiles && !panel.allowsMultipleSelection);

    // The spy starts after the first scan, so any signal it counts would come from choosing the
    // same folder again.
    QSignalSpy scans(&watched, &MacWatchedFolders::scanningChanged);
    window.panels.answers.push_back(QStringList {nas});
    QCoro::waitFor(card.runConnectNASFolder());
    EXPECT_EQ(window.view->libraryToolsMessage(),
        QStringLiteral("That folder is already watched, or Velmo could not keep permission to access it."));
    // Runs the event loop for a moment, so that a scan queued by mistake would have had the chance
    // to start and be counted.
    QTest::qWait(50);
    EXPECT_EQ(scans.count(), 0);
    window.view->setLibraryToolsMessage({});

    // During a scan of the first folder a second one is added: scanned after it.
    const QString second = threeFlacs(QStringLiteral("Shelf"));
    // A fourth file in the folder already watched gives the next scan exactly one new track to
    // find.
    QFile::copy(test::soxTrack(QStringLiteral("NAS"), QStringLiteral("Late"), 990), QDir(nas).filePath("Late.flac"));
    // The task is kept instead of awaited. The scan begins at the call, so the second folder can
    // be added while it is under way.
    QCoro::Task<MacWatchedFolders::ScanResult> running = watched.scan(*services.library);
    ASSERT_TRUE(watched.scanning());
    window.panels.answers.push_back(QStringList {second});
    QCoro::waitFor(card.runConnectNASFolder());
    // The running scan keeps to its own work: it reports the one late file, neither the three
    // tracks already known nor the ones from the folder added meanwhile.
    const MacWatchedFolders::ScanResult first = QCoro::waitFor(std::move(running));
    EXPECT_EQ(first.added, 1);
    // Three tracks from the first import, one late file and three from the second folder make 7.
    // The count alone is not enough, because the last track can arrive before the scan has ended
    // and stored its result.
    ASSERT_TRUE(QTest::qWaitFor([&] { return services.library->tracks().size() == 7 && !watched.scanning(); }, 60000));
    EXPECT_EQ(watched.lastResult()->added, 3);

    // The sheet's manager lists both and stops watching one.
    MacWatchedFoldersView &sheet = *window.view->watchedFolders();
    ASSERT_EQ(sheet.folders().size(), 2);
    EXPECT_EQ(sheet.folders().constFirst().toMap().value(QStringLiteral("name")), QStringLiteral("NAS"));
    EXPECT_TRUE(sheet.scanEnabled());
    EXPECT_EQ(sheet.scanButtonTitle(), QStringLiteral("Scan Now"));
    // Folders are listed in the order they were added, so the last is "Shelf". Removal goes by id,
    // not by name or position.
    sheet.stopWatching(sheet.folders().constLast().toMap().value(QStringLiteral("id")).toString());
    ASSERT_EQ(sheet.folders().size(), 1);
    EXPECT_EQ(sheet.status(), QStringLiteral("Stopped watching Shelf. Music remains in your library."));
    EXPECT_EQ(services.library->tracks().size(), 7);
}

// Export, a tampered restore, a valid restore that the running services then
// leave alone, a flow of another window that waits for the running one, and
// diagnostics without the home folder in them.
TEST_F(LibraryCardsTest, SafetyFlowsReportOneSentenceAndRunInTurn)
{
    test::BackupServices services = makeLibrary();
    SettingsWindow window(services);
    MacLibrarySafetySettingsModel &card = *window.view->librarySafety();
    EXPECT_TRUE(card.exportEnabled());

    // Cancelled: nothing written, nothing said.
    QCoro::waitFor(card.runExportLibraryBackup());
    EXPECT_TRUE(window.view->libraryToolsMessage().isEmpty());
    EXPECT_EQ(window.panels.savePanels.constFirst().proposedFileName, QStringLiteral("velmo Library Backup.zip"));

    const QString backup = home.filePath(QStringLiteral("velmo Library Backup.zip"));
    window.panels.answers.push_back(QStringList {backup});
    QCoro::waitFor(card.runExportLibraryBackup());
    // A second export made directly by the package service supplies the expected number of
    // entries, so the message is checked against the real library and not a fixed count. The
    // library must not change between the two exports.
    const Result<MacLibraryPackageService::Manifest> manifest
        = MacLibraryPackageService::exportPackage(libraryFolder, home.filePath(QStringLiteral("check.zip")));
    ASSERT_TRUE(manifest.ok());
    EXPECT_EQ(window.view->libraryToolsMessage(),
        QStringLiteral("Backup saved with %1 verified library files. Audio was not included.")
            .arg(manifest->entries.size()));
    EXPECT_FALSE(card.running());

    // A changed byte in the index: refused, the library folder as it was.
    const QString tampered = home.filePath(QStringLiteral("tampered.zip"));
    const QString unpacked = home.filePath(QStringLiteral("tampered"));
    QDir().mkpath(unpacked);
    test::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), backup, QStringLiteral("-d"), unpacked});
    QFile index(QDir(unpacked).filePath(MacLibraryStore::kIndexFileName));
    ASSERT_TRUE(index.open(QIODevice::ReadWrite));
    QByteArray bytes = index.readAll();
    // The middle byte becomes 'a', or 'b' if it was 'a' already, so the content is certain to
    // differ while its length stays the same.
    bytes[bytes.size() / 2] = bytes[bytes.size() / 2] == 'a' ? 'b' : 'a';
    // readAll left the position at the end. Writing from the start replaces the old bytes exactly,
    // and no truncation is needed because the length is unchanged.
    index.seek(0);
    index.write(bytes);
    // Closing writes out the buffered data before the zip tool reads the file.
    index.close();
    // Changing into the folder keeps the entry names relative, as a restore looks them up. The zip
    // tool computes new checksums, so the archive is sound as a zip and only the backup's own
    // integrity record can reveal the changed byte.
    test::runTool(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("cd '%1' && zip -q -0 -r '%2' .").arg(unpacked, tampered)});
    const QMap<QString, QByteArray> before = test::folderDigests(libraryFolder);
    window.panels.answers.push_back(QStringList {tampered});
    // The flow runs up to its confirmation and stops there, so the task is held while the test
    // answers. Awaiting it here would never return.
    QCoro::Task<> restoring = card.runRestoreBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.confirmingRestore(); }));
    EXPECT_FALSE(card.restoreEnabled());
    card.confirmRestore();
    QCoro::waitFor(std::move(restoring));
    EXPECT_EQ(window.view->libraryToolsMessage(),
        QStringLiteral("The backup entry library-v1.json failed integrity validation."));
    // Comparing digests of the whole folder also catches stray or half-restored files, not only a
    // changed index.
    EXPECT_EQ(test::folderDigests(libraryFolder), before);

    // "Cancel" in the confirmation: nothing happens.
    window.view->setLibraryToolsMessage({});
    window.panels.answers.push_back(QStringList {backup});
    QCoro::Task<> cancelled = card.runRestoreBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.confirmingRestore(); }));
    card.cancelRestore();
    QCoro::waitFor(std::move(cancelled));
    EXPECT_TRUE(window.view->libraryToolsMessage().isEmpty());
    EXPECT_EQ(test::folderDigests(libraryFolder), before);

    // A valid restore, and meanwhile a second window's diagnostics, which
    // wait for it.
    SettingsWindow other(services, &window.fixture.safetyQueue);
    MacLibrarySafetySettingsModel &otherCard = *other.view->librarySafety();
    // Both windows append to one list, so its size tells how many flows have reported, whichever
    // window they belong to.
    QStringList outcomes;
    QObject::connect(window.view.get(), &MacSettingsView::libraryToolsMessageChanged,
        [&] { outcomes << window.view->libraryToolsMessage(); });
    QObject::connect(other.view.get(), &MacSettingsView::libraryToolsMessageChanged,
        [&] { outcomes << other.view->libraryToolsMessage(); });
    // The worker held, so that the restore's turn lasts until released.
    QSemaphore gate;
    // The semaphore starts without permits, so this job blocks the queue's worker until the
    // release below. Any restore confirmed meanwhile can take its turn but cannot finish.
    QCoro::Task<> held = window.fixture.safetyQueue.executor().run([&gate] { gate.acquire(); });
    window.panels.answers.push_back(QStringList {backup});
    QCoro::Task<> restore = card.runRestoreBackup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.confirmingRestore(); }));
    card.confirmRestore();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.fixture.safetyQueue.isBusy(); }));
    // A second window's restore waits for the first instead of writing the
    // same folder beside it.
    other.panels.answers.push_back(QStringList {backup});
    QCoro::Task<> second = otherCard.runRestoreBackup();
    // The second window still asks its question at once. The waiting starts only after the
    // confirmation, when the flow needs its turn in the shared queue.
    ASSERT_TRUE(QTest::qWaitFor([&] { return otherCard.confirmingRestore(); }));
    otherCard.confirmRestore();
    QTest::qWait(100);
    EXPECT_TRUE(outcomes.isEmpty());
    // Waiting for a turn already counts as running, so this window offers none of its three
    // actions until its own restore is done.
    EXPECT_TRUE(otherCard.running());
    EXPECT_FALSE(otherCard.exportEnabled() || otherCard.restoreEnabled() || otherCard.diagnosticsEnabled());
    // Releasing the worker lets the blocking job end, then the first restore, then the second. The
    // tasks are awaited in that order.
    gate.release();
    QCoro::waitFor(std::move(held));
    QCoro::waitFor(std::move(restore));
    QCoro::waitFor(std::move(second));
    ASSERT_EQ(outcomes.size(), 2);
    for (const QString &outcome : std::as_const(outcomes)) {
        // Only the beginning and end of the sentence are compared, because the part between them
        // depends on the backup that was restored.
        EXPECT_TRUE(outcome.startsWith(QStringLiteral("Restored the backup from "))) << outcome.toStdString();
        EXPECT_TRUE(outcome.endsWith(
            QStringLiteral(". Quit and reopen Velmo to load it. Your pre-restore files were preserved.")));
    }

    // Diagnostics: the counts, without the home folder.
    const QString report = home.filePath(QStringLiteral("Reports/velmo Diagnostics.json"));
    QDir().mkpath(QFileInfo(report).path());
    other.panels.answers.push_back(QStringList {report});
    QCoro::waitFor(otherCard.runExportDiagnostics());
    EXPECT_EQ(other.view->libraryToolsMessage(),
        QStringLiteral("Privacy-scrubbed diagnostics saved. No file paths, API keys, prompts, listening history or "
                       "audio were included."));
    EXPECT_EQ(other.panels.savePanels.constLast().proposedFileName, QStringLiteral("velmo Diagnostics.json"));
    const QByteArray written = test::readFile(report);
    EXPECT_TRUE(written.contains("\"songCount\""));
    // Both the test's home and the home folder Qt reports are searched for, in the byte form used
    // for file names.
    EXPECT_FALSE(written.contains(QFile::encodeName(home.path())));
    EXPECT_FALSE(written.contains(QFile::encodeName(QDir::homePath())));

    // The restored index stays as restored while the old library runs on.
    const QMap<QString, QByteArray> restored = test::folderDigests(libraryFolder);
    // A change to the library and a full scan are both tried, since either could otherwise write
    // the old state, still held in memory, over the restored index.
    services.library->toggleFavorite(services.library->tracks().constFirst());
    QCoro::waitFor(services.watched->scan(*services.library));
    EXPECT_EQ(test::folderDigests(libraryFolder), restored);
}
