#pragma once

#include "tests/support/audio_fixtures.h"

#include <QString>
#include <QStringList>

namespace velmo::test {

// Audio the analysis tests measure and fingerprint, made once with sox;
// its noise is the same on every machine (-R).
inline QString soxMedia(const QString &name, int channels, int rate, const QStringList &effects)
{
    return makeSoxMedia(name,
        {QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
            QString::number(channels), QStringLiteral("-b"), QStringLiteral("24")},
        effects);
}

inline QString soxStereo(const QString &name, const QStringList &effects)
{
    return soxMedia(name, 2, 44100, effects);
}

// 10 s of a 1 kHz sine peaking at -20 dBFS in both channels: -20 LUFS.
inline QString quietSine()
{
    return soxStereo(QStringLiteral("sine-1k-minus20.flac"),
        {QStringLiteral("synth"), QStringLiteral("10"), QStringLiteral("sine"), QStringLiteral("1000"),
            QStringLiteral("gain"), QStringLiteral("-20")});
}

// Three minutes with something to hear: a sweep on the left, pink noise on
// the right.
inline QString threeMinutes()
{
    return soxStereo(QStringLiteral("sweep-and-noise-180s.flac"),
        {QStringLiteral("synth"), QStringLiteral("180"), QStringLiteral("sine"), QStringLiteral("100-3000"),
            QStringLiteral("pinknoise"), QStringLiteral("gain"), QStringLiteral("-6")});
}

// 5 s of digital silence.
inline QString silence()
{
    return soxStereo(
        QStringLiteral("silence.flac"), {QStringLiteral("trim"), QStringLiteral("0"), QStringLiteral("5")});
}

} // namespace velmo::test
