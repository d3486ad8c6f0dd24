// The player over the real engine on the offline output: what it plays is
// what a listener would hear.
#include "tests/playback/manual_player_clock.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include "platform/audio/offline_audio_output.h"
#include "platform/bookmark.h"
#include "platform/user_defaults.h"
#include "velmo_mac_direct/playback/audio_engine.h"
#include "velmo_mac_direct/playback/desktop_player.h"
#include "velmo_mac_direct/playback/mac_playback_persistence.h"
#include "velmo_mac_direct/playback/mac_playback_preferences_store.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

constexpr int kRate = 44100;

// The reference sine, `seconds` long: every rendered frame tells which frame
// of the file it came from.
QString sineFile(int seconds)
{
    return test::makeMedia(QStringLiteral("sine-%1s.wav").arg(seconds),
        test::sineInput(qint64(seconds) * kRate) + QStringList {"-c:a", "pcm_f32le"});
}

class PlayerOnTheEngine : public test::TempHomeTest {
protected:
    PlayerOnTheEngine()
    {
        output.onRendered = [this](const float *samples, qint64 frames, AudioOutputFormat format) {
            rendered.insert(rendered.end(), samples, samples + frames * format.channelCount);
        };
    }

    void makePlayer()
    {
        player.reset(); // one engine at a time on the output
        player = std::make_unique<DesktopPlayer>(std::make_unique<AudioEngine>(output), persistence, preferencesStore,
            DesktopPlayer::defaultShuffle(), std::make_shared<test::ManualPlayerClock>());
        player->refreshOutputSettings();
    }

    static MacTrack track(const QString &id, const QString &path, qint64 seconds)
    {
        MacTrack track;
        track.libraryID = id;
        track.descriptor.title = QStringLiteral("Song ") + id;
        track.descriptor.durationSeconds = seconds;
        track.bookmark = Bookmark::create(path).value();
        return track;
    }

    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass)
            QCoreApplication::processEvents();
    }

    void render(qint64 frames)
    {
        output.render(frames);
        settle();
    }

    // Whether the `count` frames rendered from `at` on are the sine's from `fileFrame`.
    void expectSineFrames(size_t at, qint64 fileFrame, qint64 count) const
    {
        ASSERT_GE(rendered.size() / 2, at + size_t(count));
        for (qint64 i = 0; i < count; ++i)
            ASSERT_NEAR(rendered[(at + size_t(i)) * 2], test::sineSample(fileFrame + i), 1e-4) << "frame " << i;
    }

    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
    MacPlaybackPersistence persistence {defaults};
    MacPlaybackPreferencesStore preferencesStore {defaults};
    OfflineAudioOutput output {kRate};
    std::vector<float> rendered; // stereo
    std::unique_ptr<DesktopPlayer> player;
};

} // namespace

TEST_F(PlayerOnTheEngine, ARestoredSessionPlaysFromTheSavedPosition)
{
    const QList<MacTrack> library {track("A", sineFile(10), 10), track("B", sineFile(2), 2)};
    MacPlaybackSession session;
    session.queueIDs = {"A", "B"};
    session.currentTrackID = "A";
    session.elapsed = 3.0;
    session.duration = 10;
    persistence.saveSession(session);

    makePlayer();
    player->restoreSession(library);
    render(kRate); // time passes; nothing sounds until Play
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->elapsed(), 3.0);

    const size_t start = rendered.size() / 2;
    player->togglePlayPause();
    settle();
    ASSERT_TRUE(player->isPlaying()) << player->errorMessage().value_or(QString()).toStdString();
    EXPECT_EQ(player->audio().currentTime(), 3.0);
    EXPECT_EQ(player->duration(), 10.0);
    render(4410);
    expectSineFrames(start, 3 * kRate, 4410);
}

// The track whose file is gone stops the player on it with the reason; the
// next track then plays as usual.
TEST_F(PlayerOnTheEngine, ARemovedSourceFileIsReportedAndNextMovesOn)
{
    const QString removed = home.filePath(QStringLiteral("B.wav"));
    ASSERT_TRUE(QFile::copy(sineFile(2), removed));
    const QList<MacTrack> queue {track("A", sineFile(1), 1), track("B", removed, 2), track("C", sineFile(10), 10)};
    QFile::remove(removed);

    makePlayer();
    player->play(queue[0], queue, std::nullopt);
    settle();
    ASSERT_TRUE(player->isPlaying());
    render(kRate + 8192); // A plays to its end
    EXPECT_EQ(player->currentTrack()->libraryID, "B");
    EXPECT_EQ(player->errorMessage(), QStringLiteral("Source file missing"));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->audio().hasCurrentFile());
    EXPECT_EQ(player->queue(), queue);

    player->next();
    settle();
    EXPECT_EQ(player->currentTrack()->libraryID, "C");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(player->errorMessage());
    const size_t start = rendered.size() / 2;
    render(4410);
    expectSineFrames(start, 0, 4410);
}

TEST_F(PlayerOnTheEngine, AFailedLoadSaysWhetherTheFileOrTheOutputFailed)
{
    const QString damaged = home.filePath(QStringLiteral("damaged.flac"));
    test::writeFile(damaged, QByteArray("fLaC") + QByteArray(4000, '\x5a'));
    struct Case {
        const char *name;
        QString path;
        bool deviceAvailable;
        QString expected;
    };
    const Case cases[] = {
        {"damaged file", damaged, true,
            QStringLiteral("Song A uses an audio format that this computer cannot decode.")},
        {"no output device", sineFile(2), false, AudioEngine::kStartFailedText},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        output.setDeviceAvailable(c.deviceAvailable);
        makePlayer();
        const MacTrack a = track("A", c.path, 2);
        player->play(a, {a}, std::nullopt);
        settle();
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->errorMessage(), c.expected);
    }
}
