/*
 * Decodes scheduled segments, in order, into a ring that the render thread drains. One call of
 * `decode` handles at most one chunk of the front segment, and the segment leaves the list once
 * all its frames are written. The mutex guards the list and its counters, while the ring and the
 * marks are filled without a reader having to lock.
 */
#include "velmo/playback/decode_stream.h"

namespace velmo {

DecodeStream::DecodeStream(int channels, qint64 capacityFrames) : ring(channels, capacityFrames)
{ }

void DecodeStream::append(ScheduledSegment segment)
{
    std::lock_guard lock(m_mutex);
    m_segments.push_back(std::move(segment));
}

void DecodeStream::cancel()
{
    // The flag is set before the lock is taken, so a waiter either sees it in its check or is
    // already asleep when the notification comes.
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard lock(m_mutex);
    m_decoded.notify_all();
}

bool DecodeStream::hasWorkLocked() const
{
    return !m_segments.empty() && !isCancelled();
}

bool DecodeStream::decode(qint64 maxFrames)
{
    ScheduledSegment segment;
    qint64 done = 0;
    {
        std::lock_guard lock(m_mutex);
        if (!hasWorkLocked() || ring.writeAvailable() == 0)
            return false;
        if (!m_markPushed) {
            // With 1000 frames written and a segment of 500, the mark says 1500. It goes out
            // before the segment's first frame; a failed push is tried again on the next call.
            if (!marks.push({m_writtenFrames + m_segments.front().frameCount, m_segments.front().generation}))
                return false;
            m_markPushed = true;
        }
        segment = m_segments.front();
        done = m_segmentDone;
    }

    // The file is read outside the lock: only this worker touches it.
    qint64 region = 0;
    float *destination = ring.writeRegion(region);
    const qint64 count = std::min({region, maxFrames, segment.frameCount - done});
    AudioFile &file = segment.source->file;
    const qint64 wanted = segment.startFrame + done;
    qint64 got = 0;
    if (file.framePosition() == wanted || file.seek(wanted))
        got = file.read(destination, count);
    // A file that ends early (damaged data) plays silence for the rest, so the
    // segment keeps its length and its completion comes where it was promised.
    std::fill(destination + got * ring.channels(), destination + count * ring.channels(), 0.0f);
    ring.commitWrite(count);

    std::lock_guard lock(m_mutex);
    m_writtenFrames += count;
    m_segmentDone += count;
    if (m_segmentDone >= segment.frameCount && !m_segments.empty()) {
        m_segments.pop_front();
        m_segmentDone = 0;
        m_markPushed = false;
    }
    m_decoded.notify_all();
    return true;
}

void DecodeStream::waitForFrames(qint64 frames)
{
    std::unique_lock lock(m_mutex);
    // A request beyond the ring's capacity could not be met, hence the cap.
    m_decoded.wait(lock, [&] { return ring.readAvailable() >= std::min(frames, ring.capacity()) || !hasWorkLocked(); });
}

} // namespace velmo
