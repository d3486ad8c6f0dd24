// The lyrics service over a temporary home: its caches, the file's own tag
// and the LRCLIB fake.
#include "tests/online/online_fixture.h"

#include "platform/app_paths.h"
#include "platform/bookmark.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/name_keys.h"
#include "velmo/online/lyrics_service.h"

#include <QDir>

using namespace velmo;
using test::FakeHttpResponse;

namespace {

// Checks where the lyrics service looks and in what order: its memory, its record on disk, the tag
// of the track's own file, then LRCLIB's get request and its search. Lookups run to completion
// against a fake server whose request list shows how far each one went. A result is kept in the
// running instance and in the Lyrics folder. Replacing the service therefore clears only its
// memory, and a test that wants a cold start must remove the folder as well.
const QByteArray kSynced = R"({"syncedLyrics":"[00:01.00]One\n[00:02.00]Two","plainLyrics":"One\nTwo"})";

// The space, ampersand and plus sign need escaping in a query. The track has no bookmark, so there
// is no file whose tag could answer before the network.
Track songTrack()
{
    Track track;
    track.title = QStringLiteral("Rock & Roll");
    track.artist = QStringLiteral("The Artist");
    track.albumTitle = QStringLiteral("Album+1");
    track.durationSeconds = 215;
    return track;
}

// Expected values go through the same parser as the service's own, so a comparison covers lines,
// synced flag and source at once. Text read from a tag needs its own source passed in.
Lyrics lyricsOf(const char *text, const QString &source = LyricsService::kLRCLIBSource)
{
    return Lyrics::parse(QString::fromUtf8(text), source);
}

// An instrumental track counts as found although it has no lines; the flag alone sets it apart
// from an empty result.
Lyrics instrumentalLyrics()
{
    Lyrics lyrics;
    lyrics.source = QStringLiteral("LRCLIB");
    lyrics.instrumental = true;
    return lyrics;
}

// Adds helpers that find, list and plant cache records, so that tests can look behind the service
// or change the disk without its knowledge.
class LyricsServiceTest : public test::OnlineFixture {
protected:
    // Held by pointer so that a test can put a new instance in its place, which starts with an
    // empty memory but sees the same folder.
    std::unique_ptr<LyricsService> service = std::make_unique<LyricsService>(session, endpoints);

    std::optional<Lyrics> lookUp(const Track &track, bool online = true) { return run(service->lyrics(track, online)); }

    // Rebuilds the path from the service's own cache key, so tracks whose keys are equal share one
    // file.
    QString cacheFile(const Track &track) const
    {
        return QDir(AppPaths::applicationSupportDirectory())
            .filePath(
                QStringLiteral("Lyrics/") + stableFileKey(LyricsService::cacheKey(track)) + QStringLiteral(".json"));
    }
    // A folder that does not exist gives an empty list, so this can be asked before anything was
    // cached.
    QStringList cacheFolder() const
    {
        return QDir(AppPaths::applicationSupportDirectory() + QStringLiteral("/Lyrics"))
            .entryList(QDir::Files, QDir::Name);
    }
    // The folder is created first because a test may plant a record before the service has written
    // one.
    void writeRecord(const Track &track, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(cacheFile(track)).path());
        test::writeFile(cacheFile(track), bytes);
    }
};

} // namespace

// Each part is trimmed and lower-cased on its own, including letters outside ASCII, and a duration
// of 0 is kept as "0" so the key always has four parts.
TEST(LyricsCacheKey, LowerCasedAndTrimmed)
{
    Track track;
    track.artist = QStringLiteral("  Artist");
    track.title = QStringLiteral("Song");
    track.albumTitle = QStringLiteral("ÀLBUM");
    track.durationSeconds = 215;
    EXPECT_EQ(LyricsService::cacheKey(track), QStringLiteral("artist|song|àlbum|215"));
    track.artist = QStringLiteral("Artist");
    track.albumTitle = QStringLiteral("Album\n");
    track.durationSeconds = 0;
    EXPECT_EQ(LyricsService::cacheKey(track), QStringLiteral("artist|song|album\n|0"));
}

// A FLAC tagged with LRC lyrics in a real library: the file's own lyrics are
// found with the online switch off, cached on disk, and LRCLIB never hears
// of it.
TEST_F(LyricsServiceTest, TheFilesOwnTagWithOnlineFeaturesOff)
{
    online.setEnabled(false);
    // The generated tone lasts 20 s, and that length ends up as the last part of the cache key
    // checked below.
    const QString flac = test::makeMedia(QStringLiteral("lyrics-20s.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=20"), QStringLiteral("-metadata"),
            QStringLiteral("title=Title"), QStringLiteral("-metadata"), QStringLiteral("artist=Artist"),
            QStringLiteral("-metadata"), QStringLiteral("album=Album"), QStringLiteral("-metadata"),
            QStringLiteral("LYRICS=[00:01.00]One\n[00:05.00]Two"), QStringLiteral("-c:a"), QStringLiteral("flac")});
    const QString music = home.filePath(QStringLiteral("Music/lyrics.flac"));
    QDir().mkpath(QFileInfo(music).path());
    ASSERT_TRUE(QFile::copy(flac, music));
    MacLibrary library(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    library.importFiles({music}, false, {});
    // The import runs in the background, so the track list is complete only when it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isImporting(); }, 60000));
    ASSERT_EQ(library.tracks().size(), 1);
    const Track track = Track::fromMacTrack(library.tracks().first());

    const std::optional<Lyrics> found = lookUp(track, online.enabled());
    ASSERT_TRUE(found);
    Lyrics expected;
    expected.lines = {{1.0, QStringLiteral("One")}, {5.0, QStringLiteral("Two")}};
    expected.synced = true;
    expected.source = QStringLiteral("your file");
    EXPECT_EQ(*found, expected);
    // The key is spelled out here, not taken from cacheKey(), so a change to its format shows up
    // in this test.
    const QString file = QDir(AppPaths::applicationSupportDirectory())
                             .filePath(QStringLiteral("Lyrics/")
                                 + stableFileKey(QStringLiteral("artist|title|album|20")) + QStringLiteral(".json"));
    EXPECT_EQ(Lyrics::fromJsonBytes(test::readFile(file)).value(), expected);
    // Even with the caller's flag on, the tag comes first.
    EXPECT_EQ(run(LyricsService(session, endpoints).lyrics(track, true)), expected);
    EXPECT_TRUE(server.requests().isEmpty());
}

// The get request, then the search, with their exact queries and agent.
TEST_F(LyricsServiceTest, GetThenSearchWithExactQueries)
{
    // No get route is set, so the first request brings no lyrics and the search follows. Its first
    // record has only plain text: a later synced one is preferred, and of the two synced ones the
    // first wins.
    server.route("GET", "/api/search",
        FakeHttpResponse::json(R"([{"plainLyrics":"Plain"},{"syncedLyrics":"[00:01]a\n[00:02]b"},)"
                               R"({"syncedLyrics":"[00:03]c\n[00:04]d"}])"));
    EXPECT_EQ(lookUp(songTrack()), lyricsOf("[00:01]a\n[00:02]b"));
    // An unescaped ampersand would end the title early and a plus sign could be read as a space.
    // The search leaves out album and duration, which makes it wider than the get request.
    ASSERT_EQ(targets(),
        QList<QByteArray>({"/api/get?track_name=Rock%20%26%20Roll&artist_name=The%20Artist&album_name=Album%2B1"
                           "&duration=215",
            "/api/search?track_name=Rock%20%26%20Roll&artist_name=The%20Artist"}));
    for (const test::RecordedRequest &request : server.requests())
        EXPECT_EQ(request.headers.value("user-agent"), "Velmo/1.0 (tests@velmo.invalid)");
}

// What each get reply gives, and whether the search follows.
TEST_F(LyricsServiceTest, GetReplies)
{
    const Lyrics instrumental = instrumentalLyrics();
    struct Case {
        const char *name;
        FakeHttpResponse get;
        std::optional<Lyrics> result;
        bool searched;
    };
    // A reply that settles the matter ends the lookup, even without lyrics: synced text of white
    // space alone gives nothing, ignores the plain text beside it and prevents the search. An
    // empty string is passed over in favour of the plain text. A wrong type in one key discards
    // the whole reply, so the search is tried.
    const Case cases[] = {
        {"synced first", FakeHttpResponse::json(kSynced), lyricsOf("[00:01.00]One\n[00:02.00]Two"), false},
        {"instrumental before synced",
            FakeHttpResponse::json(R"({"instrumental":true,"syncedLyrics":"[00:01]a\n[00:02]b"})"), instrumental,
            false},
        {"white-space synced text", FakeHttpResponse::json(R"({"syncedLyrics":"  \n ","plainLyrics":"P"})"),
            std::nullopt, false},
        {"plain text", FakeHttpResponse::json(R"({"syncedLyrics":"","plainLyrics":"P\nQ"})"), lyricsOf("P\nQ"), false},
        {"no text", FakeHttpResponse::json(R"({"instrumental":false,"syncedLyrics":null})"), std::nullopt, true},
        {"a key of the wrong type", FakeHttpResponse::json(R"({"instrumental":"yes","syncedLyrics":"x"})"),
            std::nullopt, true},
        {"not an object", FakeHttpResponse::json(R"(["x"])"), std::nullopt, true},
        {"a server error", FakeHttpResponse::json(kSynced, 500), std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new instance and an empty folder, since the track is the same in every row and an
        // earlier result would answer from either cache.
        service = std::make_unique<LyricsService>(session, endpoints);
        QDir(AppPaths::applicationSupportDirectory() + QStringLiteral("/Lyrics")).removeRecursively();
        server.route("GET", "/api/get", c.get);
        // The server's list grows over the whole test, so each row looks only at what was added
        // after this point.
        const qsizetype before = server.requests().size();
        EXPECT_EQ(lookUp(songTrack()), c.result);
        const QList<QByteArray> sent = targets().mid(before);
        // Stops the test on a wrong count, since the second request is read by index below.
        ASSERT_EQ(sent.size(), c.searched ? 2 : 1);
        if (c.searched) {
            EXPECT_TRUE(sent[1].startsWith("/api/search?"));
        }
    }
}

// What each search reply gives; nothing found is never cached.
TEST_F(LyricsServiceTest, SearchReplies)
{
    const Lyrics instrumental = instrumentalLyrics();
    struct Case {
        const char *name;
        QByteArray search;
        std::optional<Lyrics> result;
    };
    // Plain text wins over an instrumental record even when that comes first. One record of the
    // wrong type spoils the whole list, including the usable record before it.
    const Case cases[] = {
        {"plain before instrumental", R"([{"instrumental":true},{"plainLyrics":"P"}])", lyricsOf("P")},
        {"instrumental only", R"([{"plainLyrics":""},{"instrumental":true}])", instrumental},
        {"empty", R"([])", std::nullopt},
        {"no text anywhere", R"([{"syncedLyrics":""},{}])", std::nullopt},
        {"one record of the wrong type", R"([{"plainLyrics":"P"},{"plainLyrics":7}])", std::nullopt},
        {"an object", R"({"plainLyrics":"P"})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_unique<LyricsService>(session, endpoints);
        QDir(AppPaths::applicationSupportDirectory() + QStringLiteral("/Lyrics")).removeRecursively();
        // Only the search is routed, so each row passes through a get request that brings nothing.
        server.route("GET", "/api/search", FakeHttpResponse::json(c.search));
        EXPECT_EQ(lookUp(songTrack()), c.result);
        EXPECT_EQ(cacheFolder().size(), c.result ? 1 : 0);
    }
    // Nothing was cached, so the next lookup asks again.
    const qsizetype before = server.requests().size();
    EXPECT_FALSE(lookUp(songTrack()));
    // One get and one search: the same instance asks again, so the miss was not remembered in
    // memory either.
    EXPECT_EQ(server.requests().size() - before, 2);
}

// Offline lookups and a switch that is off send nothing.
TEST_F(LyricsServiceTest, NothingIsSentOffline)
{
    server.route("GET", "/api/get", FakeHttpResponse::json(kSynced));
    // The route would answer if it were asked, so an empty result shows that no request was made.
    // The caller's flag and the online switch are tried one at a time, and either is enough to
    // stop the lookup.
    EXPECT_FALSE(lookUp(songTrack(), false));
    online.setEnabled(false);
    EXPECT_FALSE(lookUp(songTrack(), true));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(cacheFolder().isEmpty());
}

// Memory first, then the disk: a repeated lookup touches neither the file
// nor the network, a new instance reads the file and sends nothing.
TEST_F(LyricsServiceTest, MemoryThenDisk)
{
    server.route("GET", "/api/get", FakeHttpResponse::json(kSynced));
    const Lyrics fetched = lyricsOf("[00:01.00]One\n[00:02.00]Two");
    EXPECT_EQ(lookUp(songTrack()), fetched);
    EXPECT_EQ(Lyrics::fromJsonBytes(test::readFile(cacheFile(songTrack()))).value(), fetched);
    EXPECT_EQ(server.requests().size(), 1);

    // Another record on disk: only a new instance sees it.
    const Lyrics other = lyricsOf("Other", QStringLiteral("your file"));
    // Changes the record behind the running instance, so the answers reveal whether memory or disk
    // was used.
    writeRecord(songTrack(), other.toJsonBytes());
    Track sameKey = songTrack();
    // Differs only in case, which the key ignores, so it must find the entry already in memory.
    sameKey.title = QStringLiteral("ROCK & ROLL");
    EXPECT_EQ(lookUp(sameKey), fetched);
    service = std::make_unique<LyricsService>(session, endpoints);
    EXPECT_EQ(lookUp(songTrack()), other);
    QFile::remove(cacheFile(songTrack()));
    // Reading the record from disk also put it into memory, so the answer survives the removal of
    // the file.
    EXPECT_EQ(lookUp(songTrack()), other);
    EXPECT_EQ(server.requests().size(), 1);
}

// A cached record that holds no lyrics ends the lookup before the file's tag
// and the network, and stays in memory.
TEST_F(LyricsServiceTest, AnEmptyRecordStopsTheLookup)
{
    server.route("GET", "/api/get", FakeHttpResponse::json(kSynced));
    Track track = songTrack();
    const QString flac = test::makeMedia(QStringLiteral("lyrics-tagged.flac"),
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=1"), QStringLiteral("-metadata"),
            QStringLiteral("LYRICS=Tagged"), QStringLiteral("-c:a"), QStringLiteral("flac")});
    // The bookmark leads to a file with a lyrics tag, so both the tag and the network could answer
    // if the lookup went on.
    track.bookmark = Bookmark::create(flac).value();
    // A well-formed record with no lines and not instrumental: it is valid, so unlike a damaged
    // file it is taken as the answer.
    writeRecord(track, R"({"lines":[],"synced":false,"source":"elsewhere","instrumental":false})");
    EXPECT_FALSE(lookUp(track));
    QFile::remove(cacheFile(track));
    // The file is gone, so the empty answer can now only come from memory.
    EXPECT_FALSE(lookUp(track));
    EXPECT_TRUE(server.requests().isEmpty());
    // A new instance without the record finds the tag.
    service = std::make_unique<LyricsService>(session, endpoints);
    EXPECT_EQ(lookUp(track), lyricsOf("Tagged", QStringLiteral("your file")));
    EXPECT_TRUE(server.requests().isEmpty());
}

// A damaged cache file is passed over and kept aside; the later result
// replaces it.
TEST_F(LyricsServiceTest, ADamagedCacheFileIsKeptAsideAndReplaced)
{
    writeRecord(songTrack(), "{\"lines\":[");
    // Offline and without a bookmark nothing else can answer, so the damaged file must lead to an
    // empty result and not to an error.
    EXPECT_FALSE(lookUp(songTrack(), false));
    // Reading alone leaves the damaged file where it was; the check for the copy comes after a new
    // result has been saved.
    EXPECT_EQ(test::readFile(cacheFile(songTrack())), "{\"lines\":[");

    server.route("GET", "/api/get", FakeHttpResponse::json(kSynced));
    const Lyrics fetched = lyricsOf("[00:01.00]One\n[00:02.00]Two");
    EXPECT_EQ(lookUp(songTrack()), fetched);
    EXPECT_EQ(Lyrics::fromJsonBytes(test::readFile(cacheFile(songTrack()))).value(), fetched);
    const QStringList files = cacheFolder();
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    // The folder is listed by name, and which of the two comes first depends on the generated
    // names, so the one that is not the current record is picked.
    const QString aside = files.first() == QFileInfo(cacheFile(songTrack())).fileName() ? files.last() : files.first();
    EXPECT_TRUE(aside.contains(QStringLiteral(".damaged-"))) << aside.toStdString();
    // The copy keeps the original bytes, so the new record did not overwrite them.
    EXPECT_EQ(test::readFile(QDir(AppPaths::applicationSupportDirectory() + QStringLiteral("/Lyrics")).filePath(aside)),
        "{\"lines\":[");
}
