#pragma once

#include "velmo/playback/spsc_queue.h"

#include <atomic>
#include <deque>

namespace velmo {

class DecodeStream;

// A player-node operation for the render thread.
struct RenderCommand {
    enum class Kind { Attach, Play, Pause, Stop };
    Kind kind = Kind::Play;
    int node = 0;
    DecodeStream *stream = nullptr; // Attach's

    friend bool operator==(const RenderCommand &, const RenderCommand &) = default;
};

// How the main thread's node commands reach the render thread. Posting never
// waits: when the render thread has not emptied the queue (an output that
// stopped pulling), commands wait in a list on the main thread, where a
// command that makes earlier ones pointless replaces them (a seek's stop,
// new stream and play replace the previous seek's), so the list stays a few
// commands long however many arrive. The render thread asks for the list once
// it has made room; the main thread's event loop then moves it over.
class RenderCommandLane {
public:
    static constexpr std::size_t kCapacity = 256;

    // Main thread. Returns the stream of an Attach that was dropped before
    // the render thread saw it, for the caller to release; else null.
    DecodeStream *post(const RenderCommand &command);
    // Main thread: moves waiting commands into the queue while it has room.
    void flush();
    bool hasWaiting() const { return !m_waiting.empty(); }
    std::size_t waitingCount() const { return m_waiting.size(); }

    // Render thread (the main thread while nothing renders).
    bool pop(RenderCommand &command) noexcept { return m_queue.pop(command); }
    // Render thread, after taking the queue: true once when commands wait on
    // the main thread for the room just made.
    bool takeRoomRequest() noexcept
    {
        return m_roomWanted.load(std::memory_order_relaxed) && m_roomWanted.exchange(false, std::memory_order_acq_rel);
    }

private:
    DecodeStream *coalesce(const RenderCommand &command, bool &keep);

    SpscQueue<RenderCommand, kCapacity> m_queue;
    std::deque<RenderCommand> m_waiting; // main thread's, in posting order
    std::atomic<bool> m_roomWanted {false};
};

} // namespace velmo
