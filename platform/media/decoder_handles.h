#pragma once

#include <memory>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace velmo {

// Owning handles of FFmpeg's decoding objects, for the readers over MediaInput.
struct CodecContextFree {
    void operator()(AVCodecContext *context) const;
};
struct FrameFree {
    void operator()(AVFrame *frame) const;
};
struct PacketFree {
    void operator()(AVPacket *packet) const;
};
using CodecContextHandle = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FrameHandle = std::unique_ptr<AVFrame, FrameFree>;
using PacketHandle = std::unique_ptr<AVPacket, PacketFree>;

// A decoder for the stream, opened, that takes the stream's time stamps;
// nothing when FFmpeg has none for its codec or it does not open.
CodecContextHandle openDecoder(const AVStream *stream);

} // namespace velmo
