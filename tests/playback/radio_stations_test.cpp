// Radio stations end to end: a library of generated FLACs, the real player
// over the fake engine, the station loader over the AI service and the fake
// Gemini on loopback, and the recent station in the settings.
#include "platform/keyring/keyring_credential_store.h"
#include "platform/network_session.h"
#include "platform/online_features.h"
#include "tests/playback/player_fixture.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/direct_gemini_transport.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"
#include "velmo/playback/desktop_radio_player.h"
#include "velmo/radio/mac_radio_coordinator.h"
#include "velmo/radio/mac_radio_session_persistence.h"
#include "velmo/radio/mac_radio_station_loader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Activity = MacRadioCoordinator::Activity;

namespace {

// Compared word for word with the coordinator's error text, dash included.
const QString kNoResults = QStringLiteral("I couldn't build a useful result from your library \u2014 try rephrasing.");

struct Song {
    QString title;
    QString artist;
    // 0 stands for a song without a year; the seed track test then expects no year in the
    // description.
    int year;
};

bool hasSecretService()
{
    // The connection is checked first, so the bus interface is asked only on a connected bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
}

// The user text of a Gemini request.
QString userText(const test::RecordedRequest &request)
{
    // A body of another shape ends in an empty string, because missing JSON members read as
    // undefined values.
    return QJsonDocument::fromJson(request.body)
        .object()[QStringLiteral("contents")][0][QStringLiteral("parts")][0][QStringLiteral("text")]
        .toString();
}

// The titles of the catalogue rows a request carried.
QStringList catalogueTitles(const QString &user)
{
    QStringList titles;
    const QStringList lines = user.split(u'\n');
    // Without a header line the index is -1 and the loop below does not run, so the result is
    // empty.
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^id\tartist\ttitle\t.*")));
    // Every line from the header to the end of the text counts as a row, so the catalogue has to
    // come last in the request. The title is the third column; a shorter line adds an empty title.
    for (qsizetype i = header + 1; header >= 0 && i < lines.size(); ++i)
        titles.append(lines[i].split(u'\t').value(2));
    return titles;
}

// Row numbers as the model answers them, counted from 1: rows(3) is "1,2,3".
QString rows(int count)
{
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers.append(QString::number(i));
    return numbers.join(u',');
}

// A test that wants AI stations calls useGemini() before useLibrary(), because useLibrary() gives
// the AI service its Gemini access only when a config already exists. After that radio->start()
// followed by finish() runs one station, and restart() stands for a new run of the app over the
// same settings and library.
class RadioStationsTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        defaults.set(OnlineFeatures::kEnabledKey, true);
        makePlayer();
    }

    void TearDown() override
    {
        // The coordinator goes first, while the loader, the AI service and the config that its
        // requests run through still exist.
        radio.reset();
        if (config)
            QCoro::waitFor(config->removeKey());
    }

    // The Gemini key in the test Secret Service, under this test's own item.
    void useGemini()
    {
        if (!hasSecretService()) {
            // An empty variable counts as unset; with any other value a missing service is a
            // failure.
            if (!qEnvironmentVariableIsEmpty("VELMO_REQUIRE_KEYRING"))
                FAIL() << "no Secret Service on the session bus";
            GTEST_SKIP() << "no Secret Service on the session bus";
        }
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        // The test's own name is part of the service name, so tests that run side by side don't
        // read or remove each other's key.
        const QString service = AIConfig::kCredentialService + QStringLiteral(".test.radio.")
            + QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        config = std::make_unique<KeyringAIConfig>(std::make_shared<KeyringCredentialStore>(service), defaults);
        // The spy exists before isLoaded() is asked, so a load that ends in between is still seen;
        // if the config is loaded already, nothing is waited for.
        QSignalSpy loaded(config.get(), &KeyringAIConfig::loaded);
        ASSERT_TRUE(config->isLoaded() || loaded.wait(10000));
        QCoro::waitFor(config->applyKey(QStringLiteral("test-key")));
        ASSERT_TRUE(config->hasKey());
    }

    void useLibrary(const QList<Song> &songs)
    {
        QStringList files;
        // Each song becomes a one-second tone whose tags carry all that the tests look at. The
        // album is named after the artist, so "Lanterns" gets "Lanterns Songs".
        for (const Song &song : songs)
            files << test::makeMedia(QStringLiteral("radio.flac"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=440:duration=1"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                    QStringLiteral("-metadata"), QStringLiteral("title=") + song.title, QStringLiteral("-metadata"),
                    QStringLiteral("artist=") + song.artist, QStringLiteral("-metadata"),
                    QStringLiteral("album_artist=") + song.artist, QStringLiteral("-metadata"),
                    QStringLiteral("album=") + song.artist + QStringLiteral(" Songs"), QStringLiteral("-metadata"),
                    QStringLiteral("date=%1").arg(song.year)});
        const QString folder = home.filePath(QStringLiteral("library"));
        library = std::make_unique<MacLibrary>(std::make_shared<MacLibraryStore>(folder));
        bool imported = false;
        // The import reports back through the callback, so the flag is polled while the event loop
        // runs, for up to a minute.
        library->importFiles(files, false, [&imported] { imported = true; });
        ASSERT_TRUE(QTest::qWaitFor([&imported] { return imported; }, 60000));
        model = std::make_unique<MusicLibrary>(*library, defaults, folder + QStringLiteral("-model"));
        // A song that failed to import or was merged with another would shift the row numbers and
        // counts the tests rely on, so it stops the test here.
        ASSERT_EQ(model->tracks().size(), songs.size());
        // With a config, requests go through the transport to the fake Gemini; without one, the
        // service is built without any Gemini access.
        ai = config ? std::make_unique<AIService>(*model, GeminiAccess {defaults, *config, transport})
                    : std::make_unique<AIService>(*model);
        loader = std::make_unique<MacRadioStationLoader>(*model, *ai);
        makeRadio();
    }

    // A coordinator as a new run makes it, over the player as it is.
    void makeRadio()
    {
        // The old coordinator refers to the old radio player, so it must be gone before the next
        // line replaces that player.
        radio.reset();
        radioPlayer = std::make_unique<DesktopRadioPlayer>(*player);
        radio = std::make_unique<MacRadioCoordinator>(
            *radioPlayer, [this] { return library->tracks(); }, std::make_unique<MacRadioSessionPersistence>(defaults),
            [this](MacRadioSource source, QSet<QString> ids, QSet<QString> keys, int count, CancellationToken cancel) {
                return loader->loadStation(
                    std::move(source), std::move(ids), std::move(keys), count, std::move(cancel));
            });
    }

    void restart()
    {
        // Both refer to the player that makePlayer() replaces, so they are released first, the
        // coordinator before the radio player it uses.
        radio.reset();
        radioPlayer.reset();
        makePlayer();
        makeRadio();
    }

    // Waits for the build or refill and the player's posted steps.
    void finish()
    {
        // A timeout is recorded but does not end the test. Once the request is over, settle() and
        // a short run of the event loop let the player and the coordinator handle what was posted
        // to them.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !radio->isRequestRunning(); }, 30000)) << "the request did not end";
        settle();
        QTest::qWait(20);
    }

    QString titleOf(const std::optional<QString> &id) const
    {
        for (const MacTrack &track : library->tracks()) {
            if (id && track.libraryID == *id)
                return track.descriptor.title;
        }
        return {};
    }

    QStringList queueTitles() const
    {
        QStringList titles;
        for (const MacTrack &track : player->queue())
            titles.append(track.descriptor.title);
        return titles;
    }

    // The order matters: each member is built from ones above it or from the base fixture, and
    // destruction runs backwards, so the coordinator goes before the loader, the loader before the
    // AI service, and that before the model, config and transport.
    OnlineFeatures online {defaults};
    NetworkSession session {online, *clock};
    test::FakeGemini gemini;
    DirectGeminiTransport transport {session, gemini.baseUrl()};
    std::unique_ptr<KeyringAIConfig> config;
    std::unique_ptr<MacLibrary> library;
    std::unique_ptr<MusicLibrary> model;
    std::unique_ptr<AIService> ai;
    std::unique_ptr<MacRadioStationLoader> loader;
    std::unique_ptr<DesktopRadioPlayer> radioPlayer;
    std::unique_ptr<MacRadioCoordinator> radio;
};

} // namespace

TEST_F(RadioStationsTest, ADecadeStationPlaysLocallyAndResumesAfterARestart)
{
    // Three songs lie in the decade; "Later", from 2003, must stay out although its artist also
    // has a song from 1995.
    ASSERT_NO_FATAL_FAILURE(useLibrary({{QStringLiteral("Kites"), QStringLiteral("Lanterns"), 1995},
        {QStringLiteral("Dusk"), QStringLiteral("Orchard"), 1995},
        {QStringLiteral("Hall"), QStringLiteral("Marsh"), 1995},
        {QStringLiteral("Later"), QStringLiteral("Marsh"), 2003}}));
    // The name passed in is a dummy: a decade station takes its title from the years, here "1990s
    // Radio".
    radio->start(MacRadioSource::decade(1990, 1999), QStringLiteral("x"));
    finish();
    EXPECT_EQ(radio->errorText(), std::nullopt);
    EXPECT_EQ(player->queueTitle(), QStringLiteral("1990s Radio"));
    QStringList titles = queueTitles();
    // Sorted because the station's order is not fixed; what counts is which songs it holds.
    titles.sort();
    EXPECT_EQ(titles, (QStringList {QStringLiteral("Dusk"), QStringLiteral("Hall"), QStringLiteral("Kites")}));
    ASSERT_TRUE(radio->activeSession().has_value());
    EXPECT_EQ(radio->activeSession()->vibe, MacRadioStationLoader::kDecadeVibe);
    EXPECT_TRUE(gemini.requests().isEmpty());

    // Moves off the first entry, so that resuming at the stored track can be told from starting
    // the station at its beginning.
    player->next();
    settle();
    QTest::qWait(20);
    const std::optional<QString> second = player->currentTrack()->libraryID;
    EXPECT_EQ(radio->recentSession()->currentTrackID, second);

    // A restart: a new player and coordinator over the stored settings.
    restart();
    EXPECT_TRUE(radio->canResumeRecentSession());
    radio->resumeRecentSession();
    settle();
    EXPECT_EQ(player->queueTitle(), QStringLiteral("1990s Radio"));
    EXPECT_EQ(player->currentTrack()->libraryID, second);

    // Without the three tracks there is nothing to resume.
    QSet<QString> nineties;
    for (const QString &id : radio->recentSession()->trackIDs)
        nineties.insert(id);
    library->removeTracks(nineties);
    restart();
    EXPECT_FALSE(radio->canResumeRecentSession());
    // The state of the freshly made player, which a refused resume must leave as it is.
    const QList<MacTrack> before = player->queue();
    const std::optional<QString> title = player->queueTitle();
    radio->resumeRecentSession();
    settle();
    EXPECT_EQ(player->queue(), before);
    EXPECT_EQ(player->queueTitle(), title);
    // Guards the two checks before it: had the new player already carried the station's title, an
    // unchanged title would prove nothing.
    EXPECT_NE(title, QStringLiteral("1990s Radio"));
}

TEST_F(RadioStationsTest, AIStationsAskTheirInstructionAndPlayUnderTheModelsTitle)
{
    ASSERT_NO_FATAL_FAILURE(useGemini());
    ASSERT_NO_FATAL_FAILURE(useLibrary({{QStringLiteral("Kites"), QStringLiteral("Lanterns"), 1995},
        {QStringLiteral("Dusk"), QStringLiteral("Orchard"), 2001},
        {QStringLiteral("Hall"), QStringLiteral("Marsh"), 0}}));

    // The numbers are catalogue rows, so this picks all three songs. The title in the answer wins
    // over the "Lanterns Radio" passed to start().
    gemini.answerText(QStringLiteral(R"({"title":"Lantern Glow","candidateTrackNumbers":[1,2,3]})"));
    radio->start(MacRadioSource::artist(QStringLiteral("Lanterns")), QStringLiteral("Lanterns Radio"));
    finish();
    EXPECT_EQ(radio->errorText(), std::nullopt);
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Lantern Glow"));
    EXPECT_EQ(player->queue().size(), 3);
    // Stops here if nothing was sent, since first() needs a non-empty list.
    ASSERT_GE(gemini.requests().size(), 1);
    EXPECT_TRUE(
        userText(gemini.requests().first())
            .startsWith(QStringLiteral("Task:\nBuild a radio station around the artist Lanterns. Follow genuine "
                                       "genre, scene, era and sonic connections.")))
        << userText(gemini.requests().first()).toStdString();

    // An unusable answer shows the sentence and leaves the queue alone.
    const QList<MacTrack> queue = player->queue();
    // The base for the next two counts: the unusable answer costs exactly one request, with no
    // second try, and the missing seed track adds none.
    const qsizetype asked = gemini.requests().size();
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[]})"));
    radio->start(MacRadioSource::themed(AIRadioTheme::sixDegrees), QStringLiteral("Six Degrees"));
    finish();
    EXPECT_EQ(radio->errorText(), kNoResults);
    EXPECT_EQ(player->queue(), queue);
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Lantern Glow"));
    EXPECT_EQ(gemini.requests().size(), asked + 1);

    // A seed track no longer in the library fails before any request.
    radio->start(MacRadioSource::track(QStringLiteral("gone"), QStringLiteral("Gone"), QStringLiteral("Lanterns")),
        QStringLiteral("Lanterns Radio"));
    finish();
    EXPECT_EQ(radio->errorText(), kNoResults);
    EXPECT_EQ(gemini.requests().size(), asked + 1);

    // A seed track is described with its year, when it has one.
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[1]})"));
    for (const MacTrack &seed : library->tracks()) {
        // Title and artist are left empty, so the description sent and the station's name can only
        // come from the library's own entry for the ID.
        radio->start(MacRadioSource::track(seed.libraryID, QString(), QString()), QStringLiteral("unused"));
        finish();
        const QString sent = userText(gemini.requests().constLast());
        // For example "Kites by Lanterns, from Lanterns Songs (1995)"; "Hall" has year 0 and ends
        // after its album.
        const QString described = seed.descriptor.title + QStringLiteral(" by ") + seed.descriptor.artist
            + QStringLiteral(", from ") + seed.descriptor.album
            + (seed.descriptor.year > 0 ? QStringLiteral(" (%1)").arg(seed.descriptor.year) : QString());
        EXPECT_TRUE(sent.contains(
            QStringLiteral("flows naturally from this seed track: ") + described + QStringLiteral(". Match its genre")))
            << sent.toStdString();
        // The answer has no title, so the station is named after the seed's artist and not after
        // the name passed to start().
        EXPECT_EQ(player->queueTitle(), seed.descriptor.artist + QStringLiteral(" Radio"));
    }

    // Two quick starts: only the second plays.
    QSignalSpy titles(player.get(), &DesktopPlayer::queueTitleChanged);
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[1,2]})"));
    radio->start(MacRadioSource::artist(QStringLiteral("Orchard")), QStringLiteral("Orchard Radio"));
    radio->start(MacRadioSource::themed(AIRadioTheme::sixDegrees), QStringLiteral("unused"));
    finish();
    // Leaves a late answer to the first start some time to do harm before the checks.
    QTest::qWait(100);
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Six Degrees"));
    EXPECT_EQ(titles.size(), 1);
    EXPECT_EQ(radio->activeSession()->source, MacRadioSource::themed(AIRadioTheme::sixDegrees));
}

TEST_F(RadioStationsTest, RefillsFollowTheQueueAndNeverLandInAnotherOne)
{
    ASSERT_NO_FATAL_FAILURE(useGemini());
    QList<Song> songs;
    // Six songs for each of five artists; "Artist 1" has songs 1, 6, 11, 16, 21 and 26.
    for (int i = 0; i < 30; ++i)
        songs.append({QStringLiteral("Song %1").arg(i), QStringLiteral("Artist %1").arg(i % 5), 2000});
    ASSERT_NO_FATAL_FAILURE(useLibrary(songs));

    // Queues 25 of the 30 songs, which leaves five for a refill to choose from.
    gemini.answerText(QStringLiteral(R"({"candidateTrackNumbers":[%1]})").arg(rows(25)));
    radio->start(MacRadioSource::themed(AIRadioTheme::sixDegrees), QStringLiteral("unused"));
    finish();
    ASSERT_EQ(player->queue().size(), 25);
    ASSERT_EQ(gemini.requests().size(), 1);

    const auto moveTo = [this](int index) {
        // Playing an entry with the same queue and title is a step within the station, not a new
        // queue. The wait afterwards gives a refill time to send its request, so an unchanged
        // request count means something.
        player->play(player->queue().at(index), player->queue(), player->queueTitle());
        settle();
        QTest::qWait(30);
    };
    // Index 18 of 25 leaves 25 - 18 = 7 entries with the current one, which is still enough; index
    // 19 leaves 6 and starts the refill.
    moveTo(18);
    EXPECT_EQ(gemini.requests().size(), 1) << "seven entries left";

    // The refill's answer comes late; meanwhile the track changes and then
    // an album plays.
    test::FakeHttpResponse late = test::FakeHttpResponse::json(
        test::FakeGemini::textAnswer(QStringLiteral(R"({"candidateTrackNumbers":[1,2,3]})")));
    // Longer than the waits inside moveTo(), so the next track change and the album both come
    // while the refill is unanswered.
    late.delayMs = 1500;
    gemini.answer(late);
    moveTo(19);
    // The count includes the first build, so the refill is request number two; at(1) below needs
    // it to exist.
    ASSERT_TRUE(gemini.server().waitForRequests(2));
    const QString refill = userText(gemini.requests().at(1));
    // The length asked for stays 20 although only five songs can still be offered.
    EXPECT_TRUE(refill.contains(QStringLiteral("\n\nRequested length: 20 tracks"))) << refill.toStdString();
    QStringList offered = catalogueTitles(refill);
    offered.sort();
    QStringList unqueued;
    // The songs outside the queue, worked out independently of the request: the refill's catalogue
    // must list exactly these, so the model cannot pick a queued song again.
    for (int i = 0; i < 30; ++i) {
        if (!queueTitles().contains(QStringLiteral("Song %1").arg(i)))
            unqueued.append(QStringLiteral("Song %1").arg(i));
    }
    unqueued.sort();
    EXPECT_EQ(offered, unqueued);
    EXPECT_EQ(radio->activity(), Activity::replenishing);
    // Another step near the end of the queue must not send a second refill while one is running.
    moveTo(20);
    EXPECT_EQ(gemini.requests().size(), 2);

    // Read back from the settings after the last step within the station, to show later that
    // playing an album does not overwrite the recent station.
    const std::optional<MacRadioSession> stored = MacRadioSessionPersistence(defaults).load();
    QList<MacTrack> album;
    for (const MacTrack &track : library->tracks()) {
        if (track.descriptor.artist == QStringLiteral("Artist 1"))
            album.append(track);
    }
    // Changes the shuffle state as well, so the checks below also cover a refill that would reset
    // it.
    player->toggleShuffle();
    player->play(album.first(), album, QStringLiteral("Artist 1 Songs"));
    settle();
    // Taken from the player and not from the album list, because shuffling may change the order.
    const QList<MacTrack> albumQueue = player->queue();
    const bool shuffled = player->shuffleEnabled();
    finish();
    EXPECT_EQ(player->queue(), albumQueue);
    EXPECT_EQ(player->shuffleEnabled(), shuffled);
    EXPECT_EQ(player->queueTitle(), QStringLiteral("Artist 1 Songs"));
    EXPECT_EQ(MacRadioSessionPersistence(defaults).load(), stored);
    EXPECT_EQ(radio->activity(), Activity::idle);
}
