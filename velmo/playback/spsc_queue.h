#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace velmo {

// A fixed-size queue between exactly one producer thread and one consumer
// thread, without locks or allocation: how the render thread talks to the
// rest of the engine.
template<typename T, std::size_t Capacity> class SpscQueue {
public:
    // Producer side; false when full.
    bool push(const T &value) noexcept
    {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail - m_head.load(std::memory_order_acquire) == Capacity)
            return false;
        m_items[tail % Capacity] = value;
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer side.
    bool pop(T &value) noexcept
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        if (head == m_tail.load(std::memory_order_acquire))
            return false;
        value = m_items[head % Capacity];
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    const T *front() const noexcept
    {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        return head == m_tail.load(std::memory_order_acquire) ? nullptr : &m_items[head % Capacity];
    }

    bool full() const noexcept
    {
        return m_tail.load(std::memory_order_relaxed) - m_head.load(std::memory_order_acquire) == Capacity;
    }

private:
    std::array<T, Capacity> m_items {};
    alignas(64) std::atomic<std::size_t> m_head {0};
    alignas(64) std::atomic<std::size_t> m_tail {0};
};

// The newest value written by one thread, read by another without locks
// (a triple buffer): the reader always gets a whole value, never a half
// written one, and skips values overtaken before it looked.
template<typename T> class LatestValue {
public:
    // Writer side.
    void write(const T &value) noexcept
    {
        m_slots[m_back] = value;
        m_back = m_middle.exchange(m_back | kFresh, std::memory_order_acq_rel) & kIndex;
    }

    // Reader side: true and the newest value when one arrived since the last read.
    bool read(T &value) noexcept
    {
        if (!(m_middle.load(std::memory_order_relaxed) & kFresh))
            return false;
        m_front = m_middle.exchange(m_front, std::memory_order_acq_rel) & kIndex;
        value = m_slots[m_front];
        return true;
    }

private:
    static constexpr int kFresh = 4;
    static constexpr int kIndex = 3;
    std::array<T, 3> m_slots {};
    std::atomic<int> m_middle {1};
    int m_back = 0; // writer's
    int m_front = 2; // reader's
};

} // namespace velmo
