// The media-player service on the private session bus, driven by a client on
// a connection of its own.
#include "platform/mpris/mpris_rules.h"
#include "platform/mpris/mpris_service.h"
#include "tests/support/mpris_client.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace velmo;
using test::MprisClient;

namespace {

QByteArray png(Qt::GlobalColor color)
{
    // The artwork test only compares bytes and file names, so a tiny solid image is enough;
    // another colour stands for another cover.
    return test::solidImage({8, 8}, color);
}

// Fixture with the two centers, the service that takes both, and a client that talks to it over
// the bus. The service is declared after the centers, so it is built once they exist and destroyed
// before them. Entries go in through show(), commands come back out into `events`.
class MprisServiceTest : public test::TempHomeTest {
protected:
    // The handlers write to `events`, which is declared after the command center; that works
    // because a constructor body runs once every member is built.
    MprisServiceTest()
    {
        const RemoteCommand commands[] = {RemoteCommand::play, RemoteCommand::pause, RemoteCommand::togglePlayPause,
            RemoteCommand::nextTrack, RemoteCommand::previousTrack, RemoteCommand::changePlaybackPosition};
        for (const RemoteCommand command : commands) {
            // The event names its own command, so one handler body serves all six and the tests
            // read the command from the recorded event.
            commandCenter.addTarget(command, [this](const RemoteCommandEvent &event) {
                events.append(event);
                return RemoteCommandHandlerStatus::success;
            });
        }
    }

    // Registration is done here and not in the constructor because ASSERT macros return from a
    // void function. When it fails, GoogleTest skips the test body, so `client` is never used
    // while null.
    void SetUp() override
    {
        const Result<void> registered = service->registerOn(QDBusConnection::sessionBus());
        ASSERT_TRUE(registered) << registered.error().message.toStdString();
        client = std::make_unique<MprisClient>(service->serviceName());
    }

    // "A" titled "Song A", 200 s long, at `elapsed`.
    static NowPlayingInfo entry(const QString &id, double elapsed, bool playing)
    {
        NowPlayingInfo info;
        info.trackIdentifier = id;
        info.title = QStringLiteral("Song ") + id;
        info.artist = QStringLiteral("Artist");
        info.albumTitle = QStringLiteral("Album");
        info.playbackDuration = 200;
        info.elapsedPlaybackTime = elapsed;
        info.playbackRate = playing ? 1 : 0;
        return info;
    }
    // These are two separate calls, yet the announcement test expects their effects in one
    // PropertiesChanged message, so the service has to gather them before it announces.
    void show(const NowPlayingInfo &info, bool playing)
    {
        center.setNowPlayingInfo(info);
        center.setPlaybackState(playing ? NowPlayingPlaybackState::playing : NowPlayingPlaybackState::paused);
    }
    // Lets the clock run on [s].
    void later(double seconds)
    {
        // A duration in double seconds does not convert implicitly to the clock's integer ticks;
        // the cast turns 3 into 3,000,000,000 ns and truncates any rest.
        now += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    }
    // Expected paths come from the rule function itself, so the tests do not depend on how an
    // identifier is spelled as an object path.
    QString trackPath(const QString &id) const { return mpris_rules::trackPath(id).path(); }
    QString artworkFolder() const { return home.filePath(QStringLiteral("cache/now-playing")); }

    NowPlayingInfoCenter::TimePoint now = std::chrono::steady_clock::now();
    // The center reads the time through this lambda, so it stands still until later() moves `now`;
    // positions can then be compared exactly.
    NowPlayingInfoCenter center {[this] { return now; }};
    RemoteCommandCenter commandCenter;
    QList<RemoteCommandEvent> events;
    // Held by pointer so that a test can destroy the service early and look at what it leaves
    // behind. The process id in the name keeps two test processes on one bus from claiming the
    // same name.
    std::unique_ptr<MprisService> service = std::make_unique<MprisService>(center, commandCenter, artworkFolder(),
        MprisService::Names {QStringLiteral("velmo_test_%1").arg(QCoreApplication::applicationPid()),
            QStringLiteral("Velmo"), QStringLiteral("app.velmo.mac")});
    std::unique_ptr<MprisClient> client;
};

} // namespace

// Reads every property through the bus, first with nothing shown and then with a playing entry, so
// both values and D-Bus types are checked as a client receives them.
TEST_F(MprisServiceTest, PublishesTheEntry)
{
    ASSERT_TRUE(client->hasOwner());
    // Nothing has been shown yet: the player is registered and answers, but as stopped, with empty
    // metadata and nothing to play.
    EXPECT_EQ(client->property("PlaybackStatus"), QStringLiteral("Stopped"));
    EXPECT_TRUE(client->metadata().isEmpty());
    EXPECT_EQ(client->property("CanPlay"), false);

    show(entry("A", 12, true), true);
    const QVariantMap metadata = client->metadata();
    EXPECT_EQ(metadata.value("mpris:trackid").value<QDBusObjectPath>().path(), trackPath("A"));
    EXPECT_EQ(metadata.value("xesam:title"), QStringLiteral("Song A"));
    EXPECT_EQ(metadata.value("xesam:artist"), QStringList {QStringLiteral("Artist")});
    EXPECT_EQ(metadata.value("xesam:album"), QStringLiteral("Album"));
    // MPRIS counts in microseconds, so the 200 s of the entry become 200,000,000 and 12 s become
    // 12,000,000.
    EXPECT_EQ(metadata.value("mpris:length"), qlonglong(200000000));
    EXPECT_EQ(client->property("PlaybackStatus"), QStringLiteral("Playing"));
    EXPECT_EQ(client->property("Position"), qlonglong(12000000));
    // No new entry is shown here. The position is worked out on reading: 12 s plus 3 s at rate 1
    // gives 15 s.
    later(3);
    EXPECT_EQ(client->property("Position"), qlonglong(15000000));
    EXPECT_EQ(client->property("Rate"), 1.0);

    // Equal minimum and maximum rates tell clients that 1.0 is the only playing speed, in line
    // with the next test, where a rate of 2.0 has no effect.
    const std::pair<const char *, QVariant> player[]
        = {{"CanPlay", true}, {"CanPause", true}, {"CanGoNext", true}, {"CanGoPrevious", true}, {"CanSeek", true},
            {"CanControl", true}, {"MinimumRate", 1.0}, {"MaximumRate", 1.0}, {"Volume", 1.0}};
    for (const auto &[name, value] : player)
        EXPECT_EQ(client->property(name), value) << name;
    // These properties belong to the root interface, which therefore has to be named; the calls
    // above rely on the client's default interface.
    const std::pair<const char *, QVariant> root[] = {{"Identity", QStringLiteral("Velmo")},
        {"DesktopEntry", QStringLiteral("app.velmo.mac")}, {"CanQuit", false}, {"CanRaise", false},
        {"HasTrackList", false}, {"SupportedUriSchemes", QStringList()}, {"SupportedMimeTypes", QStringList()}};
    for (const auto &[name, value] : root)
        EXPECT_EQ(client->property(name, MprisClient::kRootInterface), value) << name;
}

// Each method as the player's remote command, with what MPRIS asks of
// positions; Stop and OpenUri have nothing to do.
TEST_F(MprisServiceTest, MethodsBecomeRemoteCommands)
{
    // `position` is compared in every case that sends a command, so its default also checks that
    // commands such as Play carry no position.
    struct Case {
        const char *name;
        QString method;
        QVariantList arguments;
        std::optional<RemoteCommand> command; // none: nothing is sent
        std::optional<double> position = std::nullopt;
    };
    // The id has to travel as a D-Bus object path and not as a string, hence the QDBusObjectPath
    // inside the variant.
    const auto path = [this](const char *id) { return QVariant::fromValue(QDBusObjectPath(trackPath(id))); };
    // Seek is relative to the 12 s shown below: 12 + 5 gives 17, 12 - 100 is held at 0, and 12 +
    // 500 lies past 200 and becomes the next track. SetPosition is absolute and is dropped, not
    // clamped, outside 0 to 200 s; 200,000,000 is still inside, one microsecond more is not.
    const Case cases[] = {
        {"Play", "Play", {}, RemoteCommand::play},
        {"Pause", "Pause", {}, RemoteCommand::pause},
        {"PlayPause", "PlayPause", {}, RemoteCommand::togglePlayPause},
        {"Next", "Next", {}, RemoteCommand::nextTrack},
        {"Previous", "Previous", {}, RemoteCommand::previousTrack},
        {"SetPosition", "SetPosition", {path("A"), qlonglong(30000000)}, RemoteCommand::changePlaybackPosition, 30.0},
        {"SetPosition at the end", "SetPosition", {path("A"), qlonglong(200000000)},
            RemoteCommand::changePlaybackPosition, 200.0},
        {"SetPosition of another track", "SetPosition", {path("B"), qlonglong(30000000)}, std::nullopt},
        {"SetPosition before the start", "SetPosition", {path("A"), qlonglong(-1)}, std::nullopt},
        {"SetPosition past the end", "SetPosition", {path("A"), qlonglong(200000001)}, std::nullopt},
        {"Seek forward", "Seek", {qlonglong(5000000)}, RemoteCommand::changePlaybackPosition, 17.0},
        {"Seek back past the start", "Seek", {qlonglong(-100000000)}, RemoteCommand::changePlaybackPosition, 0.0},
        {"Seek past the end", "Seek", {qlonglong(500000000)}, RemoteCommand::nextTrack},
        {"Stop", "Stop", {}, std::nullopt},
        {"OpenUri", "OpenUri", {QStringLiteral("file:///music/a.flac")}, std::nullopt},
    };
    // Shown once for all cases. The handlers only record and the clock stands still, so every Seek
    // starts from 12 s again.
    show(entry("A", 12, false), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        // Ignored calls also get an ordinary reply, not an error. The events are checked right
        // after it, so a command has to reach its handler before the service answers.
        const QDBusMessage reply = client->callPlayer(c.method, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // Fatal on purpose: with an empty list the reads of events[0] below would be out of range.
        ASSERT_EQ(events.size(), c.command ? 1 : 0);
        if (c.command) {
            EXPECT_EQ(events[0].command, *c.command);
            EXPECT_EQ(events[0].positionTime, c.position);
        }
    }

    // A rate of 0 pauses; no other rate is taken, nor a volume.
    events.clear();
    // An unsupported rate is accepted on the bus and then dropped, while the write to Volume at
    // the end is answered with an error.
    EXPECT_EQ(client->setProperty("Rate", 2.0).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(client->setProperty("Rate", 0.0).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].command, RemoteCommand::pause);
    EXPECT_EQ(client->setProperty("Volume", 0.5).type(), QDBusMessage::ErrorMessage);
}

// Times alone do not make an item. With no entry, or one that has only duration, position and
// rate, calls are answered normally but nothing reaches the command center.
TEST_F(MprisServiceTest, WithoutAnItemNoCommandIsSent)
{
    NowPlayingInfo timingOnly;
    timingOnly.playbackDuration = 0;
    timingOnly.elapsedPlaybackTime = 0;
    timingOnly.playbackRate = 0;
    // The events are checked once after the loop, so a command sent in either round fails the
    // test.
    for (const std::optional<NowPlayingInfo> &info : {std::optional<NowPlayingInfo>(), std::optional(timingOnly)}) {
        center.setNowPlayingInfo(info);
        for (const char *method : {"Play", "PlayPause", "Next", "Previous", "Pause"})
            EXPECT_EQ(client->callPlayer(method).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(client->callPlayer("Seek", {qlonglong(1000000)}).type(), QDBusMessage::ReplyMessage);
        EXPECT_EQ(client->property("CanPlay"), false);
        EXPECT_EQ(client->property("CanSeek"), false);
    }
    EXPECT_TRUE(events.isEmpty());
}

// Changes come as one announcement each; progress is never announced, a jump
// of the position only as Seeked.
TEST_F(MprisServiceTest, AnnouncesChangesNotProgress)
{
    show(entry("A", 0, true), true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !client->changes.isEmpty(); }, 10000));
    // The wait above ends with the first announcement; syncing before the count gives a surplus
    // one the chance to arrive and be counted.
    client->sync();
    ASSERT_EQ(client->changes.size(), 1);
    const QVariantMap first = client->changes[0];
    EXPECT_EQ(first.value("PlaybackStatus"), QStringLiteral("Playing"));
    EXPECT_EQ(first.value("Metadata").toMap().value("xesam:title"), QStringLiteral("Song A"));
    EXPECT_EQ(first.value("CanPlay"), true);

    // Clock and reported position advance together, up to 3 s after ten ticks, so each entry says
    // what the service would work out anyway. Small rounding differences in 0.3 * tick must not
    // pass for a jump.
    for (int tick = 1; tick <= 10; ++tick) {
        later(0.3);
        show(entry("A", 0.3 * tick, true), true);
    }
    client->sync();
    EXPECT_EQ(client->changes.size(), 1);
    EXPECT_TRUE(client->seeks.isEmpty());

    // The clock stands at 3 s, so pausing there moves nothing. The whole map is compared: only the
    // status may be in it, not metadata that stayed the same.
    show(entry("A", 3, false), false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 2; }, 10000));
    EXPECT_EQ(client->changes[1], (QVariantMap {{"PlaybackStatus", QStringLiteral("Paused")}}));

    // The same track, still paused and with the clock unmoved, goes from 3 s to 90 s. That can
    // only be a jump, announced as 90,000,000 microseconds.
    show(entry("A", 90, false), false);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !client->seeks.isEmpty(); }, 10000));
    EXPECT_EQ(client->seeks, QList<qlonglong> {90000000});

    // The position also drops from 90 s to 0 here, but with a new track; the metadata announces
    // that, and the number of seeks stays at one.
    show(entry("B", 0, true), true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 3; }, 10000));
    client->sync();
    EXPECT_EQ(client->changes.size(), 3);
    EXPECT_EQ(client->changes[2].value("Metadata").toMap().value("xesam:title"), QStringLiteral("Song B"));
    EXPECT_EQ(client->seeks.size(), 1);

    // Clearing the entry and stopping are again two calls that have to arrive as one change, with
    // the metadata emptied and CanPlay withdrawn.
    center.setNowPlayingInfo(std::nullopt);
    center.setPlaybackState(NowPlayingPlaybackState::stopped);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 4; }, 10000));
    EXPECT_EQ(client->changes[3].value("PlaybackStatus"), QStringLiteral("Stopped"));
    EXPECT_EQ(client->changes[3].value("Metadata"), QVariantMap());
    EXPECT_EQ(client->changes[3].value("CanPlay"), false);
}

// One file per item, in the service's own folder, announced with the
// metadata; the previous item's file goes.
TEST_F(MprisServiceTest, ArtworkIsAFilePerItem)
{
    // A missing key at any level ends up as an empty string, which is how the entry without
    // artwork is recognised further down.
    const auto artUrl
        = [](const QVariantMap &change) { return change.value("Metadata").toMap().value("mpris:artUrl").toString(); };
    NowPlayingInfo a = entry("A", 0, true);
    a.artwork = NowPlayingArtwork::fromImageData(png(Qt::red));
    show(a, true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !client->changes.isEmpty(); }, 10000));
    const QString first = artUrl(client->changes[0]);
    ASSERT_FALSE(first.isEmpty());
    const QString firstPath = QUrl(first).toLocalFile();
    EXPECT_EQ(QFileInfo(firstPath).absolutePath(), artworkFolder());
    // The file holds the image data byte for byte as it was given, not encoded again.
    EXPECT_EQ(test::readFile(firstPath), a.artwork->data);
    EXPECT_EQ(client->metadata().value("mpris:artUrl"), first);

    NowPlayingInfo b = entry("B", 0, true);
    b.artwork = NowPlayingArtwork::fromImageData(png(Qt::blue));
    show(b, true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 2; }, 10000));
    const QString second = artUrl(client->changes[1]);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(second, first);
    // The exact list shows both that the new file exists and that the first cover was already gone
    // when the change was announced.
    EXPECT_EQ(
        QDir(artworkFolder()).entryList(QDir::Files), QStringList {QFileInfo(QUrl(second).toLocalFile()).fileName()});

    // An item without artwork has none, and a fresh write replaces the file
    // of an edited cover.
    show(entry("C", 0, true), true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 3; }, 10000));
    EXPECT_TRUE(artUrl(client->changes[2]).isEmpty());
    // Without this check the empty URL above could also come from a change that had no metadata in
    // it at all.
    EXPECT_TRUE(client->changes[2].contains("Metadata"));
    // The item is B again, only its cover differs. The address has to change too, or a client that
    // keeps images by URL would go on showing the blue one.
    b.artwork = NowPlayingArtwork::fromImageData(png(Qt::green));
    show(b, true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return client->changes.size() == 4; }, 10000));
    EXPECT_NE(artUrl(client->changes[3]), second);
    EXPECT_EQ(test::readFile(QUrl(artUrl(client->changes[3])).toLocalFile()), b.artwork->data);

    // Destroying the service removes its last artwork file, so nothing is left in the cache
    // folder.
    service.reset();
    EXPECT_TRUE(QDir(artworkFolder()).entryList(QDir::Files).isEmpty());
}

// No bus, or a name another player holds: nothing is registered, and the
// first player goes on.
TEST_F(MprisServiceTest, RegistrationNeedsABusAndAFreeName)
{
    const QDBusConnection noBus
        = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/velmo-bus"), QStringLiteral("none"));
    // Another program: a connection of its own.
    const QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    // Names are owned per connection, so a rival needs its own. Were it not connected,
    // registerOn(other) would fail for want of a bus, and the taken name would go untested.
    ASSERT_TRUE(other.isConnected());
    // It shares the centers and the names with the first service but has its own artwork folder,
    // so the two cannot touch each other's files.
    MprisService second(center, commandCenter, home.filePath(QStringLiteral("second")), service->names());
    EXPECT_FALSE(second.registerOn(noBus));
    EXPECT_FALSE(second.registerOn(other));
    EXPECT_FALSE(second.isRegistered());
    EXPECT_TRUE(client->hasOwner());
    EXPECT_EQ(client->callPlayer("Play").type(), QDBusMessage::ReplyMessage);

    // Destroying the service gives the name back. The client learns of it through the bus, so the
    // test waits instead of checking at once.
    service.reset();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !client->hasOwner(); }, 10000));
    // Qt keeps named connections for the whole process until they are disconnected by name; local
    // QDBusConnection objects going out of scope do not close them.
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
    QDBusConnection::disconnectFromBus(QStringLiteral("other"));
}
