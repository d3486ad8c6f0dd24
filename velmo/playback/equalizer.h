#pragma once

#include <QtGlobal>

#include <array>

namespace velmo {

// The ten bands' centre frequencies [Hz], in band order.
inline constexpr std::array<double, 10> kEqualizerFrequencies = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
// Every band is one octave wide.
inline constexpr double kEqualizerBandwidthOctaves = 1.0;

// What the user set: as given, except the preamp, which is kept within ±12 dB.
struct EqualizerSettings {
    bool enabled = false;
    float preampDb = 0;
    std::array<float, 10> gainsDb {};

    friend bool operator==(const EqualizerSettings &, const EqualizerSettings &) = default;
};

// y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2]
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// A peaking filter: `gainDb` at `frequency`, `octaves` wide (the audio EQ
// cookbook's form, whose gain at the centre is exactly `gainDb`).
Biquad peakingFilter(double frequency, double gainDb, double octaves, double sampleRate);

// What the render thread runs for some settings at one sample rate.
struct EqualizerProgram {
    bool bypass = true;
    float preamp = 1; // linear
    int bandCount = 0; // bands that do something, in band order
    std::array<int, 10> bands {}; // their band indices
    std::array<Biquad, 10> filters {};
};

// Disabled: bypassed, preamp included. Enabled: bands at or above the
// Nyquist frequency are skipped, and so are flat ones (a 0 dB peaking filter
// passes everything unchanged).
EqualizerProgram equalizerProgram(const EqualizerSettings &settings, int sampleRate);

// Runs a program over interleaved audio of up to two channels on the render
// thread; keeps each band's state across blocks and program changes.
class EqualizerFilter {
public:
    // A band that starts working again starts from silence, not from where it
    // stopped long ago.
    void setProgram(const EqualizerProgram &program);
    void reset() { m_state = {}; }
    void process(float *interleaved, qint64 frames, int channels) noexcept;

private:
    EqualizerProgram m_program;
    // Per band and channel: the two delay elements of the transposed direct form II.
    std::array<std::array<std::array<double, 2>, 2>, 10> m_state {};
};

} // namespace velmo
