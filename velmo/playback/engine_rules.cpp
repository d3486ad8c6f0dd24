/*
 * Does the playback engine's arithmetic: it limits requested times and gains, converts between
 * seconds, frames and decibels, and shapes crossfades. The functions keep no state and report no
 * errors; out-of-range input is mostly pulled to the nearest usable value. Where NaN is tested,
 * that comes before the limiting, because comparisons with NaN are false and it could pass
 * straight through.
 */
#include "velmo/playback/engine_rules.h"

#include <algorithm>
#include <cmath>

namespace velmo::engine_rules {

bool isPlayable(AudioProcessingFormat format)
{
    return format.channelCount >= 1 && format.channelCount <= 2 && format.sampleRate > 0;
}

double startTime(double requested, double duration)
{
    if (std::isnan(requested))
        return 0.0;
    // For a 200 s file the latest start is 199.95 s; for one of 0.03 s the difference is negative
    // and becomes 0.
    const double latest = std::max(duration - kEndMargin, 0.0);
    return std::max(std::min(latest, requested), 0.0);
}

double seekTime(double requested, double duration)
{
    if (std::isnan(requested))
        return 0.0;
    // Unlike a load, a seek keeps no margin: 250 s in a 200 s file gives exactly 200 s.
    return std::max(std::min(requested, duration), 0.0);
}

qint64 frameAt(double seconds, int sampleRate)
{
    // Truncated, but a time made from a frame count (15 / 44100 s) must give
    // that frame back, not the one before it.
    return qint64(std::floor(double(sampleRate) * seconds + 1e-6));
}

qint64 framesToPlay(qint64 lengthFrames, qint64 startFrame)
{
    // Starting at frame 1000 of 1000 would leave nothing to schedule; the result is 1 instead.
    return std::max<qint64>(lengthFrames - startFrame, 1);
}

float normalizerGain(float gainDb)
{
    return std::isnan(gainDb) ? 0.0f : std::clamp(gainDb, -kNormalizerLimitDb, kNormalizerLimitDb);
}

float preamp(float preampDb)
{
    return std::isnan(preampDb) ? 0.0f : std::clamp(preampDb, -kPreampLimitDb, kPreampLimitDb);
}

float linearGain(float decibels)
{
    // The divisor 20 makes this a factor for amplitude, not power: −20 dB gives 0.1.
    return std::pow(10.0f, decibels / 20.0f);
}

double playerTime(qint64 sampleTime, qint64 startSample, int sampleRate, double seekBase, double duration)
{
    // Samples since `startSample` become seconds and are added to where the file was entered: at
    // 44100 Hz, 88200 − 44100 samples with a base of 30 s give 31 s.
    const double time = double(sampleTime - startSample) / double(sampleRate) + seekBase;
    return std::min(std::max(time, 0.0), duration);
}

bool bandIsPlayable(double frequency, int sampleRate)
{
    // The comparison is strict: at 32000 Hz a band at 16000 Hz is already out.
    return frequency > 0 && frequency < double(sampleRate) / 2.0;
}

int outputSampleRate(bool matchSampleRate, int fileRate, int deviceRate, bool deviceTakesFileRate)
{
    return matchSampleRate && fileRate > 0 && deviceTakesFileRate ? fileRate : deviceRate;
}

QString deviceName(const QString &name)
{
    return name.trimmed().isEmpty() ? QStringLiteral("System Output") : name;
}

double crossfadeSetting(double seconds)
{
    if (!std::isfinite(seconds))
        return kDefaultCrossfadeSetting;
    return std::clamp(seconds, kShortestCrossfadeSetting, kLongestCrossfadeSetting);
}

double fadeLength(double remaining, double setting, double nextDuration)
{
    const double left = std::isnan(remaining) ? 0.0 : std::max(remaining, 0.0);
    const double fade = std::min(left, setting);
    // The lower bound is applied last and so wins: 4 s left with a setting of 6 s and a long next
    // file give 4 s, but a next file of 0.2 s still gives 0.5 s.
    return std::max(std::min(nextDuration, fade), kShortestFade);
}

double fadeProgress(double elapsed, double duration)
{
    // A fade of (nearly) no length is over at once instead of dividing by 0.
    const double progress = elapsed / std::max(duration, 0.001);
    return std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
}

FadeVolumes fadeVolumes(double progress)
{
    const double angle = progress * M_PI / 2;
    return {float(std::sin(angle)), float(std::cos(angle))};
}

} // namespace velmo::engine_rules
