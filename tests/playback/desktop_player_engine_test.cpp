// The player over the real engine on the offline output: what it plays is
// what a listener would hear.
#include "tests/playback/offline_rig.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/stalling_fs.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include "platform/app_paths.h"
#include "platform/audio/offline_audio_output.h"
#include "platform/bookmark.h"
#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/audio_player_clock.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/playback/mac_playback_persistence.h"
#include "velmo/playback/mac_playback_preferences_store.h"
#include "velmo/sources/loudness_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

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

    // On a clock moved by hand, or with `onTheOutputsClock` on the output's
    // own, so that the ticker falls on the same frames in every run.
    void makePlayer(bool onTheOutputsClock = false)
    {
        player.reset(); // one engine at a time on the output
        std::shared_ptr<PlayerClock> clock;
        if (onTheOutputsClock)
            clock = std::make_shared<AudioPlayerClock>(output.clock(), Date::fromReference(700000000));
        else
            clock = std::make_shared<test::ManualPlayerClock>();
        auto audio = std::make_unique<AudioEngine>(output);
        engine = audio.get();
        player = std::make_unique<DesktopPlayer>(
            std::move(audio), persistence, preferencesStore, DesktopPlayer::defaultShuffle(), clock);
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

    // Files are opened on workers: their opening is waited for too.
    static void settle()
    {
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
    }

    void render(qint64 frames)
    {
        output.render(frames);
        settle();
    }

    // Plays the queue from its start until the player stops by itself.
    void playThrough(const QList<MacTrack> &queue, double atMostSeconds)
    {
        player->play(queue.first(), queue, std::nullopt);
        settle();
        ASSERT_TRUE(player->isPlaying()) << player->errorMessage().value_or(QString()).toStdString();
        const qint64 limit = qint64(atMostSeconds * kRate);
        while (player->isPlaying() && qint64(rendered.size() / 2) < limit)
            render(4096);
        EXPECT_FALSE(player->isPlaying()) << "still playing after " << atMostSeconds << " s";
        EXPECT_FALSE(player->errorMessage());
    }

    // Each listen counted once, in play order, and stored.
    void expectEachCountedOnce(const QStringList &ids)
    {
        const MacPlaybackStoredState stored = persistence.load();
        QStringList heard;
        for (const MacListeningEvent &event : stored.listeningEvents)
            heard << event.trackID;
        EXPECT_EQ(heard, ids);
        for (const QString &id : ids)
            EXPECT_EQ(stored.playCounts.value(id), 1) << id.toStdString();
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
    AudioEngine *engine = nullptr; // the player's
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

// A track plays at the gain its measurement stored, and as it is with
// normalisation off.
TEST_F(PlayerOnTheEngine, ATrackPlaysAtItsStoredLoudnessGain)
{
    const MacTrack a = track("A", sineFile(2), 2);
    test::writeFile(QDir(AppPaths::applicationSupportDirectory()).filePath(QStringLiteral("loudness.json")),
        Json::compact(QJsonObject {{Json::uuidText(Track::stableUUID(a.libraryID)), 6.0}}));
    // The sine's own level: amplitude 1/8.
    const double fileDb = 20 * std::log10(0.125 / std::sqrt(2.0));
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "normalisation on" : "normalisation off");
        LoudnessService loudness(defaults);
        loudness.setEnabled(enabled);
        makePlayer();
        player->setLoudness(&loudness);
        player->play(a, {a}, std::nullopt);
        settle();
        ASSERT_TRUE(player->isPlaying());
        const size_t start = rendered.size() / 2;
        render(kRate);
        EXPECT_NEAR(test::rmsDb(rendered, start + 4410, start + kRate), fileDb + (enabled ? 6 : 0), 0.5);
        player.reset();
    }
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

// Each text names the cause of the load it follows, whatever failed before.
TEST_F(PlayerOnTheEngine, AFailedLoadSaysWhetherTheFileOrTheOutputFailed)
{
    const QString damaged = home.filePath(QStringLiteral("damaged.flac"));
    test::writeFile(damaged, QByteArray("fLaC") + QByteArray(4000, '\x5a'));
    const QString playable = sineFile(2);
    enum class Cause { nothing, file, output };
    const QString decodeText = QStringLiteral("Song A uses an audio format that this computer cannot decode.");
    struct Case {
        const char *name;
        Cause earlier;
        Cause cause;
        QString expected;
    };
    const Case cases[] = {
        {"damaged file", Cause::nothing, Cause::file, decodeText},
        {"damaged file after an output failure", Cause::output, Cause::file, decodeText},
        {"no output device", Cause::nothing, Cause::output, AudioEngine::kStartFailedText},
        {"no output device after a damaged file", Cause::file, Cause::output, AudioEngine::kStartFailedText},
    };
    const auto failToPlay = [&](Cause cause) {
        output.setDeviceAvailable(cause != Cause::output);
        const MacTrack a = track("A", cause == Cause::file ? damaged : playable, 2);
        player->play(a, {a}, std::nullopt);
        settle();
        output.setDeviceAvailable(true);
        EXPECT_FALSE(player->isPlaying());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        makePlayer();
        if (c.earlier != Cause::nothing)
            failToPlay(c.earlier);
        failToPlay(c.cause);
        EXPECT_EQ(player->errorMessage(), c.expected);
    }
}

// A library file replaced by a pipe: the track is unreadable at once, and
// nothing waits on the pipe.
TEST_F(PlayerOnTheEngine, ATrackWhoseFileBecameAPipeIsUnreadable)
{
    const QString replaced = home.filePath(QStringLiteral("A.wav"));
    ASSERT_TRUE(QFile::copy(sineFile(1), replaced));
    const MacTrack a = track("A", replaced, 1);
    ASSERT_TRUE(QFile::remove(replaced));
    ASSERT_EQ(::mkfifo(QFile::encodeName(replaced).constData(), 0644), 0);

    makePlayer();
    // A wait on the pipe would never end: the process ends instead.
    ::alarm(30);
    player->play(a, {a}, std::nullopt);
    settle();
    ::alarm(0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->errorMessage(), QStringLiteral("Song A uses an audio format that this computer cannot decode."));
}

// A library file on a file system that has stopped answering (a network
// share gone quiet): its reads hang in the kernel, which no time limit of
// FFmpeg's ends. The file is opened on a worker, so the main thread goes on
// turning; once the file system is gone the track is unreadable. Mounting it
// takes root.
TEST_F(PlayerOnTheEngine, AFileSystemThatStopsAnsweringNeverHoldsTheMainThread)
{
    VELMO_NEED_STALLING_FS();
    QTemporaryDir mount;
    QProcess fileSystem;
    ASSERT_TRUE(velmo::test::startStallingFileSystem(fileSystem, mount.path()));
    const MacTrack a = track("A", mount.filePath(QStringLiteral("song.wav")), 1);

    makePlayer();
    // A main thread held by the read would never come back: the process
    // ends instead.
    ::alarm(30);
    player->play(a, {a}, std::nullopt);
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(10);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ::alarm(0);
    EXPECT_GE(ticks, 20);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->errorMessage());

    // The file system goes away: its reads fail.
    fileSystem.closeWriteChannel();
    ASSERT_TRUE(fileSystem.waitForFinished(10000));
    clock.restart();
    while (!player->errorMessage() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->errorMessage(), QStringLiteral("Song A uses an audio format that this computer cannot decode."));
}

// One sine cut in three at frames that no block size divides: the queue
// sounds as the uncut file, sample for sample, with the ticker preparing
// each hand-over in the last 12 s of a track.
TEST_F(PlayerOnTheEngine, AQueuePlaysThroughGaplesslyAsOneFile)
{
    const qint64 cuts[] = {0, 683017, 1100009, 36 * kRate};
    const QString whole = sineFile(36);
    QList<MacTrack> queue;
    for (int i = 0; i < 3; ++i) {
        const QString piece = test::makeMedia(QStringLiteral("sine-36s-part%1.wav").arg(i),
            {"-i", whole, "-af",
                QStringLiteral("atrim=start_sample=%1:end_sample=%2,asetpts=PTS-STARTPTS")
                    .arg(cuts[i])
                    .arg(cuts[i + 1]),
                "-c:a", "pcm_f32le"});
        queue.append(track(QString(QChar('A' + i)), piece, (cuts[i + 1] - cuts[i]) / kRate));
    }
    makePlayer(true);
    playThrough(queue, 40);
    EXPECT_EQ(player->currentTrack()->libraryID, "C");

    test::OfflineRig reference;
    ASSERT_TRUE(reference.play(whole));
    reference.output.render(qint64(rendered.size() / 2));
    ASSERT_EQ(rendered.size(), reference.rendered.size());
    for (size_t i = 0; i < rendered.size(); ++i)
        ASSERT_EQ(rendered[i], reference.rendered[i]) << "frame " << i / 2;
    expectEachCountedOnce({"A", "B", "C"});
}

// Three 21 s tones with a 6 s crossfade: the ticker meets 6 s left exactly
// 15 s into each of the first two, each fade lasts the full 6 s, and the
// next track is current from the fade's start.
TEST_F(PlayerOnTheEngine, AQueueCrossfadesForTheSetLength)
{
    const double tones[] = {440, 550, 660};
    QList<MacTrack> queue;
    for (int i = 0; i < 3; ++i)
        queue.append(track(QString(QChar('A' + i)), test::makeTone(tones[i], 21 * kRate), 21));
    makePlayer(true);
    player->setCrossfadeEnabled(true);
    player->setCrossfadeDuration(6);

    struct Fade {
        QString incoming;
        size_t startFrame;
        double length;
    };
    std::vector<Fade> fades;
    QObject::connect(player.get(), &DesktopPlayer::currentTrackChanged, [&] {
        if (engine->isCrossfading())
            fades.push_back({player->currentTrack()->libraryID, rendered.size() / 2, engine->fadeLength()});
    });
    playThrough(queue, 60);

    ASSERT_EQ(fades.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Fade &fade = fades[size_t(i)];
        EXPECT_EQ(fade.incoming, QString(QChar('B' + i)));
        EXPECT_NEAR(double(fade.startFrame), 15.0 * kRate * (i + 1), 1.0);
        EXPECT_NEAR(fade.length, 6.0, 1e-4);

        // Windows of 0.1 s hold whole periods of every tone.
        const auto level = [&](double secondsAfterStart, double tone) {
            const auto from = size_t(qint64(fade.startFrame) + qint64(secondsAfterStart * kRate));
            return test::toneAmplitude(rendered, from, 4410, tone);
        };
        const double out = tones[i];
        const double in = tones[i + 1];
        EXPECT_NEAR(level(-1.0, out), 0.125, 1e-3);
        EXPECT_LT(level(-1.0, in), 1e-4);
        EXPECT_NEAR(level(2.95, out), 0.0625, 0.0625 * 0.03); // the midpoint: half each
        EXPECT_NEAR(level(2.95, in), 0.0625, 0.0625 * 0.03);
        EXPECT_GT(level(5.8, out), 1e-3); // still fading out near the end…
        EXPECT_LT(level(6.05, out), 1e-5); // …and silent after it
        EXPECT_NEAR(level(6.05, in), 0.125, 1e-3);
    }
    // C plays to its end, 51 s in, and the queue stops.
    EXPECT_GE(rendered.size() / 2, size_t(51 * kRate));
    EXPECT_LT(rendered.size() / 2, size_t(51 * kRate + 4096));
    expectEachCountedOnce({"A", "B", "C"});
}
