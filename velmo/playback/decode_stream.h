#pragma once

#include "platform/media/audio_file.h"
#include "velmo/playback/sample_ring.h"
#include "velmo/playback/spsc_queue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace velmo {

// One opened file. Once handed to a stream only the decoding worker touches
// `file`, so streams of the same file (after a seek) share it; other threads
// read the copy of its format.
struct DecodeSource {
    explicit DecodeSource(AudioFile opened) : format(opened.processingFormat()), file(std::move(opened)) { }
    const AudioProcessingFormat format;
    AudioFile file;
};

// A stretch of a file scheduled on a player node.
struct ScheduledSegment {
    std::shared_ptr<DecodeSource> source;
    qint64 startFrame = 0;
    qint64 frameCount = 0;
    qint64 generation = 0; // the play generation its completion carries
};

// Where a segment's last frame lies in its stream, and the generation its
// completion carries.
struct SegmentMark {
    qint64 endFrame = 0;
    qint64 generation = 0;
};

// What one player node plays from one `play` after a stop to the next stop:
// segments are decoded ahead, in order, by the worker into the ring, and the
// render thread reads them back. A stop throws the whole stream away, so
// nothing of an old schedule can leak into a new one.
class DecodeStream {
public:
    DecodeStream(int channels, qint64 capacityFrames);

    // Main thread.
    void append(ScheduledSegment segment);
    void cancel();

    // Worker: decodes up to `maxFrames` frames; false when it had nothing to do.
    bool decode(qint64 maxFrames);
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Worker: how urgently this stream wants data (frames buffered).
    qint64 buffered() const { return ring.readAvailable(); }

    // Any thread but the render thread: blocks until `frames` frames are
    // buffered, the ring is full, or everything scheduled has been decoded.
    void waitForFrames(qint64 frames);

    // Render thread.
    SampleRing ring;
    SpscQueue<SegmentMark, 64> marks;
    // Frames the render thread has taken out: the node's sample time.
    std::atomic<qint64> consumedFrames {0};

private:
    bool hasWorkLocked() const;

    mutable std::mutex m_mutex;
    std::condition_variable m_decoded;
    std::deque<ScheduledSegment> m_segments; // not yet fully decoded
    qint64 m_segmentDone = 0; // frames of the front segment decoded
    bool m_markPushed = false; // the front segment's mark is out
    qint64 m_writtenFrames = 0; // frames written since the stream began
    std::atomic<bool> m_cancelled {false};
};

} // namespace velmo
