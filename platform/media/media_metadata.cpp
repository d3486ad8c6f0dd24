#include "platform/media/media_metadata.h"

#include "platform/media/decoder_handles.h"
#include "platform/media/media_input.h"
#include "platform/media/picture_skipping_file.h"

#include <exception>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace velmo {

namespace {

// A decoder of one audio stream that counts what it gives.
class SampleCounter {
public:
    static std::unique_ptr<SampleCounter> open(const AVStream *stream)
    {
        std::unique_ptr<SampleCounter> counter(new SampleCounter);
        counter->m_context = openDecoder(stream);
        counter->m_frame.reset(av_frame_alloc());
        if (!counter->m_context || !counter->m_frame)
            return nullptr;
        return counter;
    }

    // Decodes a packet (nothing: the end of the stream); a packet the decoder
    // rejects adds nothing.
    void decode(const AVPacket *packet)
    {
        if (avcodec_send_packet(m_context.get(), packet) < 0)
            return;
        while (avcodec_receive_frame(m_context.get(), m_frame.get()) == 0) {
            if (m_frame->nb_samples > 0 && m_frame->sample_rate > 0) {
                m_samples += m_frame->nb_samples;
                m_sampleRate = m_frame->sample_rate;
            }
            av_frame_unref(m_frame.get());
        }
    }

    double seconds() const { return m_sampleRate > 0 ? double(m_samples) / m_sampleRate : 0.0; }

private:
    SampleCounter() = default;
    CodecContextHandle m_context;
    FrameHandle m_frame;
    qint64 m_samples = 0;
    int m_sampleRate = 0;
};

// What one pass over the audio stream's packets found.
struct StreamPass {
    bool hasPackets = false; // the demuxer gave at least one packet of audio
    // The packets' durations, summed; nothing when a packet states none.
    std::optional<double> packetSeconds;
    std::optional<double> decodedSeconds; // with `decode`
};

// Reads the audio stream's packets from its start: stream probing keeps the
// packets it read, so a fresh input reads nothing twice. Stops at the first
// packet unless `toTheEnd`, which reads them all and sums their durations;
// `decode` decodes them too, for the length of what they hold.
StreamPass passOver(MediaInput &input, const AVStream *audio, bool toTheEnd, bool decode)
{
    StreamPass pass;
    const PacketHandle packet(av_packet_alloc());
    std::unique_ptr<SampleCounter> counter;
    if (!packet || (decode && !(counter = SampleCounter::open(audio))))
        return pass;
    input.readOnly(audio);
    AVFormatContext *format = input.context();
    qint64 ticks = 0;
    bool everyPacketTimed = true;
    int failures = 0;
    while (toTheEnd || !pass.hasPackets) {
        const int read = av_read_frame(format, packet.get());
        if (read < 0) {
            // Demuxers resynchronise after damage; stop at the end, or when
            // they stop making progress.
            if (read == AVERROR_EOF || !format->pb || avio_feof(format->pb) || ++failures > 64)
                break;
            continue;
        }
        failures = 0;
        if (packet->stream_index == audio->index && packet->size > 0) {
            pass.hasPackets = true;
            if (packet->duration > 0)
                ticks += packet->duration;
            else
                everyPacketTimed = false;
            if (counter)
                counter->decode(packet.get());
        }
        av_packet_unref(packet.get());
    }
    if (toTheEnd && everyPacketTimed && ticks > 0)
        pass.packetSeconds = double(ticks) * av_q2d(audio->time_base);
    if (counter) {
        counter->decode(nullptr); // what the decoder still holds
        pass.decodedSeconds = counter->seconds();
    }
    return pass;
}

void collectTags(const AVDictionary *dictionary, QList<QPair<QString, QString>> &tags)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.append({QString::fromUtf8(entry->key), QString::fromUtf8(entry->value)});
}

} // namespace

std::optional<QString> MediaMetadata::tag(const QString &key) const
{
    for (const auto &[name, value] : tags) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> MediaMetadata::artwork() const
{
    for (const AttachedPicture &picture : pictures) {
        if (!picture.data.isEmpty())
            return picture.data;
    }
    return std::nullopt;
}

std::optional<MediaMetadata> MediaMetadata::read(const QString &path)
{
    try {
        return readChecked([&path](MediaInput::Probe) { return MediaInput::open(path); }, MediaInput::Probe::full);
    } catch (const std::exception &) {
        return std::nullopt; // only a hostile file's sizes exhaust memory
    }
}

std::optional<MediaMetadata> MediaMetadata::read(const PictureSkippingFile &view)
{
    try {
        return readChecked([&view](MediaInput::Probe probe) { return MediaInput::open(view, probe); },
            MediaInput::Probe::firstPackets);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<MediaMetadata> MediaMetadata::readChecked(const InputOpener &open, MediaInput::Probe probe)
{
    std::unique_ptr<MediaInput> input = open(probe);
    if (!input)
        return std::nullopt;
    const AVStream *audio = input->audioStream();
    if (!audio)
        return std::nullopt;
    const AVFormatContext *format = input->context();

    MediaMetadata metadata;
    collectTags(format->metadata, metadata.tags);
    collectTags(audio->metadata, metadata.tags);
    metadata.title = metadata.tag(QStringLiteral("title"));
    metadata.artist = metadata.tag(QStringLiteral("artist"));
    metadata.album = metadata.tag(QStringLiteral("album"));

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const AVDictionaryEntry *comment = av_dict_get(stream->metadata, "comment", nullptr, 0);
        metadata.pictures.append(
            {QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data), stream->attached_pic.size),
                comment ? QString::fromUtf8(comment->value) : QString()});
    }

    // An estimate from the bit rate is far off for variable bit rates.
    if (format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
            metadata.durationSeconds = double(format->duration) / AV_TIME_BASE;
        else if (audio->duration != AV_NOPTS_VALUE && audio->duration >= 0)
            metadata.durationSeconds = double(audio->duration) * av_q2d(audio->time_base);
    }
    if (audio->codecpar->sample_rate > 0)
        metadata.sampleRateHz = audio->codecpar->sample_rate;
    if (audio->codecpar->bit_rate > 0)
        metadata.audioDataRate = audio->codecpar->bit_rate;

    // Without a stated length the stream is measured: from its packets'
    // durations, or, where the demuxer gives none, by decoding it.
    const bool measure = !metadata.durationSeconds;
    // Both read the whole stream, which an input opened for a look at the
    // first packets would do in small pieces.
    if (measure && probe != MediaInput::Probe::full) {
        const int index = audio->index;
        input = open(MediaInput::Probe::full);
        audio = input ? input->audioStream() : nullptr;
        if (!audio || audio->index != index)
            return std::nullopt;
    }
    const StreamPass pass = passOver(*input, audio, measure, false);
    if (!pass.hasPackets)
        return std::nullopt;
    if (measure && pass.packetSeconds) {
        metadata.durationSeconds = pass.packetSeconds;
    } else if (measure) {
        const auto again = open(MediaInput::Probe::full);
        const AVStream *stream = again ? again->audioStream() : nullptr;
        if (stream && stream->index == audio->index)
            metadata.durationSeconds = passOver(*again, stream, true, true).decodedSeconds;
    }
    return metadata;
}

} // namespace velmo
