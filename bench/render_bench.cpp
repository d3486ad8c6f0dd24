// Plays files through the player on the real engine and the offline output
// as fast as it can, writes what reached the output as a 32-bit float WAV
// and reports how much faster than real time that was. The files are a
// library of their own, queued in the order given; the player's ticker runs
// on the output's clock and hands each file over to the next without a gap,
// or crossfades into it with --crossfade, exactly where a listener would
// hear it. With --no-gapless each file is loaded once the one before has
// ended. Nothing is written to the user's settings.
//
// velmo_bench_render [--eq G1,…,G10] [--preamp DB] [--gain DB] [--volume V]
//   [--crossfade SECONDS] [--no-gapless] [--match-rate] [--rate HZ] OUT.wav FILE...
#include "platform/atomic_file.h"
#include "platform/audio/offline_audio_output.h"
#include "platform/json_coding.h"
#include "platform/user_defaults.h"
#include "velmo/library/track_reader.h"
#include "velmo/playback/audio_engine.h"
#include "velmo/playback/audio_player_clock.h"
#include "velmo/playback/desktop_player.h"
#include "velmo/sources/loudness_service.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <optional>

using namespace velmo;

namespace {

struct Options {
    std::optional<std::array<float, 10>> equalizer;
    float preamp = 0;
    float gain = 0;
    float volume = 1;
    double crossfade = 0;
    bool gapless = true;
    bool matchRate = false;
    int rate = 44100;
    QString out;
    QStringList files;
};

int usage(const char *problem)
{
    std::fprintf(stderr,
        "%s\nusage: velmo_bench_render [--eq G1,...,G10] [--preamp DB] [--gain DB] [--volume V] "
        "[--crossfade SECONDS] [--no-gapless] [--match-rate] [--rate HZ] OUT.wav FILE...\n",
        problem);
    return 2;
}

std::optional<Options> parse(const QStringList &arguments, const char **problem)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const auto value = [&]() -> std::optional<double> {
            bool ok = false;
            const double number = i + 1 < arguments.size() ? arguments[++i].toDouble(&ok) : 0;
            return ok ? std::optional(number) : std::nullopt;
        };
        std::optional<double> number;
        if (argument == QLatin1String("--eq")) {
            const QStringList gains = i + 1 < arguments.size() ? arguments[++i].split(QLatin1Char(',')) : QStringList();
            if (gains.size() != 10)
                return *problem = "--eq takes ten gains in dB, separated by commas", std::nullopt;
            std::array<float, 10> values {};
            for (int band = 0; band < 10; ++band) {
                bool ok = false;
                values[size_t(band)] = gains[band].toFloat(&ok);
                if (!ok)
                    return *problem = "--eq takes ten gains in dB, separated by commas", std::nullopt;
            }
            options.equalizer = values;
        } else if (argument == QLatin1String("--preamp")) {
            if (!(number = value()))
                return *problem = "--preamp takes a number of dB", std::nullopt;
            options.preamp = float(*number);
        } else if (argument == QLatin1String("--gain")) {
            if (!(number = value()))
                return *problem = "--gain takes a number of dB", std::nullopt;
            options.gain = float(*number);
        } else if (argument == QLatin1String("--volume")) {
            if (!(number = value()))
                return *problem = "--volume takes a number from 0 to 1", std::nullopt;
            options.volume = float(*number);
        } else if (argument == QLatin1String("--crossfade")) {
            if (!(number = value()))
                return *problem = "--crossfade takes a number of seconds", std::nullopt;
            options.crossfade = *number;
        } else if (argument == QLatin1String("--no-gapless")) {
            options.gapless = false;
        } else if (argument == QLatin1String("--match-rate")) {
            options.matchRate = true;
        } else if (argument == QLatin1String("--rate")) {
            if (!(number = value()) || *number < 1)
                return *problem = "--rate takes a sample rate in Hz", std::nullopt;
            options.rate = int(*number);
        } else if (argument.startsWith(QLatin1String("--"))) {
            return *problem = "unknown option", std::nullopt;
        } else if (options.out.isEmpty()) {
            options.out = argument;
        } else {
            options.files << argument;
        }
    }
    if (options.files.isEmpty())
        return *problem = "give the output WAV and at least one file to play", std::nullopt;
    return options;
}

// A 32-bit float WAV written as it comes; the sizes are filled in at the end.
class WavWriter {
public:
    enum class Status { written, otherFormat, full };

    bool open(const QString &path)
    {
        m_file.setFileName(path);
        return m_file.open(QIODevice::WriteOnly);
    }

    Status write(const float *samples, qint64 frames, AudioOutputFormat format)
    {
        if (m_format.sampleRate == 0) {
            m_format = format;
            m_file.write(header(0));
        }
        if (format != m_format)
            return Status::otherFormat;
        const qint64 bytes = frames * format.channelCount * qint64(sizeof(float));
        // The RIFF sizes are 32-bit: a longer render would get a wrong header.
        if (dataBytes() + bytes > kMaxDataBytes)
            return Status::full;
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        m_file.write(reinterpret_cast<const char *>(samples), bytes);
        m_frames += frames;
        return Status::written;
    }

    bool finish()
    {
        if (m_format.sampleRate == 0)
            m_format = {44100, 2};
        const QByteArray head = header(dataBytes());
        m_file.seek(0);
        m_file.write(head);
        return m_file.flush() && m_file.error() == QFile::NoError;
    }

    AudioOutputFormat format() const { return m_format; }
    qint64 frames() const { return m_frames; }

private:
    static constexpr qint64 kMaxDataBytes = 0xFFFFFFFFLL - 50;

    qint64 dataBytes() const { return m_frames * m_format.channelCount * qint64(sizeof(float)); }

    // WAVE_FORMAT_IEEE_FLOAT wants the extended format chunk and a fact chunk.
    QByteArray header(qint64 dataBytes) const
    {
        QByteArray h(58, '\0');
        auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, h.data() + at); };
        auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, h.data() + at); };
        const int channels = m_format.channelCount;
        std::memcpy(h.data(), "RIFF", 4);
        put32(4, quint32(50 + dataBytes));
        std::memcpy(h.data() + 8, "WAVEfmt ", 8);
        put32(16, 18);
        put16(20, 3); // IEEE float
        put16(22, quint16(channels));
        put32(24, quint32(m_format.sampleRate));
        put32(28, quint32(m_format.sampleRate * channels * 4));
        put16(32, quint16(channels * 4));
        put16(34, 32);
        put16(36, 0); // no extension
        std::memcpy(h.data() + 38, "fact", 4);
        put32(42, 4);
        put32(46, quint32(m_frames));
        std::memcpy(h.data() + 50, "data", 4);
        put32(54, quint32(dataBytes));
        return h;
    }

    QFile m_file;
    AudioOutputFormat m_format;
    qint64 m_frames = 0;
};

// The player's session and listening history, kept nowhere.
class NoPersistence final : public MacPlaybackPersisting {
public:
    MacPlaybackStoredState load() override { return {}; }
    void saveSession(const std::optional<MacPlaybackSession> &) override { }
    void saveListening(const PlayCountMap &, const LastPlayedMap &, const QList<MacListeningEvent> &) override { }
    void saveRepeatMode(DesktopRepeatMode) override { }
};

// The options as the player's preferences, kept in memory.
class MemoryPreferences final : public MacPlaybackPreferencesPersisting {
public:
    explicit MemoryPreferences(const MacPlaybackPreferences &preferences) : m_preferences(preferences.sanitized()) { }
    MacPlaybackPreferences load() override { return m_preferences; }
    void save(const MacPlaybackPreferences &preferences) override { m_preferences = preferences.sanitized(); }

private:
    MacPlaybackPreferences m_preferences;
};

// --gain for every file, stored as a loudness measurement would store it, in
// a folder of the benchmark's own.
void storeFixedGain(const QString &folder, const QList<MacTrack> &library, float gainDb)
{
    QJsonObject gains;
    for (const MacTrack &track : library)
        gains.insert(Json::uuidText(Track::stableUUID(track.libraryID)), gainDb);
    if (!AtomicFile::write(
            QDir(folder).filePath(QString::fromLatin1(LoudnessService::kGainsFileName)), Json::compact(gains)))
        std::fprintf(stderr, "cannot store the gain in %s\n", qPrintable(folder));
}

MacPlaybackPreferences preferencesFor(const Options &options)
{
    MacPlaybackPreferences preferences;
    preferences.volume = options.volume;
    preferences.gaplessEnabled = options.gapless;
    preferences.crossfadeEnabled = options.crossfade > 0;
    if (preferences.crossfadeEnabled)
        preferences.crossfadeDuration = options.crossfade;
    if (options.equalizer) {
        preferences.equalizerEnabled = true;
        preferences.equalizerGains = QList<float>(options.equalizer->cbegin(), options.equalizer->cend());
    }
    preferences.equalizerPreamp = options.preamp;
    preferences.matchSourceSampleRate = options.matchRate;
    return preferences;
}

// Lets the player's posted steps (loads, the engine's reports) run: up to
// four rounds, as a step may post the next, but none after a round that
// found nothing to do (each round asks the system for events).
void settle()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int pass = 0; pass < 4; ++pass) {
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            return;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const char *problem = "";
    const std::optional<Options> parsed = parse(app.arguments(), &problem);
    if (!parsed)
        return usage(problem);
    const Options &options = *parsed;

    WavWriter wav;
    if (!wav.open(options.out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(options.out));
        return 1;
    }

    // The library: one track per file, in the order given, each its own
    // entry even when a file is given twice.
    QList<MacTrack> library;
    QHash<QString, QString> pathOf; // libraryID → file
    qsizetype failed = 0;
    for (qsizetype i = 0; i < options.files.size(); ++i) {
        std::optional<MacTrack> track = TrackReader::read(options.files[i], false);
        if (!track) {
            std::fprintf(stderr, "cannot play %s\n", qPrintable(options.files[i]));
            ++failed;
            continue;
        }
        track->libraryID = QStringLiteral("%1-%2").arg(i).arg(track->libraryID);
        pathOf.insert(track->libraryID, options.files[i]);
        library.append(*track);
    }

    OfflineAudioOutput output(options.rate);
    NoPersistence persistence;
    MemoryPreferences preferences(preferencesFor(options));
    QTemporaryDir loudnessFolder;
    storeFixedGain(loudnessFolder.path(), library, options.gain);
    UserDefaults loudnessSettings(QDir(loudnessFolder.path()).filePath(QStringLiteral("defaults.json")));
    LoudnessService loudness(loudnessSettings, {.directory = loudnessFolder.path()});
    // Without a library model auto-follow never extends the queue.
    DesktopPlayer player(std::make_unique<AudioEngine>(output), persistence, preferences,
        DesktopPlayer::defaultShuffle(), std::make_shared<AudioPlayerClock>(output.clock(), Date::now()));
    player.setLoudness(&loudness);
    player.refreshOutputSettings();
    player.syncLibraryTracks(library);

    WavWriter::Status wavStatus = WavWriter::Status::written;
    output.onRendered = [&](const float *samples, qint64 frames, AudioOutputFormat format) {
        if (wavStatus == WavWriter::Status::written)
            wavStatus = wav.write(samples, frames, format);
    };

    QElapsedTimer wall;
    wall.start();
    if (!library.isEmpty()) {
        player.play(library.first(), library, std::nullopt);
        settle();
    }
    while (!library.isEmpty() && wavStatus == WavWriter::Status::written) {
        if (!player.isPlaying()) {
            // Stopped at the end of the queue, or on a file that would not
            // play: that one is reported and the next one tried.
            if (!player.errorMessage() || !player.currentTrack())
                break;
            const QString outputError = player.audio().outputStartupError();
            std::fprintf(stderr, "cannot play %s%s%s\n", qPrintable(pathOf.value(player.currentTrack()->libraryID)),
                outputError.isEmpty() ? "" : ": ", qPrintable(outputError));
            ++failed;
            if (!player.nextTrack())
                break;
            player.next();
            settle();
            continue;
        }
        output.render(4096);
        settle();
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double seconds = wav.format().sampleRate > 0 ? double(wav.frames()) / wav.format().sampleRate : 0.0;

    if (wavStatus == WavWriter::Status::otherFormat) {
        std::fprintf(stderr, "the output's sample rate changed between files; a WAV file holds one rate\n");
        return 1;
    }
    if (wavStatus == WavWriter::Status::full) {
        std::fprintf(stderr, "the audio does not fit in one WAV file (4 GiB)\n");
        return 1;
    }
    if (!wav.finish()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(options.out));
        return 1;
    }
    if (failed == options.files.size()) {
        std::fprintf(stderr, "no file could be played\n");
        return 1;
    }
    std::printf("audio rendered: %.3f s\n", seconds);
    std::printf("wall time: %.3f s\n", wallSeconds);
    std::printf("real-time factor: %.1fx\n", wallSeconds > 0 ? seconds / wallSeconds : 0.0);
    return 0;
}
