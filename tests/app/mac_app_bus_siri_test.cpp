/*
 * Calls the assistant's methods over the session bus and checks both the printed answers and their
 * effect on the player and the index file. Each call leaves through a gdbus child process and is
 * served back in this process, so the event loop has to keep turning while gdbus runs. The bus
 * object gets the model, player, now-playing callback and index through a closure. The steps of
 * the test build on each other: the checks after the refused calls rest on the queue and counter
 * that the one successful play left behind.
 */
#include "platform/audio/offline_audio_output.h"
#include "tests/integration/siri_fixture.h"
#include "velmo/app/mac_app_bus.h"
#include "velmo/integration/siri_audio_index.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Fills the launch side that the bus object requires, with no effects, as the calls made here
// concern the assistant's methods.
class NoLaunches : public MacAppBusTarget {
public:
    void activate() override { }
    void openURL(const QString &) override { }
    std::optional<MacIntentError> runIntent(const QString &) override { return std::nullopt; }
    std::variant<QString, MacIntentError> createAIMix(const QString &) override { return QString(); }
};

const QString kService = QStringLiteral("app.velmo.mac.SiriTest");

// gdbus's status and what it printed, errors included.
std::pair<int, QString> callBus(const QString &method, const QStringList &arguments = {})
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
        QStringList {"call", "--session", "--dest", kService, "--object-path", "/app/velmo/mac", "--method", method}
            + arguments);
    EXPECT_TRUE(QTest::qWaitFor([&gdbus] { return gdbus.state() == QProcess::NotRunning; }, 20000));
    // Joins both streams, so a caller can look for a result or an error in the same string.
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput() + gdbus.readAllStandardError())};
}

} // namespace

// The bus object answers the assistant's methods over the shared model, the
// player and the index it is given, each call served by gdbus on the private
// session bus.
class MacAppBusSiriTest : public test::SiriLibraryTest {
protected:
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output;
    DesktopPlayer player {std::make_unique<AudioEngine>(output), persistence, preferences};
    SiriAudioIndex index {std::make_unique<JsonEntityIndexBackend>(home.filePath(QStringLiteral("cache")))};
    int nowPlayingRequests = 0;
    NoLaunches launches;
    // The closure reads the model pointer when it is called, not when the bus object is built.
    MacAppBus bus {launches, [this] {
                       return SiriServices {model.get(), &player, [this] { ++nowPlayingRequests; }, &index};
                   }};

    void SetUp() override
    {
        // The object is registered before the name, so whoever sees the name can already reach the
        // object. TearDown gives the name back for the next test.
        ASSERT_TRUE(bus.registerOn(QDBusConnection::sessionBus()));
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(kService));
    }
    void TearDown() override { QDBusConnection::sessionBus().unregisterService(kService); }
};

TEST_F(MacAppBusSiriTest, AnswersEntitiesThePlayIntentAndReindexing)
{
    library->setTracks({record("A", "Abbey Lane", "Ava", "Road"), record("B", "Harbour", "Ava", "Sea")});
    const Playlist evening = model->createPlaylist(QStringLiteral("Evening"), {trackOf("B")});

    // Matches despite other case and word order, with one word from the title and the other from
    // the record's last field.
    const auto [foundStatus, found] = callBus("app.velmo.mac.Entities.SongsMatching", {"ROAD abbey"});
    EXPECT_EQ(foundStatus, 0) << found.toStdString();
    EXPECT_TRUE(found.contains("'title': <'Abbey Lane'>")) << found.toStdString();
    EXPECT_FALSE(found.contains("Harbour")) << found.toStdString();
    const auto [searchStatus, search] = callBus("app.velmo.mac.Entities.AudioSearch", {"searchQuery", "evening"});
    EXPECT_TRUE(search.startsWith("([('playlist', {")) << search.toStdString();
    EXPECT_TRUE(search.contains("'displaySubtitle': <'1 tracks'>")) << search.toStdString();

    // The id is sent in lower case without braces, and the "repeat" option has to end up as
    // repeat-all on the player.
    const auto [playedStatus, played] = callBus("app.velmo.mac.Intents.PlaySongOrPlaylist",
        {"playlist", evening.id.toString(QUuid::WithoutBraces).toLower(), "['repeat']", ""});
    EXPECT_EQ(playedStatus, 0) << played.toStdString();
    EXPECT_EQ(player.repeatMode(), DesktopRepeatMode::all);
    ASSERT_EQ(player.queue().size(), 1);
    EXPECT_EQ(nowPlayingRequests, 1);

    struct Refusal {
        QStringList arguments;
        QString error;
    };
    // An unknown but well-formed id, a wrong kind with a valid id, and a malformed id. Only the
    // last two are reported as invalid arguments.
    const QList<Refusal> refusals {
        {{"song", QUuid::createUuid().toString(QUuid::WithoutBraces), "['shuffle']", "next"},
            "app.velmo.mac.Error.Unavailable: That song or playlist has no available music in your velmo library. "
            "Open the app to check its files."},
        {{"album", evening.id.toString(QUuid::WithoutBraces), "[]", ""},
            "org.freedesktop.DBus.Error.InvalidArgs: kind must be \"song\" or \"playlist\"."},
        {{"song", "x", "[]", ""}, "org.freedesktop.DBus.Error.InvalidArgs: id must be a UUID."},
    };
    for (const Refusal &refusal : refusals) {
        const auto [status, answer] = callBus("app.velmo.mac.Intents.PlaySongOrPlaylist", refusal.arguments);
        EXPECT_NE(status, 0);
        EXPECT_TRUE(answer.contains(refusal.error)) << answer.toStdString();
    }
    // A refusal changes nothing: the first one asked for shuffle, yet shuffle stays off, the queue
    // keeps its one song and the window is not requested again.
    EXPECT_EQ(player.queue().size(), 1);
    EXPECT_FALSE(player.shuffleEnabled());
    EXPECT_EQ(nowPlayingRequests, 1);

    const auto [reindexStatus, reindexed] = callBus("app.velmo.mac.Entities.ReindexAllEntities");
    EXPECT_EQ(reindexStatus, 0) << reindexed.toStdString();
    // Lies in the folder given to the index backend above, and has to hold both songs and the
    // playlist.
    QFile file(home.filePath(QStringLiteral("cache/velmo-siri-audio.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("\"title\":\"Abbey Lane\"") && written.contains("\"title\":\"Harbour\""));
    EXPECT_TRUE(written.contains("\"title\":\"Evening\""));
}
