#pragma once

#include <QtGlobal>

#include <vector>

namespace velmo {

// Band-limited sample-rate conversion (windowed sinc, Kaiser window) between
// the graph's rate and the output's. Everything is made in `configure`;
// `push` and `pull` run on the render thread without allocating. The step is
// kept as an exact fraction, so long renders never drift.
class Resampler {
public:
    // Main thread, while nothing renders. `maxPushFrames` is the largest block
    // `push` will be given.
    void configure(int inputRate, int outputRate, int channels, qint64 maxPushFrames);
    bool isActive() const { return m_inputRate != m_outputRate; }
    void reset();

    // True when `pull` cannot produce a frame without more input.
    bool needsInput() const noexcept;
    void push(const float *interleaved, qint64 frames) noexcept;
    // Returns the frames produced, at most `frames`.
    qint64 pull(float *interleaved, qint64 frames) noexcept;

private:
    float kernel(double distance) const noexcept;

    int m_inputRate = 0;
    int m_outputRate = 0;
    int m_channels = 0;
    int m_radius = 0; // taps on each side of the output instant
    double m_scale = 1; // kernel distance per input frame (the cutoff)
    // The step is m_step ÷ m_phases input frames: the rates reduced by
    // their greatest common divisor.
    qint64 m_step = 1;
    qint64 m_phases = 1;
    std::vector<float> m_table; // kernel at kTableSteps points per unit of distance
    // The weights of every phase, computed once when there are not too many
    // phases (common rate pairs have a few hundred); empty otherwise.
    std::vector<float> m_bank;
    std::vector<float> m_input; // buffered input frames
    qint64 m_count = 0; // frames in m_input
    qint64 m_index = 0; // input frame at or before the next output instant
    qint64 m_phase = 0; // the instant's fraction past m_index, in 1/m_phases
};

} // namespace velmo
