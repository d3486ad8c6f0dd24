// A real play through the player on the offline output: what the scrobbler
// sends for a 35 s track, and what it leaves in its queue.
#include "platform/audio/offline_audio_output.h"
#include "platform/bookmark.h"
#include "platform/keyring/credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/online/last_fm_scrobbler.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace velmo;

// Plays a generated 35 s sine file through a DesktopPlayer and checks what its scrobbler posts to
// a loopback server. Player, network session and scrobbler share one manual clock, so playing time
// passes only when the test advances that clock, in step with the audio it renders. Starting the
// track sends a nowPlaying notice; crossing half its length queues a listen and flushes it. The
// requests are read in order of arrival, so the notice has to be awaited before any time is
// played.
TEST(LastFMPlay, A35SecondTrackIsAnnouncedThenScrobbledAtHalfway)
{
    constexpr int kRate = 44100;
    test::ScopedTempHome home;
    const QString flac = test::makeMedia(
        QStringLiteral("sine-35s.flac"), test::sineInput(qint64(35) * kRate) + QStringList {"-c:a", "flac"});

    test::FakeHttpServer server;
    server.route("POST", "/api/lastfm", test::FakeHttpResponse::json("{}"));
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    const auto clock = std::make_shared<test::ManualPlayerClock>(Date::fromUnix(1'700'000'000));
    NetworkSession session {online, *clock};
    const auto store = std::make_shared<InMemoryCredentialStore>();
    // Both accounts are filled before the scrobbler is built on this store, so it starts out with
    // a session to send under.
    store->store(LastFMScrobbler::kSessionAccount, QStringLiteral("s3cr3t-XYZ"));
    store->store(LastFMScrobbler::kUsernameAccount, QStringLiteral("u"));
    LastFMScrobbler scrobbler(LastFMService::Client(session, server.baseUrl(), QStringLiteral("www.last.fm")), store,
        defaults, *clock, LastFMScrobbler::defaultQueueFilePath());

    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferences {defaults};
    OfflineAudioOutput output {kRate};
    DesktopPlayer player(
        std::make_unique<AudioEngine>(output), persistence, preferences, DesktopPlayer::defaultShuffle(), clock);
    player.refreshOutputSettings();
    player.setOnline(&online);
    player.setLastFM(&scrobbler);

    MacTrack track;
    track.libraryID = QStringLiteral("A");
    track.descriptor.title = QStringLiteral("Sine");
    track.descriptor.artist = QStringLiteral("Tone");
    track.descriptor.durationSeconds = 35;
    track.bookmark = Bookmark::create(flac).value();
    // Read before play() and compared exactly further down: the manual clock stands still until
    // the first step, so the listen must carry 1,700,000,000.
    const qint64 startedAt = qint64(clock->now().sinceUnix());
    player.play(track, {track}, std::nullopt);
    QCoreApplication::processEvents();
    ASSERT_TRUE(player.isPlaying()) << player.errorMessage().value_or(QString()).toStdString();
    ASSERT_TRUE(server.waitForRequests(1));
    const QJsonObject notice = QJsonDocument::fromJson(server.requests()[0].body).object();
    EXPECT_EQ(notice.value("operation"), "nowPlaying");
    // Album and track number were never set on the track, so neither key may appear in the event.
    EXPECT_EQ(notice.value("event").toObject(), QJsonObject({{"artist", "Tone"}, {"track", "Sine"}, {"duration", 35}}));

    // The ticker runs on the manual clock while the output renders as much.
    const auto play = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // With a tick of 0.3 s at 44,100 Hz this renders 13,230 frames, the same span the
            // clock moves on the next line.
            output.render(qint64(DesktopPlayer::kTickInterval * kRate));
            clock->advance(DesktopPlayer::kTickInterval);
            QCoreApplication::processEvents();
        }
    };
    // Half of 35 s is 17.5 s: 57 ticks of 0.3 s stay below it, and the two after them cross it.
    play(57); // 17.1 s heard
    EXPECT_EQ(scrobbler.queuedCount(), 0);
    EXPECT_EQ(server.requests().size(), 1);
    play(2); // 17.7 s
    ASSERT_TRUE(server.waitForRequests(2));
    // The server having seen the request does not mean its reply was handled, so the queue file is
    // read only once the flush has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scrobbler.isFlushing(); }, 10000));
    const QJsonObject scrobble = QJsonDocument::fromJson(server.requests()[1].body).object();
    EXPECT_EQ(scrobble.value("operation"), "scrobble");
    EXPECT_EQ(scrobble.value("events").toArray(),
        QJsonArray({QJsonObject {{"artist", "Tone"}, {"track", "Sine"}, {"timestamp", startedAt}, {"duration", 35}}}));
    QFile queue(LastFMScrobbler::defaultQueueFilePath());
    ASSERT_TRUE(queue.open(QIODevice::ReadOnly));
    // An emptied queue is written as an empty array; the file is not removed.
    EXPECT_EQ(queue.readAll(), "[]");
    // Another 3 s brings the play to 20.7 s, past the threshold but still inside the track.
    play(10);
    EXPECT_EQ(server.requests().size(), 2); // once only
}
