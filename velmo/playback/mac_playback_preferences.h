#pragma once

#include "platform/result.h"

#include <QJsonObject>
#include <QList>

namespace velmo {

// The playback settings kept between launches. A new record holds the
// defaults, which are also what an unreadable stored value gives.
struct MacPlaybackPreferences {
    double volume = 1.0; // linear, 0 … 1
    bool autoFollowEnabled = true;
    bool gaplessEnabled = true;
    bool crossfadeEnabled = false;
    double crossfadeDuration = 6.0; // [s], 3 … 12
    bool equalizerEnabled = false;
    // Ten band gains [dB], 32 Hz … 16 kHz, each −12 … +12.
    QList<float> equalizerGains = QList<float>(10, 0.0f);
    float equalizerPreamp = 0; // [dB], −12 … +12
    bool matchSourceSampleRate = false;

    friend bool operator==(const MacPlaybackPreferences &, const MacPlaybackPreferences &) = default;

    // Every number within its range, and finite.
    MacPlaybackPreferences sanitized() const;

    // Every member is required.
    static Result<MacPlaybackPreferences> fromJson(const QJsonValue &value);
    // 32-bit values are written in their shortest form ("0.6", not
    // "0.60000002384185791").
    QJsonObject toJson() const;
};

} // namespace velmo
