#include "platform/media/media_input.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <mutex>

namespace velmo {

namespace {

// Containers of the audio files the library takes (and their close kin).
constexpr const char *kAudioDemuxers = "mp3,mov,flac,wav,w64,aiff,caf,ogg,aac,asf";

void quietLibraryLogs()
{
    // FFmpeg logs every damaged packet to stderr; failures reach callers as
    // results instead.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

} // namespace

std::unique_ptr<MediaInput> MediaInput::open(const QString &path)
{
    quietLibraryLogs();
    if (path.isEmpty())
        return nullptr;
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    // The "file:" prefix keeps a name like "http:x.mp3" a file name.
    const QByteArray url = QByteArrayLiteral("file:") + QFile::encodeName(path);
    const int opened = avformat_open_input(&context, url.constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // avformat_open_input frees the context on failure
    std::unique_ptr<MediaInput> input(new MediaInput(context));
    if (avformat_find_stream_info(context, nullptr) < 0)
        return nullptr;
    return input;
}

MediaInput::~MediaInput()
{
    avformat_close_input(&m_context);
}

AVStream *MediaInput::audioStream() const
{
    const int index = av_find_best_stream(m_context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    return m_context->streams[index];
}

} // namespace velmo
