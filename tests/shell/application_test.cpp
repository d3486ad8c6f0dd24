#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/mpris_client.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "velmo_mac_direct/library/content_hash.h"
#include "velmo_mac_direct/library/mac_library_store.h"
#include "velmo_mac_direct/library/track.h"
#include "velmo_mac_direct/library/track_reader.h"
#include "velmo_mac_direct/playback/mac_playback_persistence.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>

using namespace velmo;

class ApplicationTest : public velmo::test::TempHomeTest {
protected:
    // Starts the application offscreen, lets it run (`whileRunning` is
    // called then), then asks it to quit: status 0 means its event loop was
    // reached, after the start-up work.
    void runApplicationOnce(const QProcessEnvironment &extra = {}, const std::function<void()> &whileRunning = {})
    {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(extra);
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(VELMO_APP_BINARY), {});
        ASSERT_TRUE(app.waitForStarted());
        EXPECT_FALSE(app.waitForFinished(1500)) << app.readAllStandardError().toStdString();
        ASSERT_EQ(app.state(), QProcess::Running);
        // On a busy machine the start-up may not have set up its handler yet,
        // and an uncaught SIGTERM ends the process instead of asking it to quit.
        ASSERT_TRUE(catchesSigterm(app.processId(), QDeadlineTimer(30000)));
        if (whileRunning)
            whileRunning();
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(app.waitForFinished(10000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    }

    // Waits until the process has a handler for SIGTERM, as /proc tells it;
    // false when the deadline passes first.
    static bool catchesSigterm(qint64 pid, QDeadlineTimer deadline)
    {
        do {
            QFile status(QStringLiteral("/proc/%1/status").arg(pid));
            if (status.open(QIODevice::ReadOnly)) {
                for (const QByteArray &line : status.readAll().split('\n')) {
                    bool ok = false;
                    const quint64 caught = line.startsWith("SigCgt:") ? line.mid(7).trimmed().toULongLong(&ok, 16) : 0;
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
    runApplicationOnce();
}

// Good, damaged and foreign library folders: the application loads each at
// start and, since none needs rewriting, touches none of their files.
TEST_F(ApplicationTest, StartingLeavesEveryLibraryFolderAsItWas)
{
    const QList<MacTrack> tracks {test::makeTrack(1, QStringLiteral("A"), QStringLiteral("X"), test::makeCover(1)),
        test::makeTrack(2, QStringLiteral("A"), QStringLiteral("X"), test::makeCover(1))};
    const std::vector<std::pair<const char *, std::function<void(MacLibraryStore &)>>> fixtures {
        {"good", [](MacLibraryStore &) {}},
        {"foreign schema",
            [](MacLibraryStore &store) {
                QJsonObject document = QJsonDocument::fromJson(test::readFile(store.indexPath())).object();
                document.insert(QStringLiteral("schemaVersion"), 4);
                test::writeFile(store.indexPath(), QJsonDocument(document).toJson());
            }},
        {"truncated, no backup",
            [](MacLibraryStore &store) {
                test::writeFile(store.indexPath(), test::readFile(store.indexPath()).left(100));
                QFile::remove(store.backupPath());
            }},
        {"cover missing from both documents",
            [](MacLibraryStore &store) { QFile::remove(store.coverPath(sha256HexOfData(test::makeCover(1)))); }},
    };
    for (const auto &[name, damage] : fixtures) {
        SCOPED_TRACE(name);
        MacLibraryStore store(libraryFolder());
        ASSERT_TRUE(store.save(tracks));
        ASSERT_TRUE(store.save(tracks));
        test::writeFile(QDir(libraryFolder()).filePath(QStringLiteral("favorites-v1.json")), "[\"x\"]");
        damage(store);
        const auto before = test::folderDigests(libraryFolder());
        runApplicationOnce();
        EXPECT_EQ(test::folderDigests(libraryFolder()), before);
        QDir(libraryFolder()).removeRecursively();
    }
}

// An index of the older schema is rewritten at start, which shows the
// application loaded the library of its data home.
TEST_F(ApplicationTest, StartingRewritesAnOlderIndexInTheDataHome)
{
    const QByteArray older = QJsonDocument(QJsonObject {{QStringLiteral("schemaVersion"), 2},
                                               {QStringLiteral("records"), QJsonArray {test::makeTrack(1).toJson()}}})
                                 .toJson();
    MacLibraryStore store(libraryFolder());
    test::writeFile(store.indexPath(), older);
    runApplicationOnce();
    EXPECT_EQ(test::readFile(store.backupPath()), older);
    EXPECT_EQ(MacLibraryStore::peekSchemaVersion(test::readFile(store.indexPath())), 3);
}

// The background pass measures the library's tracks and stores their gains.
TEST_F(ApplicationTest, StartingMeasuresTheLoudnessOfTheLibrary)
{
    const QString path = home.filePath(QStringLiteral("music/tone.wav"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(QFile::copy(test::makeMedia(QStringLiteral("tone-3s.wav"), test::sineInput(3 * 44100)), path));
    const std::optional<MacTrack> track = TrackReader::read(path, false);
    ASSERT_TRUE(track);
    ASSERT_TRUE(MacLibraryStore(libraryFolder()).save({*track}));
    const QString gains = QDir(libraryFolder()).filePath(QStringLiteral("loudness.json"));
    runApplicationOnce({}, [&] {
        for (QDeadlineTimer deadline(60000); !QFile::exists(gains) && !deadline.hasExpired();)
            QThread::msleep(50);
    });
    const QJsonObject stored = QJsonDocument::fromJson(test::readFile(gains)).object();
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
    noSoundServer.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:/nonexistent/velmo-no-server"));

    struct Case {
        const char *name;
        QString currentTrackID;
        bool kept;
    };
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
        session.savedAt = Date::fromReference(60);
        {
            UserDefaults defaults(UserDefaults::standardFilePath());
            MacPlaybackPersistence(defaults).saveSession(session);
            ASSERT_TRUE(defaults.synchronize());
        }
        runApplicationOnce(noSoundServer);
        UserDefaults defaults(UserDefaults::standardFilePath());
        const std::optional<MacPlaybackSession> restored = MacPlaybackPersistence(defaults).load().session;
        ASSERT_EQ(restored.has_value(), c.kept);
        if (c.kept) {
            EXPECT_EQ(restored->currentTrackID, c.currentTrackID);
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
    ASSERT_FALSE(client.hasOwner());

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
    EXPECT_EQ(playerctl({"metadata", "--format", "{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}"}),
        QStringLiteral("Song 2|Night Owls|Blue Hour|202000000"));
    EXPECT_EQ(client.property(QStringLiteral("Identity"), test::MprisClient::kRootInterface), QStringLiteral("Velmo"));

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
    QProcessEnvironment noBus;
    noBus.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/velmo-no-bus"));
    runApplicationOnce(noBus);
}

// With remote control left on, the started application serves it on port 8081
// (in the test environment's private network) and wants the code; left off,
// or never set, the port stays closed.
TEST_F(ApplicationTest, ServesRemoteControlWhenLeftOn)
{
    const auto answerOf = [] {
        QProcess curl;
        curl.start(QStringLiteral("curl"),
            {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                QStringLiteral("%{http_code}"), QStringLiteral("http://127.0.0.1:8081/v1/remote/state")});
        return curl.waitForFinished(10000) ? curl.readAllStandardOutput() : QByteArray();
    };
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
        const QByteArray expected = enabled.value_or(false) ? "401" : "000";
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
