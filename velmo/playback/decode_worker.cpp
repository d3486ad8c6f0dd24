#include "velmo/playback/decode_worker.h"

#include "velmo/playback/decode_stream.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace velmo {

namespace {

constexpr qint64 kChunkFrames = 8192;
// Without being woken the worker looks for room in the rings this often, and
// refills a ring once a quarter of it has played: a ring holds a second or
// more, so a real-time output never runs dry, and the worker wakes a few
// times a second rather than for every block the output takes.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr qint64 kRefillFraction = 4;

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
    struct Entry {
        qint64 buffered = 0;
        std::shared_ptr<DecodeStream> stream;
    };
    std::vector<Entry> streams;
    for (;;) {
        bool woken = false;
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                return;
            std::erase_if(m_streams, [](const auto &stream) { return stream->isCancelled(); });
            for (const auto &stream : m_streams)
                streams.push_back({0, stream});
            woken = std::exchange(m_woken, false);
        }
        // Sorted by what each held when looked at once: the render thread
        // drains the rings meanwhile, and a sort whose keys change under it
        // can run past the ends of its range.
        for (Entry &entry : streams)
            entry.buffered = entry.stream->buffered();
        std::sort(
            streams.begin(), streams.end(), [](const Entry &a, const Entry &b) { return a.buffered < b.buffered; });
        bool worked = false;
        for (const Entry &entry : streams) {
            const SampleRing &ring = entry.stream->ring;
            if (!woken && ring.writeAvailable() < ring.capacity() / kRefillFraction)
                continue;
            // Fill the emptiest stream up before the next one.
            while (!entry.stream->isCancelled() && entry.stream->decode(kChunkFrames))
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
