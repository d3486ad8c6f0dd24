/*
 * Measures rendered audio and makes the tones that go into it. Both meters read only the first
 * sample of each interleaved stereo pair, at frame * 2. makeTone has ffmpeg's sine source write a
 * file whose name carries all four parameters, so different tones get different files.
 */
#include "tests/playback/offline_rig.h"

#include "tests/support/audio_fixtures.h"

#include <QCoreApplication>

#include <cmath>

namespace velmo::test {

double rmsDb(const std::vector<float> &stereo, size_t fromFrame, size_t toFrame)
{
    double sum = 0;
    for (size_t frame = fromFrame; frame < toFrame; ++frame)
        sum += double(stereo[frame * 2]) * stereo[frame * 2];
    // This is a mean square, hence 10 and not 20: a sine of amplitude 1 has 0.5, about -3 dB.
    // Silence gives minus infinity.
    return 10 * std::log10(sum / double(toFrame - fromFrame));
}

double toneAmplitude(
    const std::vector<float> &stereo, size_t fromFrame, size_t frames, double frequency, int sampleRate)
{
    double inPhase = 0;
    double quadrature = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double angle = 2 * M_PI * frequency * double(i) / sampleRate;
        inPhase += stereo[(fromFrame + i) * 2] * std::sin(angle);
        quadrature += stereo[(fromFrame + i) * 2] * std::cos(angle);
    }
    // A sine of amplitude A yields A * frames / 2 here whatever its phase, so 2 / frames restores
    // A.
    return 2 * std::hypot(inPhase, quadrature) / double(frames);
}

void deliverLateEvents()
{
    // Posted calls first, then the render thread's wake-up (a socket notifier).
    for (int pass = 0; pass < 2; ++pass)
        QCoreApplication::processEvents();
}

QString makeTone(double frequency, qint64 frames, int sampleRate, int channels)
{
    QString pan = QStringLiteral("pan=%1c").arg(channels);
    for (int channel = 0; channel < channels; ++channel)
        pan += QStringLiteral("|c%1=c0").arg(channel);
    const QString name
        = QStringLiteral("tone-%1-%2-%3-%4.wav").arg(frequency).arg(frames).arg(sampleRate).arg(channels);
    return makeMedia(name,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=%2,atrim=end_sample=%3,%4")
                .arg(frequency)
                .arg(sampleRate)
                .arg(frames)
                .arg(pan),
            QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")});
}

} // namespace velmo::test
