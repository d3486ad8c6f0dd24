// Apple Music end to end: the catalogue against a loopback fake, its
// preview played by the real engine on the private PulseAudio daemon, the
// bar's times and the listen log.
#include "platform/audio/sink_audio_output.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "platform/player_clock.h"
#include "platform/user_defaults.h"
#include "tests/online/online_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/pulse_server.h"
#include "tests/support/temp_home.h"
#include "velmo/applemusic/apple_music_listen_log.h"
#include "velmo/applemusic/mac_apple_music_player.h"
#include "velmo/applemusic/mac_apple_music_player_bar_model.h"
#include "velmo/musicservice/apple_music_catalogue_service.h"
#include "velmo/playback/apple_music_preview_player.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace velmo;
using namespace velmo::AppleMusic;
using test::FakeHttpResponse;

namespace {

// Playback here runs in real time against an audio daemon, so the test waits on conditions with
// time limits instead of stepping a manual clock.
class AppleMusicPulseTest : public test::PulseServerTest {
protected:
    test::ScopedTempHome home;
};

} // namespace

TEST_F(AppleMusicPulseTest, APreviewPlaysAndIsLogged)
{
    // The tone is 30 s long, and later checks rest on that: remaining time counts down from 30,
    // the listen is recorded at half, about 15 s, and the logged duration is 30.
    const QString path = test::makeMedia(QStringLiteral("am-e2e.m4a"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=30"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-b:a"), QStringLiteral("96k")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    test::FakeHttpServer server;
    // The preview's address can be built only once the server is up and has a base URL. The
    // handler captures these bytes by value, so it keeps its own copy.
    const QByteArray preview = server.baseUrl().toString().toUtf8() + "/p/1.m4a";
    server.route("GET", "/p/1.m4a", FakeHttpResponse(200, {{"Content-Type", "audio/mp4"}}, file.readAll()));
    // Only a request that names entity=song gets the track. Any other gets a well-formed empty
    // answer, so it parses as no results instead of failing.
    server.setHandler([preview](const test::RecordedRequest &request) {
        if (!request.target.contains("entity=song"))
            return FakeHttpResponse::json(R"({"resultCount": 0, "results": []})");
        // The track claims 241000 ms, or 241 s, while its preview lasts 30 s. The two differ on
        // purpose of the checks below: a log entry of 30 can only come from the preview.
        return FakeHttpResponse::json(R"({"resultCount": 1, "results": [
          {"wrapperType": "track", "kind": "song", "trackId": 11, "trackName": "Harbour Lights",
           "artistName": "Lantern Bay", "collectionName": "Harbour Road", "trackTimeMillis": 241000,
           "previewUrl": ")"
            + preview + R"("}]})");
    });

    // Online use and analytics are both switched on before the session and the player are built on
    // these defaults. Both objects are destroyed before the defaults, being declared later.
    UserDefaults defaults {UserDefaults::standardFilePath()};
    OnlineFeatures online {defaults};
    online.setEnabled(true);
    defaults.set(MacAppleMusicPlayer::kAnalyticsEnabledKey, true);
    SystemPlayerClock sessionClock;
    NetworkSession session {online, sessionClock};
    const OnlineEndpoints endpoints = test::endpointsAt(server.baseUrl());
    auto service = std::make_unique<CatalogueService>(
        session, endpoints, std::make_unique<AppleMusicPreviewPlayer>(session, std::make_unique<SinkAudioOutput>()));
    // The reference is taken before ownership moves into the player. Moving a unique_ptr leaves
    // the object where it is, so the reference holds as long as the player keeps the service.
    CatalogueService &catalogue = *service;
    MacAppleMusicPlayer player(std::move(service), MacAppleMusicPlayer::Options {.defaults = &defaults});
    MacAppleMusicPlayerBarModel bar(player);
    EXPECT_FALSE(player.hasAccount());

    std::optional<Result<Items>> found;
    // The lambda captures nothing, because a coroutine's captures live in the closure and not in
    // its frame. It takes references as parameters instead, and both targets outlive the search.
    auto searching = [](CatalogueService &catalogue, std::optional<Result<Items>> &found) -> QCoro::Task<> {
        QCoro::Task<Result<Items>> asking
            = catalogue.searchCatalog(QStringLiteral("harbour"), {ItemType::songs}, 30, CancellationToken());
        found = co_await asking;
    };
    QCoro::Task<> search = searching(catalogue, found);
    // Waiting spins the event loop, which is what lets the reply arrive and the suspended
    // coroutine resume and fill `found`.
    ASSERT_TRUE(QTest::qWaitFor([&] { return found.has_value(); }, 10000));
    ASSERT_TRUE(found->ok()) << found->error().message.toStdString();
    ASSERT_EQ(found->value().songs.size(), 1);

    QCoro::Task<> playing = player.play(found->value().songs, 0, std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.isPlaying(); }, 10000))
        << player.message().value_or(QString()).toStdString();
    // At 3 s heard the bar would read 0:03 and -0:27. The patterns leave the last digit open, so a
    // slow machine may run a few seconds on before the texts are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.elapsed() >= 3; }, 10000));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:0\\d$")).match(bar.elapsedText()).hasMatch())
        << bar.elapsedText().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-0:2\\d$")).match(bar.remainingText()).hasMatch())
        << bar.remainingText().toStdString();

    // Half the 30 s preview heard: one listen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.didRecordCurrentListen(); }, 20000));
    // The log is read back through the same defaults, key and limit that the player uses, not
    // through the player itself.
    const std::optional<QList<AppleMusicListen>> log
        = AppleMusicListenLog(defaults, MacAppleMusicPlayer::kListenLogKey, MacAppleMusicPlayer::kListenLogLimit)
              .read();
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(log->size(), 1);
    // The numeric trackId 11 from the answer has become the text "11" as the song's identity.
    EXPECT_EQ(log->first().songID, QStringLiteral("11"));
    EXPECT_EQ(log->first().album, QStringLiteral("Harbour Road"));
    EXPECT_EQ(log->first().duration, 30);
    // Playback ends here while the session, the endpoints and the server still exist.
    player.stop();
}
