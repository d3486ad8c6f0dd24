#pragma once

#include "platform/audio/offline_audio_output.h"
#include "velmo/playback/audio_engine.h"

#include <QString>

#include <vector>

namespace velmo::test {

// The real engine on the offline output, keeping everything it rendered.
struct OfflineRig {
    explicit OfflineRig(int deviceRate = 44100) : output(deviceRate), engine(output)
    {
        output.onRendered = [this](const float *samples, qint64 frames, AudioOutputFormat format) {
            rendered.insert(rendered.end(), samples, samples + frames * format.channelCount);
            lastFormat = format;
        };
        engine.onTrackFinished = [this](bool handedOver) { finished.push_back({handedOver, output.renderedFrames()}); };
        engine.onOutputRecoveryFailed = [this] { ++recoveryFailures; };
        engine.onOutgoingReleased = [this](const QString &path) { released.push_back(path); };
    }

    bool play(const QString &path, float gain = 0, double start = 0, bool startPlaying = true)
    {
        return engine.load(path, startPlaying, engine.beginLoad(), gain, start);
    }

    // Frames rendered from `from` on, as stereo frames.
    std::vector<float> since(size_t fromFrame) const
    {
        return {rendered.begin() + qsizetype(fromFrame * 2), rendered.end()};
    }
    size_t frames() const { return rendered.size() / 2; }

    struct Finish {
        bool handedOver;
        qint64 renderedFrames; // when it was raised
    };

    OfflineAudioOutput output;
    AudioEngine engine;
    std::vector<float> rendered; // stereo
    AudioOutputFormat lastFormat;
    std::vector<Finish> finished;
    int recoveryFailures = 0;
    std::vector<QString> released;
};

// Lets the event loop deliver what arrives later, as from a real-time output
// (with `OfflineAudioOutput::setDeliversAtOnce(false)`).
void deliverLateEvents();

// RMS level of channel 0 of stereo frames [dBFS].
double rmsDb(const std::vector<float> &stereo, size_t fromFrame, size_t toFrame);

// Amplitude of the sine of `frequency` Hz in channel 0 of the stereo frames
// from `fromFrame` on; exact when the window holds whole periods of every
// sine in it.
double toneAmplitude(
    const std::vector<float> &stereo, size_t fromFrame, size_t frames, double frequency, int sampleRate = 44100);

// A sine of `frequency` Hz at amplitude 1/8, `frames` frames long, as 32-bit
// float WAV (exact samples), made once per folder.
QString makeTone(double frequency, qint64 frames, int sampleRate = 44100, int channels = 2);

} // namespace velmo::test
