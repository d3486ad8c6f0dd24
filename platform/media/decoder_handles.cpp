/*
 * Frees FFmpeg's decoding objects for their owning handles, and builds a decoder from a stream's
 * codec parameters.
 */
#include "platform/media/decoder_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velmo {

void CodecContextFree::operator()(AVCodecContext *context) const
{
    // FFmpeg nulls the pointer whose address it gets, which here is just the parameter's copy.
    avcodec_free_context(&context);
}

void FrameFree::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void PacketFree::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

CodecContextHandle openDecoder(const AVStream *stream)
{
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return nullptr;
    CodecContextHandle context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0)
        return nullptr;
    // Lets the decoder move time stamps past the samples it trims.
    context->pkt_timebase = stream->time_base;
    // Opening comes last because the decoder sets itself up from the parameters copied above; on
    // failure the handle frees the context.
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return nullptr;
    return context;
}

} // namespace velmo
