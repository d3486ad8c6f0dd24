#pragma once

#include <cstddef>

namespace velmo {

// Where a streamed request body goes. Called on the server's thread, one
// chunk at a time in order, never on the main thread: it may write and hash.
class HttpBodySink {
public:
    virtual ~HttpBodySink() = default;
    // Takes the next chunk; false refuses it, which ends the body there (the
    // chunk is not counted).
    virtual bool write(const char *data, size_t size) = 0;
};

// How a streamed body ended.
enum class HttpBodyEnd {
    complete, // every byte reached the sink
    refused, // the sink refused a chunk
    interrupted, // the connection broke, stalled past the idle time-out or the server stopped
};

} // namespace velmo
