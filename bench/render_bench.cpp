// Plays files through the real engine on the offline output as fast as it
// can, writes what reached the output as a 32-bit float WAV and reports how
// much faster than real time that was. Like the player, it hands each file
// over to the next without a gap, or crossfades into the next one with
// --crossfade; with --no-gapless each file is loaded once the one before
// has ended.
//
// velmo_bench_render [--eq G1,…,G10] [--preamp DB] [--gain DB] [--volume V]
//   [--crossfade SECONDS] [--no-gapless] [--match-rate] [--rate HZ] OUT.wav FILE...
#include "platform/audio/offline_audio_output.h"
#include "velmo_mac_direct/playback/audio_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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
    bool open(const QString &path)
    {
        m_file.setFileName(path);
        return m_file.open(QIODevice::WriteOnly);
    }

    bool write(const float *samples, qint64 frames, AudioOutputFormat format)
    {
        if (m_format.sampleRate == 0) {
            m_format = format;
            m_file.write(header(0));
        }
        if (format != m_format)
            return false;
        static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        m_file.write(reinterpret_cast<const char *>(samples), frames * format.channelCount * qint64(sizeof(float)));
        m_frames += frames;
        return true;
    }

    bool finish()
    {
        if (m_format.sampleRate == 0)
            m_format = {44100, 2};
        const QByteArray head = header(m_frames * m_format.channelCount * qint64(sizeof(float)));
        m_file.seek(0);
        m_file.write(head);
        return m_file.flush() && m_file.error() == QFile::NoError;
    }

    AudioOutputFormat format() const { return m_format; }
    qint64 frames() const { return m_frames; }

private:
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

    OfflineAudioOutput output(options.rate);
    AudioEngine engine(output);
    if (options.equalizer)
        engine.setEqualizer(*options.equalizer, true, options.preamp);
    engine.setVolume(options.volume);
    engine.setMatchSampleRate(options.matchRate);
    const bool crossfade = options.crossfade > 0;
    if (crossfade) {
        engine.setCrossfadeDuration(options.crossfade);
        engine.setCrossfadeEnabled(true);
    }

    bool rateChanged = false;
    output.onRendered = [&](const float *samples, qint64 frames, AudioOutputFormat format) {
        if (!wav.write(samples, frames, format))
            rateChanged = true;
    };

    // The next file is loaded when the engine reports the end of the current
    // one, unless it was handed over to or crossfaded into before.
    qsizetype next = 0;
    QString current;
    bool playing = false;
    bool transitionTried = false; // for the current file
    auto startNext = [&] {
        playing = false;
        while (!playing && next < options.files.size()) {
            current = options.files[next++];
            playing = engine.load(current, true, engine.beginLoad(), options.gain, 0);
            if (!playing)
                std::fprintf(stderr, "cannot play %s%s%s\n", qPrintable(current),
                    engine.outputStartupError().isEmpty() ? "" : ": ", qPrintable(engine.outputStartupError()));
        }
        transitionTried = false;
    };
    engine.onTrackFinished = [&](bool handedOver) {
        if (!handedOver)
            return startNext();
        current = options.files[next++];
        transitionTried = false;
    };
    // As the player does on its ticker: a crossfade once no more than its
    // length is left, a gapless hand-off prepared in the last 12 s. A file the
    // engine refuses plays to its end instead.
    auto prepareTransition = [&] {
        if (transitionTried || next >= options.files.size() || !engine.currentFile())
            return;
        const double remaining = engine.currentFile()->duration() - engine.currentTime();
        if (crossfade) {
            if (remaining > engine.crossfadeDuration() || engine.isCrossfading())
                return;
            transitionTried = true;
            if (engine.crossfade(options.files[next], current, options.gain)) {
                current = options.files[next++];
                transitionTried = false;
            }
        } else if (options.gapless && remaining < 12) {
            transitionTried = true;
            engine.prepareGapless(options.files[next], options.gain);
        }
    };

    QElapsedTimer wall;
    wall.start();
    startNext();
    while (playing && !rateChanged) {
        prepareTransition();
        output.render(4096);
    }
    const double wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    const double seconds = wav.format().sampleRate > 0 ? double(wav.frames()) / wav.format().sampleRate : 0.0;

    if (rateChanged) {
        std::fprintf(stderr, "the output's sample rate changed between files; a WAV file holds one rate\n");
        return 1;
    }
    if (!wav.finish()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(options.out));
        return 1;
    }
    std::printf("audio rendered: %.3f s\n", seconds);
    std::printf("wall time: %.3f s\n", wallSeconds);
    std::printf("real-time factor: %.1fx\n", wallSeconds > 0 ? seconds / wallSeconds : 0.0);
    return 0;
}
