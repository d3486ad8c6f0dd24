#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace velmo {

// Interleaved float frames passed from the decoding worker (the only writer)
// to the render thread (the only reader) without locks. The memory is made
// once, up front.
class SampleRing {
public:
    // Left uninitialised: nothing is read before it is written.
    SampleRing(int channels, qint64 capacityFrames)
        : m_channels(channels),
          m_capacity(capacityFrames),
          m_samples(new float[size_t(capacityFrames) * size_t(channels)])
    { }

    int channels() const { return m_channels; }
    qint64 capacity() const { return m_capacity; }

    qint64 readAvailable() const noexcept
    {
        return m_written.load(std::memory_order_acquire) - m_read.load(std::memory_order_relaxed);
    }
    qint64 writeAvailable() const noexcept
    {
        return m_capacity - (m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire));
    }

    // Writer: the contiguous free space at the write position.
    float *writeRegion(qint64 &frames) noexcept
    {
        const qint64 start = m_written.load(std::memory_order_relaxed) % m_capacity;
        frames = std::min(writeAvailable(), m_capacity - start);
        return m_samples.get() + start * m_channels;
    }
    void commitWrite(qint64 frames) noexcept { m_written.fetch_add(frames, std::memory_order_release); }

    // Reader: copies `frames` frames (at most readAvailable()) out.
    void read(float *destination, qint64 frames) noexcept
    {
        const qint64 start = m_read.load(std::memory_order_relaxed) % m_capacity;
        const qint64 first = std::min(frames, m_capacity - start);
        std::memcpy(destination, m_samples.get() + start * m_channels, size_t(first * m_channels) * sizeof(float));
        if (first < frames)
            std::memcpy(destination + first * m_channels, m_samples.get(),
                size_t((frames - first) * m_channels) * sizeof(float));
        m_read.fetch_add(frames, std::memory_order_release);
    }

private:
    int m_channels;
    qint64 m_capacity;
    std::unique_ptr<float[]> m_samples;
    alignas(64) std::atomic<qint64> m_written {0};
    alignas(64) std::atomic<qint64> m_read {0};
};

} // namespace velmo
