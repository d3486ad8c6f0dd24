#pragma once

#include <QList>
#include <QString>

namespace velmo {

// A named set of the ten equalizer gains [dB], in band order.
struct MacEQPreset {
    QString name;
    QList<float> gains;

    friend bool operator==(const MacEQPreset &, const MacEQPreset &) = default;

    // "Flat", "Bass Boost", "Treble", "Vocal", "Rock", "Warm", in that order.
    static const QList<MacEQPreset> &builtInPresets();
};

size_t qHash(const MacEQPreset &preset, size_t seed = 0);

} // namespace velmo
