#include "velmo_mac_direct/playback/decode_worker.h"

#include "velmo_mac_direct/playback/decode_stream.h"

#include <algorithm>
#include <chrono>

namespace velmo {

namespace {

constexpr qint64 kChunkFrames = 8192;
// Without being woken the worker looks for room in the rings this often: far
// below what a ring holds, so a real-time output never runs dry.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

} // namespace

DecodeWorker::DecodeWorker() : m_thread([this] { run(); })
{ }

DecodeWorker::~DecodeWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void DecodeWorker::add(std::shared_ptr<DecodeStream> stream)
{
    {
        std::lock_guard lock(m_mutex);
        m_streams.push_back(std::move(stream));
        m_woken = true;
    }
    m_wake.notify_all();
}

void DecodeWorker::wake()
{
    {
        std::lock_guard lock(m_mutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void DecodeWorker::run()
{
    std::vector<std::shared_ptr<DecodeStream>> streams;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            std::erase_if(m_streams, [](const auto &stream) { return stream->isCancelled(); });
            streams = m_streams;
            m_woken = false;
        }
        std::sort(
            streams.begin(), streams.end(), [](const auto &a, const auto &b) { return a->buffered() < b->buffered(); });
        bool worked = false;
        for (const auto &stream : streams) {
            // Fill the emptiest stream up before the next one.
            while (!stream->isCancelled() && stream->decode(kChunkFrames))
                worked = true;
        }
        streams.clear();
        if (worked)
            continue;
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, kPollInterval, [this] { return m_woken || m_quit; });
    }
}

} // namespace velmo
