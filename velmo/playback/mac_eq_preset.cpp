/*
 * Supplies the equalizer's built-in presets and a hash that lets presets serve as keys in Qt's
 * hashed containers.
 */
#include "velmo/playback/mac_eq_preset.h"

#include <QHashFunctions>

namespace velmo {

const QList<MacEQPreset> &MacEQPreset::builtInPresets()
{
    // Built once, on the first call, and shared by later callers.
    static const QList<MacEQPreset> presets {
        {QStringLiteral("Flat"), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("Bass Boost"), {6, 5, 4, 2, 0, 0, 0, 0, 0, 0}},
        {QStringLiteral("Treble"), {0, 0, 0, 0, 0, 1, 2, 4, 5, 6}},
        {QStringLiteral("Vocal"), {-2, -1, 0, 2, 4, 4, 3, 1, 0, -1}},
        {QStringLiteral("Rock"), {4, 3, 1, -1, -1, 0, 2, 3, 4, 4}},
        {QStringLiteral("Warm"), {3, 2, 1, 1, 0, -1, -1, -1, 0, 1}},
    };
    return presets;
}

size_t qHash(const MacEQPreset &preset, size_t seed)
{
    // Covers the same members as operator==, so equal presets hash alike.
    return qHashMulti(seed, preset.name, preset.gains);
}

} // namespace velmo
