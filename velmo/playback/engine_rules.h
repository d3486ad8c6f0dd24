#pragma once

#include "platform/media/audio_file.h"

#include <QString>

namespace velmo {

// The engine's decisions, as pure functions over values.
namespace engine_rules {

// Longest a normalisation gain may raise or lower a track [dB].
inline constexpr float kNormalizerLimitDb = 24.0f;
// Longest the equalizer's preamp may raise or lower [dB].
inline constexpr float kPreampLimitDb = 12.0f;
// A start at or past the end starts this far before it [s].
inline constexpr double kEndMargin = 0.05;

// Only mono and stereo files with a positive rate are played.
bool isPlayable(AudioProcessingFormat format);

// Where a load starts: never past `duration` − 0.05 s, never before 0.
double startTime(double requested, double duration);
// Where a seek goes: within 0 … duration.
double seekTime(double requested, double duration);
// The frame at `seconds`, truncated; a time computed from a frame count gives
// that frame back exactly.
qint64 frameAt(double seconds, int sampleRate);
// Frames a load schedules from `startFrame`: at least one.
qint64 framesToPlay(qint64 lengthFrames, qint64 startFrame);

float normalizerGain(float gainDb);
float preamp(float preampDb);
float linearGain(float decibels);

// The position within the file from a node's sample time; within 0 … duration.
double playerTime(qint64 sampleTime, qint64 startSample, int sampleRate, double seekBase, double duration);

// A band at or above the Nyquist frequency cannot be realised as a stable
// filter at that rate: it is skipped.
bool bandIsPlayable(double frequency, int sampleRate);

// The rate the output opens at: the file's when matching and the device
// takes it, else the device's own (the graph then converts).
int outputSampleRate(bool matchSampleRate, int fileRate, int deviceRate, bool deviceTakesFileRate);

// The output device's name as shown to the user.
QString deviceName(const QString &name);

// The crossfade setting's range and its value when it is not a number [s].
inline constexpr double kShortestCrossfadeSetting = 3.0;
inline constexpr double kLongestCrossfadeSetting = 12.0;
inline constexpr double kDefaultCrossfadeSetting = 6.0;
// No crossfade is shorter [s].
inline constexpr double kShortestFade = 0.5;
// The pre-mix level during a fade: 1/√2, so that both files at the midpoint
// come out at half their level.
inline constexpr float kFadePreMixVolume = 0.70710677f;

// The longest crossfade a setting asks for: within 3 … 12 s, 6 s when not finite.
double crossfadeSetting(double seconds);
// How long a crossfade lasts: what is left of the outgoing file but at most
// the setting, never longer than the next file, and never shorter than 0.5 s.
double fadeLength(double remaining, double setting, double nextDuration);

// How far a fade of `duration` has come after `elapsed` seconds: 0 … 1.
double fadeProgress(double elapsed, double duration);
// The node volumes at `progress`: sine for the incoming file, cosine for the
// outgoing one, so that their squares add up to 1 (equal power).
struct FadeVolumes {
    float incoming = 0;
    float outgoing = 1;
};
FadeVolumes fadeVolumes(double progress);

} // namespace engine_rules

} // namespace velmo
