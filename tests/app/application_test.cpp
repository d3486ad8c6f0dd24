/*
 * Runs the built binary as a separate process and judges it from outside: by its exit status, the
 * files it leaves, its answers on the session bus, its port and the windows on the X server. A
 * typical test writes settings and a library to disk, starts the application through the fixture,
 * checks it in a callback while it runs, and reads the files again once it has quit. The two
 * processes share no memory, so whatever the application is to find must be on disk before the
 * launch.
 */
#include "platform/app_paths.h"
#include "platform/json_coding.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "shared/widget_snapshots.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/mpris_client.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo/app/mac_app_bus.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/library/track.h"
#include "velmo/library/track_reader.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/sources/welcome_album.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>

using namespace velmo;

// Children inherit the environment of this process, and libraryFolder() names the folder in the
// temporary home where a test prepares the library and later looks for results. A test that needs
// another starting state changes the settings after SetUp and before its launch.
class ApplicationTest : public velmo::test::TempHomeTest {
protected:
    // Every launch has online features off: its cover and metadata look-ups
    // would reach the real services. The welcome album counts as seeded, so
    // that each test starts over the library it makes.
    void SetUp() override
    {
        // The settings go to the file at the standard path, since the application reads them from
        // there in its own process.
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.set(OnlineFeatures::kEnabledKey, false);
        defaults.set(MacAppServices::kWelcomeAlbumSeededKey, true);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no application is
        // launched when these settings could not be written.
        ASSERT_TRUE(defaults.synchronize());
    }

    // Starts the application offscreen, lets it run (`whileRunning` is
    // called then), then asks it to quit: status 0 means its event loop was
    // reached, after the start-up work.
    void runApplicationOnce(const QProcessEnvironment &extra = {}, const std::function<void()> &whileRunning = {},
        const QString &binary = QStringLiteral(VELMO_APP_BINARY))
    {
        // A fatal check in here leaves this helper but not the test that called it. QProcess kills
        // a child that is still running when it is destroyed, so an early return leaves no
        // application behind for the next test.
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Added last, so that a caller's values replace inherited ones; the tests without a sound
        // server or a session bus depend on that.
        environment.insert(extra);
        app.setProcessEnvironment(environment);
        app.start(binary, {});
        ASSERT_TRUE(app.waitForStarted());
        // The result wanted is a timeout: an application that ends by itself within 1.5 seconds
        // has failed to start or has handed its work to another instance. waitForFinished() also
        // returns false for a process that is already over, so the state is checked as well.
        EXPECT_FALSE(app.waitForFinished(1500)) << app.readAllStandardError().toStdString();
        ASSERT_EQ(app.state(), QProcess::Running);
        // On a busy machine the start-up may not have set up its handler yet,
        // and an uncaught SIGTERM ends the process instead of asking it to quit.
        ASSERT_TRUE(catchesSigterm(app.processId(), QDeadlineTimer(30000)));
        // A failed ASSERT inside the callback returns from the callback alone. The signal below is
        // still sent and the exit is still checked.
        if (whileRunning)
            whileRunning();
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(10000));
        // An exit code means something just for a process that ended by itself, so a crash is told
        // apart first.
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    }

    // Waits until the process has a handler for SIGTERM, as /proc tells it;
    // false when the deadline passes first.
    static bool catchesSigterm(qint64 pid, QDeadlineTimer deadline)
    {
        // The file is opened anew in each round because its content is a snapshot taken on
        // reading. The body runs before the deadline is looked at, so even an expired deadline
        // gets one check.
        do {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    bool ok = false;
                    // SigCgt is a hexadecimal mask in which signal n has bit n - 1. SIGTERM is 15,
                    // so its bit is 14, or 0x4000: a mask of 0000000000004000 would mean that this
                    // signal alone has a handler. The 7 skipped characters are "SigCgt:", and
                    // trimmed() drops the tab after them.
                    const quint64 caught = line.startsWith("SigCgt:") ? line.mid(7).trimmed().toULongLong(&ok, 16) : 0;
                    // `ok` stays false for lines of other kinds and for a mask that does not
                    // parse, so neither is taken for an answer.
                    if (ok && (caught & (quint64(1) << (SIGTERM - 1))))
                        return true;
                }
            }
            QThread::msleep(10);
        } while (!deadline.hasExpired());
        return false;
    }

    // The library folder the application uses under this test's data home.
    QString libraryFolder() const { return QDir(home.dataHome()).filePath(QStringLiteral("app.velmo.mac")); }
};

// The application starts, shows its window and leaves with status 0 when the
// session asks it to quit.
TEST_F(ApplicationTest, StartsAndQuitsCleanly)
{
    // The checks are those of the helper: still running after 1.5 seconds, then a normal exit with
    // code 0 within 10 seconds of SIGTERM.
    runApplicationOnce();
}

// A first start in an empty home copies the welcome album that the build
// made into the library folder, whole and with its cover, and imports it;
// the next start copies and imports nothing, even a track deleted since.
TEST_F(ApplicationTest, AFirstStartSeedsTheWelcomeAlbumOnce)
{
    {
        // Takes back the flag that SetUp stored, which makes this a first start. The object ends
        // with the block; what the application stores is read later through a fresh one.
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.remove(MacAppServices::kWelcomeAlbumSeededKey);
        ASSERT_TRUE(defaults.synchronize());
    }
    const QString resources = QStringLiteral(VELMO_BINARY_DIR "/share/velmo");
    QStringList shipped = bundledWelcomeTrackURLs(resources);
    // Sorted and counted first, because the comparison below walks this list: an empty one would
    // pass without comparing a single file.
    shipped.sort();
    ASSERT_EQ(shipped.size(), 3);
    const QString cover = QDir(resources).filePath(WelcomeAlbum::title() + QStringLiteral(".jpg"));
    ASSERT_TRUE(QFile::exists(cover));
    MacLibraryStore store(libraryFolder());
    // An index that does not decode counts as an empty library, so polling can begin before the
    // application has written its first index.
    const auto libraryTracks = [&store] {
        const auto decoded = store.decodeIndex(test::readFile(store.indexPath()), true);
        return decoded ? decoded->records : QList<MacTrack>();
    };

    // The import goes on while the application runs. Without this wait the quit signal could
    // arrive before the third track is in the index.
    runApplicationOnce({}, [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return libraryTracks().size() == 3; }, 30000)); });
    const QDir album(QDir(libraryFolder()).filePath(QStringLiteral("Bundled Music/") + WelcomeAlbum::title()));
    // Hidden files are listed too, so a temporary copy left under a dot name would show up here.
    // The cover is named after the album among the resources but has to be called folder.jpg in
    // the library.
    EXPECT_EQ(album.entryList(QDir::Files | QDir::Hidden, QDir::Name),
        QStringList({"folder.jpg", "welcome-1.m4a", "welcome-2.m4a", "welcome-3.m4a"}));
    for (const QString &track : std::as_const(shipped))
        EXPECT_EQ(test::readFile(album.filePath(QFileInfo(track).fileName())), test::readFile(track))
            << track.toStdString();
    EXPECT_EQ(test::readFile(album.filePath(QStringLiteral("folder.jpg"))), test::readFile(cover));
    // Taken after the first run has ended and kept for the last check, which compares the records
    // of the second run with these.
    const QList<MacTrack> imported = libraryTracks();
    for (const MacTrack &track : imported) {
        EXPECT_EQ(track.descriptor.album, WelcomeAlbum::title());
        EXPECT_EQ(track.descriptor.artist, QStringLiteral("Velmo"));
        EXPECT_TRUE(track.artworkData);
    }
    EXPECT_EQ(UserDefaults(UserDefaults::standardFilePath()).boolValue(MacAppServices::kWelcomeAlbumSeededKey), true);

    // The seeded flag is still set, so the second start must not bring the file back. The library
    // must also stay equal to `imported`, which includes the record of the track whose file is
    // gone.
    ASSERT_TRUE(QFile::remove(album.filePath(QStringLiteral("welcome-2.m4a"))));
    runApplicationOnce();
    EXPECT_FALSE(album.exists(QStringLiteral("welcome-2.m4a")));
    EXPECT_EQ(libraryTracks(), imported);
}

// Good, damaged and foreign library folders: the application loads each at
// start and, since none needs rewriting, touches none of their files.
TEST_F(ApplicationTest, StartingLeavesEveryLibraryFolderAsItWas)
{
    // Both tracks carry the same cover. Covers are stored under the hash of their bytes, so the
    // last fixture takes the cover from both by deleting one file.
    const QList<MacTrack> tracks {test::makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), test::makeCover(1)),
        test::makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), test::makeCover(1))};
    // Each function turns a freshly saved folder into one kind of damaged folder; the "good" one
    // changes nothing and serves as the plain case.
    const std::vector<std::pair<const char *, std::function<void(MacLibraryStore &)>>> fixtures {
        {"good", [](MacLibraryStore &) {}},
        {"foreign schema",
            [](MacLibraryStore &store) {
                // Just the version number is changed, to one above the 3 that the application
                // itself writes. The records stay well formed, so the number is the sole reason to
                // treat the document as foreign.
                QJsonObject document = QJsonDocument::fromJson(test::readFile(store.indexPath())).object();
                document.insert(QStringLiteral("schemaVersion"), 4);
                test::writeFile(store.indexPath(), QJsonDocument(document).toJson());
            }},
        {"truncated, no backup",
            [](MacLibraryStore &store) {
                // The first 100 bytes are no complete JSON document, and without the backup there
                // is nothing to fall back on. An application that started over with an empty index
                // here would destroy what could still be recovered.
                test::writeFile(store.indexPath(), test::readFile(store.indexPath()).left(100));
                QFile::remove(store.backupPath());
            }},
        {"cover missing from both documents",
            [](MacLibraryStore &store) { QFile::remove(store.coverPath(sha256HexOfData(test::makeCover(1)))); }},
    };
    for (const auto &[name, damage] : fixtures) {
        SCOPED_TRACE(name);
        MacLibraryStore store(libraryFolder());
        // Saved twice because the first save has no earlier index to keep as a backup, while the
        // second one does. The fixtures can then damage the index and the backup separately.
        ASSERT_TRUE(store.save(tracks));
        ASSERT_TRUE(store.save(tracks));
        // A further file in the folder that the store did not write; the digests cover it as well.
        test::writeFile(QDir(libraryFolder()).filePath(QStringLiteral("favorites-v1.json")), "[\"x\"]");
        damage(store);
        // Taken after the damage and before the launch, so the comparison shows what the
        // application did and not what the fixture did.
        const auto before = test::folderDigests(libraryFolder());
        runApplicationOnce();
        EXPECT_EQ(test::folderDigests(libraryFolder()), before);
        // The next round must begin with an empty folder, otherwise a damaged index or an old
        // backup would be carried into it.
        QDir(libraryFolder()).removeRecursively();
    }
}

// An index of the older schema is rewritten at start, which shows the
// application loaded the library of its data home.
TEST_F(ApplicationTest, StartingRewritesAnOlderIndexInTheDataHome)
{
    // Built by hand and written as plain bytes, since saving through the store would produce the
    // current schema.
    const QByteArray older = QJsonDocument(QJsonObject {{QStringLiteral("schemaVersion"), 2},
                                               {QStringLiteral("records"), QJsonArray {test::makeTrack(1).toJson()}}})
                                 .toJson();
    MacLibraryStore store(libraryFolder());
    test::writeFile(store.indexPath(), older);
    runApplicationOnce();
    // The old document has to survive byte for byte as the backup, while the index beside it has
    // moved from version 2 to version 3.
    EXPECT_EQ(test::readFile(store.backupPath()), older);
    EXPECT_EQ(MacLibraryStore::peekSchemaVersion(test::readFile(store.indexPath())), 3);
}

// The background pass measures the library's tracks and stores their gains.
TEST_F(ApplicationTest, StartingMeasuresTheLoudnessOfTheLibrary)
{
    const QString path = home.filePath(QStringLiteral("music/tone.wav"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // 3 * 44100 is 132300 samples, which is three seconds at 44100 Hz. The pass needs real audio
    // to measure, so a record without a file would not do here.
    ASSERT_TRUE(QFile::copy(test::makeMedia(QStringLiteral("tone-3s.wav"), test::sineInput(3 * 44100)), path));
    const std::optional<MacTrack> track = TrackReader::read(path, false);
    ASSERT_TRUE(track);
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save({*track}));
    const QString gains = QDir(libraryFolder()).filePath(QStringLiteral("loudness.json"));
    runApplicationOnce({}, [&] {
        // Waits for the file to appear, for up to a minute. A timeout is not reported here: the
        // comparison of the keys after the run fails instead. Sleeping is enough because nothing
        // in this process has to handle events meanwhile.
        for (QDeadlineTimer deadline(60000); !QFile::exists(gains) && !deadline.hasExpired();)
            QThread::msleep(50);
    });
    const QJsonObject stored = QJsonDocument::fromJson(test::readFile(gains)).object();
    // One track gives exactly one entry, stored under the text of the UUID derived from its
    // library id, not under the library id itself.
    EXPECT_EQ(stored.keys(), QStringList {Json::uuidText(Track::stableUUID(track->libraryID))});
}

// With no sound server to be had, the application still starts, puts the
// saved session back against its library (writing it back, or deleting it
// when none of its tracks is left) and quits cleanly.
TEST_F(ApplicationTest, StartingRestoresThePlaybackSessionWithoutASoundServer)
{
    const QList<MacTrack> tracks {test::makeTrack(1), test::makeTrack(2)};
    MacLibraryStore store(libraryFolder());
    ASSERT_TRUE(store.save(tracks));
    QProcessEnvironment noSoundServer;
    // A socket path that does not exist makes the connection fail at once, even on a machine where
    // a sound server is running.
    noSoundServer.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/velmo-no-server"));

    struct Case {
        const char *name;
        QString currentTrackID;
        bool kept;
    };
    // The first session points to a track that was saved above, the second to an id that no record
    // has. `kept` says whether a session should remain after the run.
    const Case cases[] = {
        {"its tracks are in the library", tracks[1].libraryID, true},
        {"its tracks are gone", QStringLiteral("gone"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MacPlaybackSession session;
        session.queueIDs = {c.currentTrackID};
        session.currentTrackID = c.currentTrackID;
        session.elapsed = 5;
        session.duration = 100;
        // One minute after the reference date, which lies in 2001. Any session written back with
        // the present time is therefore later, and the check at the end can tell a rewritten
        // session from an untouched one.
        session.savedAt = Date::fromReference(60);
        {
            // The block ends this settings object before the launch. After the run a new one is
            // made, so that the session is read from what the application left on disk.
            UserDefaults defaults(UserDefaults::standardFilePath());
            MacPlaybackPersistence(defaults).saveSession(session);
            ASSERT_TRUE(defaults.synchronize());
        }
        runApplicationOnce(noSoundServer);
        UserDefaults defaults(UserDefaults::standardFilePath());
        const std::optional<MacPlaybackSession> restored = MacPlaybackPersistence(defaults).load().session;
        // This also guards the lines below, which read through `restored` and may run just when it
        // holds a session.
        ASSERT_EQ(restored.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(restored->currentTrackID, c.currentTrackID);
            // The position must come back unchanged: with no sound server the restored track
            // cannot have played on from 5 seconds.
            EXPECT_EQ(restored->elapsed, 5);
            EXPECT_GT(restored->savedAt, session.savedAt); // written back at start
        }
    }
}

// On the session bus as a media player: the restored track waits, paused,
// and media controls see it; the name goes when the application quits.
TEST_F(ApplicationTest, PublishesItselfAsAMediaPlayer)
{
    const QList<MacTrack> tracks {test::makeTrack(1), test::makeTrack(2)};
    MacLibraryStore store(libraryFolder());
    ASSERT_TRUE(store.save(tracks));
    {
        // The current track is the second in the queue, so an application that ignored the session
        // and took the first track would be found out by the title.
        MacPlaybackSession session;
        session.queueIDs = {tracks[0].libraryID, tracks[1].libraryID};
        session.currentTrackID = tracks[1].libraryID;
        session.elapsed = 5;
        session.duration = 100;
        UserDefaults defaults(UserDefaults::standardFilePath());
        MacPlaybackPersistence(defaults).saveSession(session);
        ASSERT_TRUE(defaults.synchronize());
    }
    test::MprisClient client(QStringLiteral("org.mpris.MediaPlayer2.velmo"));
    // A player that already held this name would answer the questions below in place of the
    // application under test.
    ASSERT_FALSE(client.hasOwner());

    // Started here directly, so the checks begin as soon as the name appears on the bus. If one of
    // the fatal checks fails, the destructor of `app` ends the process.
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(VELMO_APP_BINARY), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&client] { return client.hasOwner(); }, 20000))
        << app.readAllStandardError().toStdString();

    const auto playerctl = [](const QStringList &arguments) {
        return test::MprisClient::playerctl(QStringList {"--player=velmo"} + arguments).output;
    };
    EXPECT_EQ(playerctl({"status"}), QStringLiteral("Paused"));
    // MPRIS gives lengths in microseconds: 202000000 is 202 seconds. The session says 100, so the
    // value shown has to come from the track in the library.
    EXPECT_EQ(playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"}),
        QStringLiteral("Song 2|Night Owls|Blue Hour|202000000"));
    EXPECT_EQ(client.property(QStringLiteral("Identity"), test::MprisClient::kRootInterface), QStringLiteral("Velmo"));

    // The same wait as in runApplicationOnce: a SIGTERM before the handler is set up would end the
    // process without a normal exit.
    ASSERT_TRUE(catchesSigterm(app.processId(), QDeadlineTimer(30000)));
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_FALSE(client.hasOwner());
}

// Without a session bus there are no media controls, and nothing else is
// missing.
TEST_F(ApplicationTest, StartsWithoutASessionBus)
{
    // The address replaces the inherited one and leads to a socket that does not exist, so
    // connecting fails. The application must take that as a missing feature and still quit with
    // code 0.
    QProcessEnvironment noBus;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/velmo-no-bus"));
    runApplicationOnce(noBus);
}

// With remote control left on, the started application serves it on port 8081
// (in the test environment's private network) and wants the code; left off,
// or never set, the port stays closed.
TEST_F(ApplicationTest, ServesRemoteControlWhenLeftOn)
{
    // Curl drops the body and prints just the status code, which is 000 when no HTTP answer came.
    // If curl itself hangs for 10 seconds the result is empty, which matches neither expected
    // value.
    const auto answerOf = [] {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:8081/v1/remote/state")});
        return curl.waitForFinished(10000) ? curl.readAllStandardOutput() : QByteArray();
    };
    // Three states, since a key that was never set is not the same as one stored as false. The
    // empty optional removes the key, so the application's own default is what counts.
    for (const std::optional<bool> enabled :
        {std::optional<bool>(true), std::optional<bool>(false), std::optional<bool>()}) {
        SCOPED_TRACE(enabled ? (*enabled ? "on" : "off") : "never set");
        {
            UserDefaults defaults(UserDefaults::standardFilePath());
            if (enabled)
                defaults.set(QStringLiteral("mac.remoteControl.enabled"), *enabled);
            else
                defaults.remove(QStringLiteral("mac.remoteControl.enabled"));
            ASSERT_TRUE(defaults.synchronize());
        }
        // 401 shows that the server is up and refuses a request that carries no code; 000 shows
        // that nothing listens. A key never set is expected to behave like "off".
        const QByteArray expected = enabled.value_or(false) ? "401" : "000";
        // Kept outside the callback so that the last answer outlives the run. The result of the
        // wait can be ignored because the comparison after the run fails on a wrong answer and
        // prints it.
        QByteArray answer;
        runApplicationOnce({}, [&] {
            // Start-up may still be under way: wait for the answer expected.
            (void)QTest::qWaitFor(
                [&] {
                    answer = answerOf();
                    return answer == expected;
                },
                20000);
        });
        EXPECT_EQ(answer, expected);
    }
}

namespace {

// Stands in for a running Velmo on the bus: notes what it is asked.
class RecordingInstance : public MacAppBusTarget {
public:
    // Requests in the order they arrive. The test compares the whole list at its end, so an extra,
    // lost or reordered request fails too.
    QStringList calls;

    void activate() override { calls << QStringLiteral("Activate"); }
    void openURL(const QString &link) override { calls << QStringLiteral("OpenURL ") + link; }
    std::optional<MacIntentError> runIntent(const QString &name) override
    {
        // Fails for any name it is given, so that a launch with an intent has an error to report.
        calls << name;
        return MacIntentError::emptyLibrary();
    }
    // Opens for one prompt, is busy for any other.
    std::variant<QString, MacIntentError> createAIMix(const QString &prompt) override
    {
        calls << QStringLiteral("CreateAIMix ") + prompt;
        // The match is exact: a prompt cut at its space, or passed on with its quotes, would get
        // the busy error instead.
        if (prompt == QLatin1String("late night"))
            return QStringLiteral("Your mix request is open in Velmo.");
        return MacIntentError {QStringLiteral("app.velmo.mac.Error.Busy"), QStringLiteral("A mix request is open.")};
    }
};

// An exit code of -1 stands for a process that crashed; it cannot be mistaken for the 0, 1 and 2
// that the tests expect.
struct Launch {
    int exitCode = -1;
    QString errors;
    QString output;
};

// Runs the binary to its end while this process's event loop serves the bus.
Launch launch(const QStringList &arguments)
{
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(VELMO_APP_BINARY), arguments);
    EXPECT_TRUE(app.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&app] { return app.state() == QProcess::NotRunning; }, 30000));
    return {app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1,
        QString::fromUtf8(app.readAllStandardError()), QString::fromUtf8(app.readAllStandardOutput())};
}

QStringList mprisPlayers()
{
    QStringList players;
    // Lists the players of the whole session, not just Velmo, so a test that counts them relies on
    // a bus without other media players.
    for (const QString &name : QDBusConnection::sessionBus().interface()->registeredServiceNames().value()) {
        if (name.startsWith(QLatin1String("org.mpris.MediaPlayer2.")))
            players << name;
    }
    return players;
}

} // namespace

// A later launch hands its request to the instance owning the name and ends:
// a link as the exact text, nothing as Activate, an intent's failure as
// status 1 with its text.
TEST_F(ApplicationTest, ALaterLaunchHandsItsRequestToTheFirst)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    RecordingInstance instance;
    MacAppBus object(instance);
    // The object is registered before the name is taken, so a launch that sees the name owned also
    // finds the object behind it.
    ASSERT_TRUE(object.registerOn(bus));
    ASSERT_TRUE(bus.registerService(QString::fromLatin1(kAppBusName)));

    // %C3%A4 is the encoded form of one letter. The list below expects it undecoded, which shows
    // that the link is passed on as text and not parsed and rebuilt on the way.
    const Launch link = launch({QStringLiteral("velmox://Search/%C3%A4")});
    EXPECT_EQ(link.exitCode, 0) << link.errors.toStdString();
    const Launch plain = launch({});
    EXPECT_EQ(plain.exitCode, 0) << plain.errors.toStdString();
    const Launch intent = launch({QStringLiteral("--intent=ShuffleLibrary")});
    EXPECT_EQ(intent.exitCode, 1);
    EXPECT_EQ(intent.errors.trimmed(), QStringLiteral("Your Velmo library is empty. Add music first."));
    // An intent that does not exist ends with status 2, apart from the 1 of an intent that failed.
    // It is refused by the launched process itself: the list of calls has nothing between
    // ShuffleLibrary and the first mix.
    const Launch unknown = launch({QStringLiteral("--intent=Format")});
    EXPECT_EQ(unknown.exitCode, 2);
    // A mix request: the answer on the output, a failure as an error.
    const Launch mix = launch({QStringLiteral("--intent=CreateAIMix"), QStringLiteral("--prompt=late night")});
    EXPECT_EQ(mix.exitCode, 0) << mix.errors.toStdString();
    EXPECT_EQ(mix.output.trimmed(), QStringLiteral("Your mix request is open in Velmo."));
    const Launch busy = launch({QStringLiteral("--prompt=party"), QStringLiteral("--intent=CreateAIMix")});
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.errors.trimmed(), QStringLiteral("A mix request is open."));
    EXPECT_EQ(instance.calls,
        QStringList({"OpenURL velmox://Search/%C3%A4", "Activate", "ShuffleLibrary", "CreateAIMix late night",
            "CreateAIMix party"}));
    // Gives the name back. While this process owned it, an application started by a later test
    // would hand over its request and end instead of running.
    bus.unregisterService(QString::fromLatin1(kAppBusName));
}

// The real application: a second launch ends with 0 and leaves one player on
// the bus; ShuffleLibrary over the bus fails on an empty library with its
// error and plays a library of three files.
TEST_F(ApplicationTest, OneInstanceShufflesTheLibraryOverTheBus)
{
    // Goes through gdbus, a separate client, so the call passes over the bus as one from any other
    // program would. Blocking is fine here because the answer comes from the application's
    // process.
    const auto shuffle = [] {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
            {"call", "--session", "--dest", "app.velmo.mac", "--object-path", "/app/velmo/mac", "--method",
                "app.velmo.mac.Intents.ShuffleLibrary"});
        EXPECT_TRUE(gdbus.waitForFinished(30000));
        return std::pair {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardError())};
    };
    // Both names are awaited, as they need not appear together. The count of players further down
    // means something once the first instance has its player on the bus.
    const auto waitForName = [] {
        return QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.velmo.mac"))
                    && !mprisPlayers().isEmpty();
            },
            30000);
    };

    // Empty library.
    runApplicationOnce({}, [&] {
        ASSERT_TRUE(waitForName());
        const Launch second = launch({});
        EXPECT_EQ(second.exitCode, 0) << second.errors.toStdString();
        // The second launch has ended by now; a second player here would mean that it had set up
        // its own playback before noticing the first instance.
        EXPECT_EQ(mprisPlayers().size(), 1) << mprisPlayers().join(QLatin1Char(' ')).toStdString();
        const auto [status, errors] = shuffle();
        EXPECT_NE(status, 0);
        // The error's name is what a calling program can test, and the text is what a person
        // reads. Both must come through the bus unchanged.
        EXPECT_TRUE(errors.contains(QLatin1String("app.velmo.mac.Error.EmptyLibrary"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String("Your Velmo library is empty. Add music first.")))
            << errors.toStdString();
    });

    QList<MacTrack> tracks;
    // One generated tone is copied to three paths, which gives the library three records. Each
    // tone lasts 20 seconds, longer than the 10 seconds allowed for playback to begin.
    for (int number = 1; number <= 3; ++number) {
        const QString path = home.filePath(QStringLiteral("music/tone-%1.wav").arg(number));
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(test::makeMedia(QStringLiteral("tone-20s.wav"), test::sineInput(20 * 44100)), path));
        const std::optional<MacTrack> track = TrackReader::read(path, false);
        ASSERT_TRUE(track);
        tracks << *track;
    }
    // Saved between the two runs, while no application is running that could hold the empty
    // library in memory.
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save(tracks));
    runApplicationOnce({}, [&] {
        ASSERT_TRUE(waitForName());
        const auto [status, errors] = shuffle();
        EXPECT_EQ(status, 0) << errors.toStdString();
        // The method may answer before playback has begun, so the player's status is polled rather
        // than read once.
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return test::MprisClient::playerctl({"--player=velmo", "status"}).output == "Playing";
            },
            10000));
    });
}

namespace {

// Calls a method of the application's object with gdbus: its status, what it
// printed and its errors.
struct GdbusOutcome {
    int status = -1;
    QString output;
    QString errors;
};

// gdbus reads the arguments as GVariant text, which is why lists are passed as "['repeat']". It
// prints results in the same notation, so strings in the output stand in single quotes.
GdbusOutcome callVelmo(const QString &method, const QStringList &arguments = {})
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
        QStringList {
            "call", "--session", "--dest", "app.velmo.mac", "--object-path", "/app/velmo/mac", "--method", method}
            + arguments);
    EXPECT_TRUE(gdbus.waitForFinished(30000));
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()),
        QString::fromUtf8(gdbus.readAllStandardError())};
}

} // namespace

// The assistant over the bus, against the real application on FLACs: a
// song found by text, a playlist played with repeat, an unknown one refused
// without touching the player, and the entity index rebuilt on request.
TEST_F(ApplicationTest, AnswersTheAssistantOverTheBus)
{
    QList<MacTrack> tracks;
    // Title and album of each song. They share no words, so a search can be built from both fields
    // and still fit one song alone.
    const QList<std::pair<QString, QString>> songs {{"Abbey Lane", "Road"}, {"Harbour", "Sea"}};
    for (const auto &[title, album] : songs) {
        const QString path = home.filePath(QStringLiteral("music/%1.flac").arg(title));
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(
            test::makeMedia(QStringLiteral("assistant-%1.flac").arg(album),
                {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-metadata", "title=" + title,
                    "-metadata", "album=" + album, "-metadata", "artist=Ava", "-c:a", "flac"}),
            path));
        const std::optional<MacTrack> track = TrackReader::read(path, false);
        ASSERT_TRUE(track);
        tracks << *track;
    }
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save(tracks));
    QUuid playlistID;
    {
        // The playlist is made with the library's own classes on the same folder, because its id
        // has to be known for the calls below. The block ends these objects before the application
        // opens the folder.
        MacLibrary library(std::make_shared<MacLibraryStore>(libraryFolder()));
        library.setTracks(tracks);
        UserDefaults defaults(UserDefaults::standardFilePath());
        MusicLibrary model(library, defaults);
        // Holds just the second track, so a player that shows "Harbour" must have been started
        // from this playlist and not from the top of the library.
        playlistID = model.createPlaylist(QStringLiteral("Evening"), {Track::fromMacTrack(tracks[1])}).id;
    }

    runApplicationOnce({}, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.velmo.mac"))
                    && !mprisPlayers().isEmpty();
            },
            30000));
        // The words are in reverse order and partly in capitals, and they come from two fields:
        // "Road" is the album and "Abbey" belongs to the title. Each word has to be found, though
        // not in the same field.
        const GdbusOutcome found = callVelmo("app.velmo.mac.Entities.SongsMatching", {"ROAD abbey"});
        EXPECT_EQ(found.status, 0) << found.errors.toStdString();
        EXPECT_TRUE(found.output.contains("'Abbey Lane'")) << found.output.toStdString();
        EXPECT_FALSE(found.output.contains("Harbour")) << found.output.toStdString();

        const GdbusOutcome played = callVelmo("app.velmo.mac.Intents.PlaySongOrPlaylist",
            {"playlist", playlistID.toString(QUuid::WithoutBraces).toLower(), "['repeat']", ""});
        EXPECT_EQ(played.status, 0) << played.errors.toStdString();
        // The loop mode and the title are polled separately, since both can reach the player some
        // time after the call has been answered.
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return test::MprisClient::playerctl({"--player=velmo", "loop"}).output == "Playlist";
            },
            10000));
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                return test::MprisClient::playerctl({"--player=velmo", "metadata", "title"}).output == "Harbour";
            },
            10000));

        // A new random UUID is well formed but belongs to no song, so this tests the look-up and
        // not the reading of the arguments. It asks for shuffle so that a later check can see
        // whether any part of it was carried out.
        const GdbusOutcome refused = callVelmo("app.velmo.mac.Intents.PlaySongOrPlaylist",
            {"song", QUuid::createUuid().toString(QUuid::WithoutBraces), "['shuffle']", "next"});
        EXPECT_NE(refused.status, 0);
        EXPECT_TRUE(refused.errors.contains("app.velmo.mac.Error.Unavailable")) << refused.errors.toStdString();
        EXPECT_TRUE(refused.errors.contains("That song or playlist has no available music in your velmo library. "
                                            "Open the app to check its files."))
            << refused.errors.toStdString();
        // A request that does not make sense gets the general D-Bus error for bad arguments, so a
        // caller can tell it from a valid request for music that is not there.
        const GdbusOutcome malformed
            = callVelmo("app.velmo.mac.Intents.PlaySongOrPlaylist", {"album", playlistID.toString(), "[]", ""});
        EXPECT_TRUE(malformed.errors.contains("org.freedesktop.DBus.Error.InvalidArgs"))
            << malformed.errors.toStdString();
        // Read at once, without polling: the track from before the two refused calls must still be
        // current. Shuffle must be off although the first of them asked for it.
        EXPECT_EQ(test::MprisClient::playerctl({"--player=velmo", "metadata", "title"}).output, "Harbour");
        EXPECT_EQ(test::MprisClient::playerctl({"--player=velmo", "shuffle"}).output, "Off");

        const GdbusOutcome reindexed = callVelmo("app.velmo.mac.Entities.ReindexAllEntities");
        EXPECT_EQ(reindexed.status, 0) << reindexed.errors.toStdString();
        // Opened right after the reply, so the method must not answer before the index is on disk.
        QFile index(QDir(AppPaths::cacheDirectory()).filePath(QStringLiteral("velmo-siri-audio.json")));
        ASSERT_TRUE(index.open(QIODevice::ReadOnly));
        const QJsonObject written = QJsonDocument::fromJson(index.readAll()).object();
        QStringList titles;
        for (const QJsonValue &song : written.value("songs").toArray())
            titles << song["title"].toString();
        // The songs are compared as a complete, ordered list. The playlists are just searched for
        // "Evening", which leaves room for others.
        EXPECT_EQ(titles, QStringList({"Abbey Lane", "Harbour"}));
        QStringList playlists;
        for (const QJsonValue &playlist : written.value("playlists").toArray())
            playlists << playlist["title"].toString();
        EXPECT_TRUE(playlists.contains("Evening")) << playlists.join(',').toStdString();
    });
}

// `cmake --install` puts the binary, the icon, a valid desktop entry with
// the link handler and the intents' actions, and the welcome album, which
// the installed binary finds.
TEST_F(ApplicationTest, InstallsTheBinaryTheIconADesktopEntryAndTheWelcomeAlbum)
{
    const QString prefix = home.filePath(QStringLiteral("prefix"));
    QProcess install;
    // Installs from the build folder into the temporary home, so the system's own folders are not
    // touched.
    install.start(QStringLiteral("cmake"), {"--install", QStringLiteral(VELMO_BINARY_DIR), "--prefix", prefix});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QDir root(prefix);
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("bin/velmo"))).isExecutable());
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/app.velmo.mac.svg"))));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("share/icons/hicolor/256x256/apps/app.velmo.mac.png"))));
    const QString entry = root.filePath(QStringLiteral("share/applications/app.velmo.mac.desktop"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    const QString text = QString::fromUtf8(test::readFile(entry));
    // The %u in the first entry is where the desktop puts the link that was opened; the actions
    // pass their intent as an option instead. These are the same options that the launch tests
    // above hand to the binary.
    for (const char *line : {"Exec=velmo %u", "MimeType=x-scheme-handler/velmox;", "Exec=velmo --intent=ShuffleLibrary",
             "Exec=velmo --intent=ReceiveMusic", "Name=Create AI Mix", "Exec=velmo --intent=CreateAIMix"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;

    // The shell's search provider, without a bus activation file.
    const QSettings provider(
        root.filePath(QStringLiteral("share/gnome-shell/search-providers/app.velmo.mac.search-provider.ini")),
        QSettings::IniFormat);
    // The file must hold this one group and no other, since the values below are read by the
    // group's name.
    EXPECT_EQ(provider.childGroups(), QStringList {QStringLiteral("Shell Search Provider")});
    for (const auto &[key, value] : {std::pair {"DesktopId", "app.velmo.mac.desktop"}, {"BusName", "app.velmo.mac"},
             {"ObjectPath", "/app/velmo/mac/SearchProvider"}, {"Version", "2"}})
        EXPECT_EQ(provider.value(QStringLiteral("Shell Search Provider/") + QLatin1String(key)).toString(),
            QLatin1String(value))
            << key;
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("share/dbus-1"))));

    // Asks the installed folder, not the one in the build tree, so a track left out of the install
    // rules shows here before anything is started.
    EXPECT_EQ(bundledWelcomeTrackURLs(root.filePath(QStringLiteral("share/velmo"))).size(), 3);
    {
        // SetUp marked the album as seeded. Without this the installed binary would copy nothing
        // and the wait below would run out.
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.remove(MacAppServices::kWelcomeAlbumSeededKey);
        ASSERT_TRUE(defaults.synchronize());
    }
    const QDir album(QDir(libraryFolder()).filePath(QStringLiteral("Bundled Music/") + WelcomeAlbum::title()));
    // The last argument replaces the binary of the build tree with the installed one. Four files
    // are awaited, the three tracks and the cover; their names are checked after the run.
    runApplicationOnce(
        {},
        [&] {
            // The copies are made at start, while the application runs.
            EXPECT_TRUE(QTest::qWaitFor([&] { return album.entryList(QDir::Files).size() == 4; }, 20000))
                << album.entryList(QDir::Files).join(u", ").toStdString();
        },
        root.filePath(QStringLiteral("bin/velmo")));
    EXPECT_EQ(album.entryList(QDir::Files, QDir::Name),
        QStringList({"folder.jpg", "welcome-1.m4a", "welcome-2.m4a", "welcome-3.m4a"}));
}

namespace {

// Records what the application's object on the bus signals, through gdbus.
class BusMonitor {
public:
    // The constructor returns once gdbus has printed something, so a signal sent after that is in
    // the record. Make the monitor before the action whose signals are to be counted.
    BusMonitor()
    {
        m_process.start(QStringLiteral("gdbus"),
            {"monitor", "--session", "--dest", "app.velmo.mac", "--object-path", "/app/velmo/mac"});
        EXPECT_TRUE(m_process.waitForStarted());
        // It prints its first line once it listens.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !read().isEmpty(); }, 10000));
    }
    ~BusMonitor()
    {
        // `gdbus monitor` runs until it is stopped. Waiting after the kill lets the child end
        // before its QProcess is destroyed.
        m_process.kill();
        m_process.waitForFinished();
    }
    const QString &read()
    {
        // Adds what has arrived since the last call and returns the text from the very beginning.
        // Counts taken from it can therefore only grow, and a test compares two of them to see
        // whether something new came.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }
    qsizetype reloads(const QString &kind)
    {
        // Counts the signal lines for one kind of widget. gdbus prints a single argument as a
        // tuple, so the text looked for ends in ('NowPlaying',) with the comma.
        return read().count(QStringLiteral("app.velmo.mac.Widgets.ReloadTimelines ('%1',)").arg(kind));
    }

private:
    QProcess m_process;
    QString m_output;
};

} // namespace

// The widgets' files and the shell's search over the running application:
// 13 one-track albums and a 12-song album, each with a 3000 × 2000 cover.
TEST_F(ApplicationTest, WritesTheWidgetsFilesAndAnswersTheShellsSearch)
{
    const QByteArray coverBytes = test::readFile(
        test::makePicture(QStringLiteral("cover-3000x2000.png"), QStringLiteral("color=c=0xC85A28:s=3000x2000")));
    // Checks the picture itself first: the size expected of the scaled cover further down is
    // worked out from 3000 × 2000.
    ASSERT_EQ(QImage::fromData(coverBytes).size(), QSize(3000, 2000));
    QList<MacTrack> tracks;
    // Makes a silent FLAC with the given tags and adds its record to `tracks`. A fatal check in a
    // lambda returns from the lambda alone, which is why the calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE.
    const auto add = [&](const QString &title, const QString &album, int number, int seconds) {
        const QString path = home.filePath(QStringLiteral("music/%1.flac").arg(title));
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(
            QFile::copy(test::makeMedia(QStringLiteral("widgets-%1-%2.flac").arg(title).arg(seconds),
                            {"-f", "lavfi", "-i", QStringLiteral("anullsrc=r=8000:cl=mono:d=%1").arg(seconds),
                                "-metadata", "title=" + title, "-metadata", "album=" + album, "-metadata",
                                "artist=Artist", "-metadata", QStringLiteral("track=%1").arg(number), "-c:a", "flac"}),
                path));
        std::optional<MacTrack> track = TrackReader::read(path, false);
        ASSERT_TRUE(track);
        // Stored as the library's cover: an import refuses covers this wide.
        track->artworkData = coverBytes;
        // Each track is one second newer than the one before. "Single 1" is the oldest at
        // 700000000 and the tracks of "Long" are the newest, from 700000013 to 700000024, which
        // fixes the order of the albums expected below.
        track->dateAdded = Date::fromReference(700000000 + tracks.size());
        tracks << *track;
    };
    for (int i = 1; i <= 13; ++i)
        ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("Single %1").arg(i), QStringLiteral("Single %1").arg(i), 1, 30));
    // Eleven songs of 235 seconds and one of 255 make 2840 seconds, or 47 minutes and 20 seconds.
    // The search provider is expected to show this as "47 min".
    for (int i = 1; i <= 12; ++i)
        ASSERT_NO_FATAL_FAILURE(add(QStringLiteral("Long %1").arg(i), QStringLiteral("Long"), i, i < 12 ? 235 : 255));
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save(tracks));
    QString longKey;
    {
        // The album's key is taken from the library's own grouping instead of being spelled out,
        // so the test does not depend on how keys are formed.
        MacLibrary library(std::make_shared<MacLibraryStore>(libraryFolder()));
        library.setTracks(tracks);
        for (const MacAlbum &album : library.albums()) {
            if (album.title == QLatin1String("Long"))
                longKey = album.key;
        }
    }
    ASSERT_FALSE(longKey.isEmpty());
    const QDir container(AppPaths::appGroupContainer());
    const auto read = [&](const QString &name) { return test::readFile(container.filePath(name)); };

    runApplicationOnce({}, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.velmo.mac"))
                    && !mprisPlayers().isEmpty();
            },
            30000));
        BusMonitor monitor;
        // Start-up publishes the library's albums, newest first.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Thirteen singles and one long album make 14. Polling until the list is complete
                // also passes over a file that does not exist yet or does not parse.
                const auto shelf = RecentAlbumSnapshot::listFromJson(read(QStringLiteral("shelf.json")));
                return shelf && shelf->size() == 14;
            },
            20000));
        // Only the shelf is waited for, so the recent albums must be on disk by the time the shelf
        // is. A file that does not parse becomes an empty list and fails the size check.
        const QList<RecentAlbumSnapshot> recent = RecentAlbumSnapshot::listFromJson(read(QStringLiteral("recent.json")))
                                                      .value_or(QList<RecentAlbumSnapshot> {});
        const QList<RecentAlbumSnapshot> shelf
            = RecentAlbumSnapshot::listFromJson(read(QStringLiteral("shelf.json"))).value();
        // The recent list stops at 12 albums, while the shelf holds all 14 of this library.
        ASSERT_EQ(recent.size(), 12);
        EXPECT_EQ(shelf.first().id, longKey);
        EXPECT_EQ(shelf.last().title, QStringLiteral("Single 1"));
        // The names end in 16 hexadecimal digits. A name outside this pattern, or one without its
        // file in the container, fails for the album it belongs to.
        const QRegularExpression artworkName(QStringLiteral("^mac-(recent|shelf)-v2-[0-9a-f]{16}\\.jpg$"));
        for (const RecentAlbumSnapshot &album : recent + shelf) {
            ASSERT_TRUE(album.artworkFile) << album.title.toStdString() << " in " << read("shelf.json").toStdString()
                                           << " beside " << container.entryList().join(u' ').toStdString();
            EXPECT_TRUE(artworkName.match(*album.artworkFile).hasMatch()) << album.artworkFile->toStdString();
            EXPECT_TRUE(container.exists(*album.artworkFile)) << album.artworkFile->toStdString();
        }

        // Playing writes the now-playing snapshot; seeking does not.
        const QString songID = Track::fromMacTrack(tracks[2]).id.toString(QUuid::WithoutBraces);
        // Counted before playing, because start-up may already have caused reloads. tracks[2] is
        // "Single 3", since the list counts from 0.
        const qsizetype reloadsAtStart = monitor.reloads(QStringLiteral("NowPlaying"));
        const GdbusOutcome played = callVelmo("app.velmo.mac.Intents.PlaySongOrPlaylist", {"song", songID, "[]", ""});
        ASSERT_EQ(played.status, 0) << played.errors.toStdString();
        std::optional<NowPlayingSnapshot> snapshot;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                snapshot = NowPlayingSnapshot::fromJson(read(QStringLiteral("nowplaying.json")));
                return snapshot && snapshot->isPlaying && snapshot->title == QLatin1String("Single 3");
            },
            // A limit for a stuck writer, not a speed goal: a loaded machine is slow.
            10000));
        ASSERT_TRUE(snapshot);
        EXPECT_EQ(snapshot->artist, QStringLiteral("Artist"));
        EXPECT_EQ(snapshot->artworkFile, QStringLiteral("mac-nowplaying-v2.jpg"));
        // The longer side is reduced to 1024 and the other follows in proportion: 2000 × 1024 /
        // 3000 is 682.7, rounded to 683.
        EXPECT_EQ(QImage::fromData(read(QStringLiteral("mac-nowplaying-v2.jpg"))).size(), QSize(1024, 683));
        // 978307200 is the Unix time of the start of 2001 in UTC, from which the snapshot counts
        // its seconds. The difference allowed is 5 seconds.
        EXPECT_NEAR(snapshot->updated.sinceReference(), QDateTime::currentSecsSinceEpoch() - 978307200.0, 5);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return monitor.reloads(QStringLiteral("NowPlaying")) > reloadsAtStart; }, 5000))
            << monitor.read().toStdString();
        // Whatever the start of playback published has arrived.
        QTest::qWait(1000);
        // Both values are taken after the quiet second above. A late write from the start of
        // playback would otherwise look like an effect of the seek.
        const QByteArray before = read(QStringLiteral("nowplaying.json"));
        const qsizetype reloadsBefore = monitor.reloads(QStringLiteral("NowPlaying"));
        EXPECT_EQ(test::MprisClient::playerctl({"--player=velmo", "position", "2"}).exitCode, 0);
        QTest::qWait(1500);
        // The bytes show whether the snapshot was written with new content, and the count shows
        // whether widgets were told to reload. A reload without a changed file would escape the
        // first check alone.
        EXPECT_EQ(read(QStringLiteral("nowplaying.json")), before);
        EXPECT_EQ(monitor.reloads(QStringLiteral("NowPlaying")), reloadsBefore) << monitor.read().toStdString();

        // The shell's search provider finds the artist and every album.
        GdbusOutcome found;
        // The last answer is kept in `found`, outside the lambda, so that a failure can print it.
        // Every album is by "Artist", so one search term has to bring up all 14; the quote before
        // "album:" ties the count to the start of an id.
        const auto search = [&] {
            QProcess gdbus;
            gdbus.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", "app.velmo.mac", "--object-path", "/app/velmo/mac/SearchProvider",
                    "--method", "org.gnome.Shell.SearchProvider2.GetInitialResultSet", "['Artist']"});
            EXPECT_TRUE(gdbus.waitForFinished(30000));
            found = {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()),
                QString::fromUtf8(gdbus.readAllStandardError())};
            return found.output.count(QStringLiteral("'album:")) == 14;
        };
        EXPECT_TRUE(QTest::qWaitFor(search, 10000)) << found.output.toStdString() << found.errors.toStdString();
        EXPECT_TRUE(found.output.contains(QStringLiteral("'artist:Artist'"))) << found.output.toStdString();

        QDBusMessage metas = QDBusMessage::createMethodCall(QStringLiteral("app.velmo.mac"),
            QStringLiteral("/app/velmo/mac/SearchProvider"), QStringLiteral("org.gnome.Shell.SearchProvider2"),
            QStringLiteral("GetResultMetas"));
        metas << QStringList {QStringLiteral("album:") + longKey};
        const QDBusMessage answer = QDBusConnection::sessionBus().call(metas);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        // The reply is a list of maps and has to be unpacked by hand from its QDBusArgument. An
        // answer without arguments or without maps yields an empty text, which fails the
        // comparison instead of crashing the test.
        const QString text = answer.arguments().isEmpty() ? QString() : [&] {
            QDBusArgument list = answer.arguments().first().value<QDBusArgument>();
            QList<QVariantMap> maps;
            list >> maps;
            return maps.isEmpty() ? QString() : maps.first().value(QStringLiteral("description")).toString();
        }();
        EXPECT_EQ(text, QStringLiteral("Artist · 12 songs · 47 min"));
        QDBusMessage activate = QDBusMessage::createMethodCall(QStringLiteral("app.velmo.mac"),
            QStringLiteral("/app/velmo/mac/SearchProvider"), QStringLiteral("org.gnome.Shell.SearchProvider2"),
            QStringLiteral("ActivateResult"));
        // The 0u is the timestamp, which has to be an unsigned 32-bit number. A plain 0 would be
        // sent as a signed one and would not fit the method's signature.
        activate << QStringLiteral("album:") + longKey << QStringList {QStringLiteral("Artist")} << 0u;
        EXPECT_EQ(QDBusConnection::sessionBus().call(activate).type(), QDBusMessage::ReplyMessage);
    });
}

// A song played in the application reaches the widget host: its timeline
// names the song within two seconds, and a running host's Now Playing window
// redraws.
TEST_F(ApplicationTest, PlayingReachesTheWidgetHost)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    ASSERT_FALSE(display.isEmpty()) << "needs the test environment's X server";
    const QString cover
        = test::makePicture(QStringLiteral("widget-host-cover.png"), QStringLiteral("color=c=0x2878C8:s=600x600"));
    const QString path = home.filePath(QStringLiteral("music/Widget Song.flac"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Packs silence and a picture into one FLAC, the picture marked as attached so that it is read
    // as the cover. The snapshot should then name an artwork file.
    ASSERT_TRUE(
        QFile::copy(test::makeMedia(QStringLiteral("widget-host-song.flac"),
                        {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono:d=30", "-i", cover, "-map", "0:a", "-map", "1:v",
                            "-disposition:v", "attached_pic", "-metadata", "title=Widget Song", "-metadata",
                            "artist=Widget Artist", "-metadata", "album=Widget Album", "-c:a", "flac", "-c:v", "png"}),
            path));
    std::optional<MacTrack> track = TrackReader::read(path, false);
    ASSERT_TRUE(track);
    ASSERT_TRUE(track->artworkData);
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save({*track}));

    // Runs the widgets' binary to its end and returns what it printed. This is a short process of
    // its own, apart from the host that stays open below.
    const auto widgets = [](const QStringList &arguments, QProcessEnvironment environment) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(VELMO_WIDGETS_BINARY), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    const auto xtool = [](const QString &program, const QStringList &arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
        return process.readAllStandardOutput();
    };

    runApplicationOnce({}, [&] {
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.velmo.mac"));
            },
            30000));
        // The host on the X server, its own settings in this test's home.
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The host needs a real X window that xwininfo can list and xwd can capture, so it must
        // not run on the offscreen platform like the application.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(VELMO_WIDGETS_BINARY), {});
        ASSERT_TRUE(host.waitForStarted());
        // xwininfo prints a line for each window with its id in front of the quoted title. The
        // captured id is what xwd needs to capture that window alone.
        const QRegularExpression nowPlayingWindow(QStringLiteral("(0x[0-9a-f]+) \"Now Playing\":"));
        QString windowID;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRegularExpressionMatch match
                    = nowPlayingWindow.match(QString::fromUtf8(xtool(QStringLiteral("xwininfo"), {"-root", "-tree"})));
                windowID = match.captured(1);
                return match.hasMatch();
            },
            20000))
            << host.readAllStandardError().toStdString();
        // Whatever the start-up published has been drawn.
        QTest::qWait(1500);
        // The window as raw bytes before anything plays. It is compared as a whole later, so any
        // change in the picture counts as a redraw.
        const QByteArray before = xtool(QStringLiteral("xwd"), {"-silent", "-id", windowID});

        const QString songID = Track::fromMacTrack(*track).id.toString(QUuid::WithoutBraces);
        const GdbusOutcome played = callVelmo("app.velmo.mac.Intents.PlaySongOrPlaylist", {"song", songID, "[]", ""});
        ASSERT_EQ(played.status, 0) << played.errors.toStdString();
        QString timeline;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Each round starts a new process that reads what the application has published by
                // then. The two seconds allowed therefore include the time these processes take.
                timeline = widgets({QStringLiteral("--timeline"), QStringLiteral("NowPlaying")},
                    QProcessEnvironment::systemEnvironment());
                return timeline.contains(QStringLiteral("\"statusText\": \"Now Playing\""))
                    && timeline.contains(QStringLiteral("\"title\": \"Widget Song\""))
                    && timeline.contains(QStringLiteral("\"artist\": \"Widget Artist\""));
            },
            2000))
            << timeline.toStdString();
        EXPECT_TRUE(timeline.contains(QStringLiteral("\"artworkFile\": \"mac-nowplaying-v2.jpg\"")))
            << timeline.toStdString();
        // The host that was already running has to notice the change by itself; nothing in this
        // test tells it to redraw.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return xtool(QStringLiteral("xwd"), {"-silent", "-id", windowID}) != before;
            },
            5000));

        // The host is ended while the application still runs. If a fatal check above returns
        // early, the destructor of `host` kills it instead.
        host.terminate();
        EXPECT_TRUE(host.waitForFinished(10000));
    });
}
