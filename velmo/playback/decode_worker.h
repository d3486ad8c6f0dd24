#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo {

class DecodeStream;

// The thread that decodes ahead for every live stream of an engine, always
// topping up the emptiest one first, so the render thread never decodes.
class DecodeWorker {
public:
    DecodeWorker();
    ~DecodeWorker();

    DecodeWorker(const DecodeWorker &) = delete;
    DecodeWorker &operator=(const DecodeWorker &) = delete;

    // The worker keeps the stream until it is cancelled.
    void add(std::shared_ptr<DecodeStream> stream);
    // New work is there (a segment was scheduled, data is wanted now).
    void wake();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<DecodeStream>> m_streams;
    bool m_woken = false;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace velmo
