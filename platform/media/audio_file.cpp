#include "platform/media/audio_file.h"

#include "platform/media/decoder_handles.h"
#include "platform/media/media_input.h"

#include <QByteArrayList>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

namespace velmo {

namespace {

struct ResamplerFree {
    void operator()(SwrContext *context) const { swr_free(&context); }
};

bool isLossless(AVCodecID codec)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec);
    return descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
}

bool isPcm(AVCodecID codec)
{
    const AVCodecDescriptor *descriptor = avcodec_descriptor_get(codec);
    return descriptor && std::strncmp(descriptor->name, "pcm_", 4) == 0;
}

quint32 formatIDOf(const AVCodecParameters *parameters)
{
    switch (parameters->codec_id) {
    case AV_CODEC_ID_ALAC:
        return fourCharCode("alac");
    case AV_CODEC_ID_FLAC:
        return fourCharCode("flac");
    case AV_CODEC_ID_AAC:
        switch (parameters->profile) {
        case FF_PROFILE_AAC_HE:
            return fourCharCode("aach");
        case FF_PROFILE_AAC_HE_V2:
            return fourCharCode("aacp");
        case FF_PROFILE_AAC_LD:
            return fourCharCode("aacl");
        case FF_PROFILE_AAC_ELD:
            return fourCharCode("aace");
        default:
            return fourCharCode("aac ");
        }
    case AV_CODEC_ID_MP3:
        return fourCharCode(".mp3");
    case AV_CODEC_ID_MP2:
        return fourCharCode(".mp2");
    case AV_CODEC_ID_MP1:
        return fourCharCode(".mp1");
    case AV_CODEC_ID_OPUS:
        return fourCharCode("opus");
    case AV_CODEC_ID_VORBIS:
        return fourCharCode("vorb");
    case AV_CODEC_ID_AC3:
        return fourCharCode("ac-3");
    case AV_CODEC_ID_EAC3:
        return fourCharCode("ec-3");
    default:
        return isPcm(parameters->codec_id) ? fourCharCode("lpcm") : 0;
    }
}

int sourceBitsOf(const AVCodecParameters *parameters)
{
    if (!isLossless(parameters->codec_id))
        return 0;
    if (parameters->bits_per_raw_sample > 0)
        return parameters->bits_per_raw_sample;
    if (parameters->bits_per_coded_sample > 0)
        return parameters->bits_per_coded_sample;
    return std::max(0, av_get_bits_per_sample(parameters->codec_id));
}

// The valid sample count of iTunes' gapless note ("iTunSMPB": reserved,
// priming, padding and count, in hexadecimal); -1 without one.
qint64 gaplessNoteLength(const AVFormatContext *format)
{
    const AVDictionaryEntry *note = av_dict_get(format->metadata, "iTunSMPB", nullptr, 0);
    if (!note || !note->value)
        return -1;
    const QList<QByteArray> fields = QByteArray(note->value).simplified().split(' ');
    if (fields.size() < 4)
        return -1;
    bool ok = false;
    const qint64 count = fields.at(3).toLongLong(&ok, 16);
    return ok && count > 0 ? count : -1;
}

// Everything learnt once when the file is opened; every later pass over the
// file uses it.
struct Facts {
    QString path;
    AudioProcessingFormat format;
    AudioFileFormat fileFormat;
    // Stream time, in frames, of the first frame a decode from the start
    // delivers: frame positions are stream times minus this.
    qint64 origin = 0;
    qint64 length = 0;
    // Frames decoded ahead of a seek target: codecs whose frames overlap
    // (AAC, Vorbis, Opus) or borrow bits from earlier ones (MP3) need them to
    // give exact samples at the target.
    qint64 preroll = 0;
    // Time stamps further than this from where decoding stands are not
    // believed: pages lost to damage leave smaller gaps, a broken stamp a
    // larger one.
    qint64 maxJump = 0;
};

// One pass over the file: demuxer, decoder and float converter, with a
// buffer of decoded frames whose positions follow the stream's time stamps.
// Frames lost to damage are filled with silence so later positions stay
// exact.
class Decoder {
public:
    static std::unique_ptr<Decoder> open(const QString &path)
    {
        auto input = MediaInput::open(path);
        if (!input)
            return nullptr;
        AVStream *stream = input->audioStream();
        if (!stream)
            return nullptr;
        CodecContextHandle context = openDecoder(stream);
        if (!context)
            return nullptr;
        input->readOnly(stream);
        std::unique_ptr<Decoder> decoder(new Decoder);
        decoder->m_input = std::move(input);
        decoder->m_stream = stream;
        decoder->m_codec = std::move(context);
        decoder->m_packet.reset(av_packet_alloc());
        decoder->m_frame.reset(av_frame_alloc());
        if (!decoder->m_packet || !decoder->m_frame)
            return nullptr;
        return decoder;
    }

    ~Decoder() { av_channel_layout_uninit(&m_resamplerLayout); }

    AVFormatContext *format() const { return m_input->context(); }
    AVStream *stream() const { return m_stream; }
    AVCodecContext *codec() const { return m_codec.get(); }

    // Decodes the first frame of the first pass and learns the processing
    // format and the origin from it.
    bool learnFirstFrame(Facts &facts)
    {
        while (receiveFrame()) {
            AVFrame *frame = m_frame.get();
            if (frame->nb_samples <= 0)
                continue;
            facts.format = {frame->sample_rate, frame->ch_layout.nb_channels};
            facts.origin = frame->best_effort_timestamp == AV_NOPTS_VALUE ? 0 : toFrames(facts, frame);
            append(facts, frame);
            return m_end > 0;
        }
        return false;
    }

    // Decodes until at least one more frame is buffered; false at the end.
    bool decodeMore(const Facts &facts)
    {
        while (receiveFrame()) {
            const qint64 before = m_end;
            append(facts, m_frame.get());
            if (m_end != before)
                return true;
        }
        return false;
    }

    // Seeks the demuxer to a packet at or before `frame` and decodes the first
    // frame there; false when nothing usable arrives.
    bool seekDemuxer(const Facts &facts, qint64 frame)
    {
        const qint64 stamp
            = av_rescale_q(frame + facts.origin, AVRational {1, facts.format.sampleRate}, m_stream->time_base);
        if (av_seek_frame(format(), m_stream->index, stamp, AVSEEK_FLAG_BACKWARD) < 0)
            return false;
        avcodec_flush_buffers(m_codec.get());
        m_buffer.clear();
        m_head = 0;
        m_demuxerEnded = false;
        m_drained = false;
        m_errorsInPlace = 0;
        bool anchored = false;
        while (receiveFrame()) {
            AVFrame *decoded = m_frame.get();
            if (decoded->nb_samples <= 0 || decoded->best_effort_timestamp == AV_NOPTS_VALUE)
                continue;
            if (!anchored) {
                m_start = m_end = toFrames(facts, decoded) - facts.origin;
                anchored = true;
            }
            append(facts, decoded);
            if (m_end != m_start)
                return true;
        }
        return false;
    }

    // Position of the first buffered frame, and just past the last one.
    qint64 start() const { return m_start; }
    qint64 end() const { return m_end; }
    qint64 buffered() const { return m_end - m_start; }
    const float *bufferedData(int channels) const { return m_buffer.data() + m_head * channels; }

    void consume(qint64 frames, int channels)
    {
        frames = std::clamp<qint64>(frames, 0, buffered());
        m_head += frames;
        m_start += frames;
        if (m_start == m_end) {
            m_buffer.clear();
            m_head = 0;
        } else if (m_head > 65536) {
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + m_head * channels);
            m_head = 0;
        }
    }

    // Decodes on until `target` is buffered and drops what lies before it;
    // false when the audio ends first.
    bool advanceTo(const Facts &facts, qint64 target)
    {
        const int channels = facts.format.channelCount;
        for (;;) {
            if (target < m_end) {
                consume(target - m_start, channels);
                return true;
            }
            consume(buffered(), channels);
            m_start = m_end;
            if (!decodeMore(facts))
                return m_end == target;
        }
    }

private:
    Decoder() = default;

    qint64 toFrames(const Facts &facts, const AVFrame *frame) const
    {
        return av_rescale_q(frame->best_effort_timestamp, m_stream->time_base, AVRational {1, facts.format.sampleRate});
    }

    // The next decoded frame in m_frame; false when the stream is exhausted.
    bool receiveFrame()
    {
        int failures = 0;
        for (;;) {
            const int received = avcodec_receive_frame(m_codec.get(), m_frame.get());
            if (received == 0)
                return true;
            if (received == AVERROR_EOF || m_drained)
                return false;
            if (received != AVERROR(EAGAIN) && ++failures > 64)
                return false;
            if (m_demuxerEnded) {
                // Flush what the decoder still holds.
                avcodec_send_packet(m_codec.get(), nullptr);
                m_drained = true;
                continue;
            }
            const int read = av_read_frame(format(), m_packet.get());
            if (read < 0) {
                // Demuxers resynchronise after damage on the next call; stop
                // at the end of the file or when they stop making progress.
                const qint64 offset = format()->pb ? avio_tell(format()->pb) : -1;
                const bool stuck = offset == m_lastErrorOffset && ++m_errorsInPlace > 8;
                if (offset != m_lastErrorOffset)
                    m_errorsInPlace = 0;
                m_lastErrorOffset = offset;
                if (read == AVERROR_EOF || !format()->pb || avio_feof(format()->pb) || stuck)
                    m_demuxerEnded = true;
                continue;
            }
            if (m_packet->stream_index == m_stream->index) {
                // A packet the decoder rejects is skipped; its time is filled
                // with silence when the next frame arrives.
                avcodec_send_packet(m_codec.get(), m_packet.get());
            }
            av_packet_unref(m_packet.get());
        }
    }

    void append(const Facts &facts, AVFrame *frame)
    {
        const int channels = facts.format.channelCount;
        const int count = frame->nb_samples;
        if (count <= 0 || frame->ch_layout.nb_channels != channels || frame->sample_rate != facts.format.sampleRate)
            return;
        qint64 skip = 0;
        if (frame->best_effort_timestamp != AV_NOPTS_VALUE) {
            const qint64 position = toFrames(facts, frame) - facts.origin;
            const qint64 jump = position - m_end;
            if (jump < 0 && -jump <= facts.maxJump) {
                skip = std::min<qint64>(-jump, count);
            } else if (jump > 0 && jump <= facts.maxJump) {
                m_buffer.resize(m_buffer.size() + size_t(jump) * size_t(channels), 0.0f);
                m_end += jump;
            }
        }
        if (skip == count || !convert(frame, channels))
            return;
        if (skip > 0) {
            const auto from = m_buffer.end() - qsizetype(count) * channels;
            m_buffer.erase(from, from + skip * channels);
        }
        m_end += count - skip;
    }

    // Appends the frame's samples to the buffer as interleaved floats.
    bool convert(const AVFrame *frame, int channels)
    {
        if (!m_resampler || frame->format != m_resamplerFormat
            || av_channel_layout_compare(&frame->ch_layout, &m_resamplerLayout) != 0) {
            m_resampler.reset();
            av_channel_layout_uninit(&m_resamplerLayout);
            if (av_channel_layout_copy(&m_resamplerLayout, &frame->ch_layout) < 0)
                return false;
            // Same layout in and out: samples are only converted, never mixed.
            AVChannelLayout layout {};
            if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
                av_channel_layout_default(&layout, channels);
            else if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
                return false;
            SwrContext *resampler = nullptr;
            const bool ready = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &layout,
                                   AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr)
                    >= 0
                && swr_init(resampler) >= 0;
            av_channel_layout_uninit(&layout);
            if (!ready) {
                swr_free(&resampler);
                return false;
            }
            m_resampler.reset(resampler);
            m_resamplerFormat = frame->format;
        }
        const size_t old = m_buffer.size();
        m_buffer.resize(old + size_t(frame->nb_samples) * size_t(channels));
        uint8_t *out[] = {reinterpret_cast<uint8_t *>(m_buffer.data() + old)};
        const int converted = swr_convert(m_resampler.get(), out, frame->nb_samples,
            const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (converted != frame->nb_samples) {
            m_buffer.resize(old);
            m_resampler.reset(); // start clean with the next frame
            return false;
        }
        return true;
    }

    std::unique_ptr<MediaInput> m_input;
    AVStream *m_stream = nullptr;
    CodecContextHandle m_codec;
    PacketHandle m_packet;
    FrameHandle m_frame;
    std::unique_ptr<SwrContext, ResamplerFree> m_resampler;
    int m_resamplerFormat = -1;
    AVChannelLayout m_resamplerLayout {};
    bool m_demuxerEnded = false;
    bool m_drained = false;
    qint64 m_lastErrorOffset = -1;
    int m_errorsInPlace = 0;

    std::vector<float> m_buffer; // interleaved; frames before m_head are spent
    qint64 m_head = 0;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

} // namespace

struct AudioFile::Impl {
    Facts facts;
    std::unique_ptr<Decoder> decoder; // opened on the first read or seek
    qint64 position = 0;

    std::unique_ptr<Decoder> reopen() const
    {
        auto fresh = Decoder::open(facts.path);
        if (!fresh || !fresh->decodeMore(facts))
            return nullptr;
        return fresh;
    }

    // Leaves `pass` with its buffer starting at `target` (or at the end of
    // the audio when that comes first). Short moves ahead decode on; others
    // seek to a packet early enough for the pre-roll, and fall back to a
    // fresh pass from the start when the demuxer lands too late or not at all.
    bool move(std::unique_ptr<Decoder> &pass, qint64 target) const
    {
        const qint64 nearby = std::max<qint64>(facts.preroll, facts.format.sampleRate);
        if (pass && target >= pass->start() && target <= pass->end() + nearby)
            return pass->advanceTo(facts, target);
        qint64 back = std::max<qint64>(facts.preroll, 1);
        for (int attempt = 0; attempt < 4 && target - back > 0; ++attempt, back *= 4) {
            if (!pass && !(pass = reopen()))
                return false;
            if (pass->seekDemuxer(facts, target - back) && pass->start() <= target - facts.preroll)
                return pass->advanceTo(facts, target);
        }
        pass = reopen();
        return pass && pass->advanceTo(facts, target);
    }

    qint64 measureLength(std::unique_ptr<Decoder> &pass) const
    {
        AVFormatContext *format = pass->format();
        AVStream *stream = pass->stream();
        const AVRational frames {1, facts.format.sampleRate};
        const qint64 streamStart = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        qint64 claimed = -1;
        if (stream->duration > 0 && stream->duration != AV_NOPTS_VALUE)
            claimed = av_rescale_q(streamStart + stream->duration, stream->time_base, frames) - facts.origin;
        else if (format->duration > 0 && format->duration != AV_NOPTS_VALUE)
            claimed = av_rescale_q(format->duration, AV_TIME_BASE_Q, frames);
        // MP4 states the length in its edit list or in iTunes' gapless note,
        // but FFmpeg does not trim the encoder padding at the end: the stated
        // length caps the count.
        qint64 stated = -1;
        if (std::strncmp(format->iformat->name, "mov", 3) == 0) {
            stated = claimed;
            const qint64 noted = gaplessNoteLength(format);
            if (noted > 0)
                stated = stated > 0 ? std::min(stated, noted) : noted;
        }

        // Count the tail: containers state lengths that include padding, or
        // estimate them from the bit rate.
        const qint64 window = std::max<qint64>(2 * qint64(facts.format.sampleRate), 4 * facts.preroll);
        if (claimed > 2 * window)
            move(pass, claimed - window);
        if (!pass)
            return 0;
        while (pass->decodeMore(facts))
            pass->consume(pass->buffered(), facts.format.channelCount);
        qint64 length = std::max<qint64>(0, pass->end());
        if (stated > 0)
            length = std::min(length, stated);
        return length;
    }
};

AudioFile::AudioFile(std::unique_ptr<Impl> impl) : d(std::move(impl))
{ }
AudioFile::AudioFile(AudioFile &&) noexcept = default;
AudioFile &AudioFile::operator=(AudioFile &&) noexcept = default;
AudioFile::~AudioFile() = default;

Result<AudioFile> AudioFile::open(const QString &path, Options options)
{
    try {
        return openChecked(path, options);
    } catch (const std::exception &) {
        // Only a hostile file's sizes exhaust memory.
        return Error::failure(QStringLiteral("The file could not be opened as audio."));
    }
}

Result<AudioFile> AudioFile::openChecked(const QString &path, Options options)
{
    auto pass = Decoder::open(path);
    if (!pass)
        return Error::failure(QStringLiteral("The file could not be opened as audio."));
    auto impl = std::make_unique<Impl>();
    Facts &facts = impl->facts;
    facts.path = path;
    const AVCodecParameters *parameters = pass->stream()->codecpar;
    const bool decoded = pass->learnFirstFrame(facts);
    if (!decoded)
        facts.format = {parameters->sample_rate, parameters->ch_layout.nb_channels};
    facts.fileFormat = {
        formatIDOf(parameters), sourceBitsOf(parameters), parameters->sample_rate, parameters->ch_layout.nb_channels};
    if (facts.fileFormat.sampleRate <= 0)
        facts.fileFormat.sampleRate = facts.format.sampleRate;
    if (facts.fileFormat.channelCount <= 0)
        facts.fileFormat.channelCount = facts.format.channelCount;

    if (facts.format.sampleRate <= 0)
        return Error::failure(QStringLiteral("The file does not say its sample rate."));
    if (facts.format.channelCount <= 0 || (!options.anyChannelCount && facts.format.channelCount > 2))
        return Error::failure(QStringLiteral("Only mono and stereo audio can be played."));

    const bool independentFrames = isLossless(parameters->codec_id);
    facts.preroll = independentFrames ? 0 : std::max<qint64>(facts.format.sampleRate / 2, 8192);
    facts.maxJump = std::min<qint64>(60 * qint64(facts.format.sampleRate), qint64(1) << 22);
    facts.length = decoded ? impl->measureLength(pass) : 0;
    return AudioFile(std::move(impl));
}

AudioProcessingFormat AudioFile::processingFormat() const
{
    return d->facts.format;
}

AudioFileFormat AudioFile::fileFormat() const
{
    return d->facts.fileFormat;
}

qint64 AudioFile::lengthFrames() const
{
    return d->facts.length;
}

double AudioFile::durationSeconds() const
{
    return double(d->facts.length) / double(d->facts.format.sampleRate);
}

qint64 AudioFile::framePosition() const
{
    return d->position;
}

bool AudioFile::seek(qint64 frame)
{
    if (frame < 0 || frame > d->facts.length)
        return false;
    d->position = frame;
    if (d->decoder && d->decoder->start() == frame)
        return true;
    try {
        if (!d->move(d->decoder, frame))
            d->decoder.reset(); // the next read tries again
    } catch (const std::exception &) {
        d->decoder.reset();
    }
    return true;
}

qint64 AudioFile::read(float *destination, qint64 frameCount)
{
    const qint64 wanted = std::min(frameCount, d->facts.length - d->position);
    if (!destination || wanted <= 0)
        return 0;
    const int channels = d->facts.format.channelCount;
    qint64 done = 0;
    try {
        if (!d->decoder || d->decoder->start() != d->position) {
            if (!d->move(d->decoder, d->position) || !d->decoder || d->decoder->start() != d->position)
                return 0;
        }
        while (done < wanted) {
            const qint64 available = d->decoder->buffered();
            if (available == 0) {
                if (!d->decoder->decodeMore(d->facts))
                    break;
                continue;
            }
            const qint64 count = std::min(available, wanted - done);
            std::memcpy(destination + done * channels, d->decoder->bufferedData(channels),
                size_t(count) * size_t(channels) * sizeof(float));
            d->decoder->consume(count, channels);
            done += count;
        }
    } catch (const std::exception &) {
        d->decoder.reset(); // a hostile frame exhausted memory: end here
    }
    d->position += done;
    return done;
}

} // namespace velmo
