// The lyrics companion's model over the real lyrics service, player and
// online switch: the file's own synced lyrics lit and sought in time with the
// player, the offline state and its button reaching the LRCLIB fake, late
// answers that write nothing, and scroll requests only while lines show.
#include "tests/detail/companion_world.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "velmo/detail/mac_album_lyrics_companion_model.h"

#include <QSignalSpy>

using namespace velmo;
using Model = MacAlbumLyricsCompanionModel;

namespace {

QString flacWithLyrics(const QString &name, const QString &lyrics)
{
    QStringList arguments {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=30", "-metadata",
        "title=" + name, "-metadata", "artist=Ava Lune", "-metadata", "album=Tides", "-c:a", "flac"};
    if (!lyrics.isEmpty())
        arguments << "-metadata"
                  << "LYRICS=" + lyrics;
    return test::makeMedia(name + ".flac", arguments);
}

Lyrics syncedLyrics(const QString &source)
{
    Lyrics lyrics;
    lyrics.lines = {{0.0, "One"}, {2.0, "Two"}};
    lyrics.synced = true;
    lyrics.source = source;
    return lyrics;
}

class LyricsCompanionTest : public test::TempHomeTest {
protected:
    test::CompanionWorld world;

    MacTrack importOne(const QString &flac)
    {
        const QList<MacTrack> tracks = world.import({flac});
        EXPECT_EQ(tracks.size(), 1);
        return tracks.value(0);
    }
    static bool settled(const Model &model)
    {
        return QTest::qWaitFor([&model] { return model.state() != Model::State::Loading; }, 20000);
    }
    QStringList lineTexts(Model &model)
    {
        QStringList texts;
        for (int row = 0; row < model.lines()->rowCount(); ++row)
            texts << model.lines()->index(row).data(LyricLinesModel::TextRole).toString();
        return texts;
    }
};

} // namespace

// A FLAC whose tag holds timed lines: synced, from the file, the 10.25 line
// lit at 10.0 s, past lines dimmed, and a click on the 20.5 line moves the
// player there.
TEST_F(LyricsCompanionTest, TheFilesSyncedLinesFollowAndSeekThePlayer)
{
    const MacTrack track = importOne(flacWithLyrics("Synced", "[00:05.00]Five\n[00:10.25]Ten\n[00:20.50]Twenty"));
    world.playPausedAt(track, 10.0);

    Model model(track, world.services());
    EXPECT_EQ(model.state(), Model::State::Loading);
    QSignalSpy scrolls(&model, &Model::scrollRequested);
    model.start();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.state(), Model::State::Lines);
    EXPECT_EQ(model.footerText(), "Lyrics from your file · synced");
    EXPECT_EQ(model.footerSymbol(), "waveform");
    EXPECT_EQ(lineTexts(model), (QStringList {"Five", "Ten", "Twenty"}));
    EXPECT_EQ(model.currentLineIndex(), 1);
    LyricLinesModel &lines = *model.lines();
    EXPECT_TRUE(lines.index(0).data(LyricLinesModel::PastRole).toBool());
    EXPECT_TRUE(lines.index(1).data(LyricLinesModel::CurrentRole).toBool());
    EXPECT_FALSE(lines.index(2).data(LyricLinesModel::PastRole).toBool());
    // The list is brought to the current line once it has laid out its rows.
    ASSERT_TRUE(scrolls.wait(2000));
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList {1, false}));

    model.seek(2);
    EXPECT_DOUBLE_EQ(world.player.elapsed(), 20.5);
    EXPECT_EQ(model.currentLineIndex(), 2);
    // Auto-follow scrolls, animated; with it off the highlight still moves.
    ASSERT_EQ(scrolls.size(), 1);
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList {2, true}));
    model.setAutoFollow(false);
    world.player.seek(5.0);
    EXPECT_EQ(model.currentLineIndex(), 0);
    EXPECT_TRUE(scrolls.isEmpty());
}

// Online features off and nothing in the file: the offline sentence and the
// button, which stores the switch and looks again, now reaching LRCLIB.
TEST_F(LyricsCompanionTest, TurningOnOnlineFeaturesReachesLRCLIB)
{
    world.server.route("GET", "/api/get",
        test::FakeHttpResponse::json(R"({"syncedLyrics":"[00:01.00]From\n[00:02.00]Afar","plainLyrics":"x"})"));
    world.online.setEnabled(false);
    const MacTrack track = importOne(flacWithLyrics("Quiet", {}));
    Model model(track, world.services());
    model.start();
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.state(), Model::State::NoLyrics);
    EXPECT_EQ(model.noLyricsMessage(), "Embedded lyrics work offline. Turn on Online Features to also search LRCLIB.");
    EXPECT_TRUE(model.offersOnlineFeatures());
    EXPECT_TRUE(world.server.requests().isEmpty());

    model.turnOnOnlineFeatures();
    EXPECT_EQ(world.defaults.boolValue(OnlineFeatures::kEnabledKey), true);
    EXPECT_FALSE(model.offersOnlineFeatures());
    EXPECT_EQ(model.state(), Model::State::Loading);
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.state(), Model::State::Lines);
    EXPECT_EQ(lineTexts(model), (QStringList {"From", "Afar"}));
    EXPECT_EQ(model.footerText(), "Lyrics from LRCLIB · synced");
    EXPECT_FALSE(world.server.requests().isEmpty());
}

// Answers of older lookups write nothing, also when the switch came back to
// the value it had (the same key spelled again); the last lookup decides.
TEST_F(LyricsCompanionTest, LateAnswersOfOlderLookupsWriteNothing)
{
    MacTrack track;
    track.libraryID = "id-1";
    Model model(track, world.services(true));
    auto &calls = world.heldLyrics.calls;
    model.start();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(model.loadKey(), "id-1|true");
    world.online.setEnabled(false);
    EXPECT_EQ(model.loadKey(), "id-1|false");
    world.online.setEnabled(true);
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ((QList<bool> {calls[0]->online, calls[1]->online, calls[2]->online}), (QList<bool> {true, false, true}));

    calls[0]->answer = syncedLyrics("LRCLIB");
    calls[1]->answer.emplace(std::nullopt);
    QTest::qWait(100);
    EXPECT_EQ(model.state(), Model::State::Loading);
    EXPECT_FALSE(model.lyrics());

    Lyrics instrumental;
    instrumental.instrumental = true;
    instrumental.lines = {{std::nullopt, "words"}};
    instrumental.source = "LRCLIB";
    calls[2]->answer = instrumental;
    ASSERT_TRUE(settled(model));
    EXPECT_EQ(model.state(), Model::State::Instrumental);
}

// The delayed scroll after a lookup is dropped when another lookup has
// begun meanwhile: the list it was meant for is gone.
TEST_F(LyricsCompanionTest, NoScrollReachesAListThatIsGone)
{
    MacTrack track;
    track.libraryID = "id-2";
    Model model(track, world.services(true));
    QSignalSpy scrolls(&model, &Model::scrollRequested);
    model.start();
    world.heldLyrics.calls[0]->answer = syncedLyrics("LRCLIB");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.state() == Model::State::Lines; }, 5000));
    EXPECT_EQ(model.currentLineIndex(), 0);
    world.online.setEnabled(false);
    EXPECT_EQ(model.state(), Model::State::Loading);
    QTest::qWait(3 * Model::kScrollAfterLookupMs);
    EXPECT_TRUE(scrolls.isEmpty());

    // The next answer's list gets its scroll.
    world.heldLyrics.calls[1]->answer = syncedLyrics("your file");
    ASSERT_TRUE(scrolls.wait(2000));
    EXPECT_EQ(scrolls.takeFirst(), (QVariantList {0, false}));
}
