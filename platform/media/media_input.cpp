#include "platform/media/media_input.h"

#include "platform/media/picture_skipping_file.h"

#include <QDeadlineTimer>
#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool readAt(int fd, off_t offset, unsigned char *bytes, size_t size)
{
    return pread(fd, bytes, size, offset) == ssize_t(size);
}

// An MPEG audio frame header: sync, and no reserved version, layer, bit rate
// or sample rate (which also tells it apart from an ADTS header).
bool isMpegAudioHeader(const unsigned char *b)
{
    return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) != 0
        && (b[2] >> 4) != 0xF && ((b[2] >> 2) & 3) != 3;
}

// The demuxer that a file's first bytes plainly name. FFmpeg's probing runs
// every demuxer it has over a buffer that grows until it reaches past any ID3
// tag (tens of kilobytes with an embedded cover), which costs more than all
// the rest of reading a file's metadata; unmistakable files skip it, and
// everything else, or a file the named demuxer cannot open, is probed.
const AVInputFormat *formatFromSignature(int fd)
{
    unsigned char head[12] = {};
    const char *name = nullptr;
    if (readAt(fd, 0, head, sizeof head)) {
        const auto is = [&](int at, const char *text) { return std::memcmp(head + at, text, 4) == 0; };
        if (std::memcmp(head, "ID3", 3) == 0) {
            // A syncsafe size, then the header and any footer.
            const off_t size = (off_t(head[6] & 0x7F) << 21) | (off_t(head[7] & 0x7F) << 14)
                | (off_t(head[8] & 0x7F) << 7) | off_t(head[9] & 0x7F);
            unsigned char after[4] = {};
            if (readAt(fd, size + 10 + ((head[5] & 0x10) ? 10 : 0), after, sizeof after)) {
                if (std::memcmp(after, "fLaC", 4) == 0)
                    name = "flac";
                else if (isMpegAudioHeader(after))
                    name = "mp3";
            }
        } else if (is(0, "fLaC")) {
            name = "flac";
        } else if (is(0, "OggS")) {
            name = "ogg";
        } else if (is(0, "caff")) {
            name = "caf";
        } else if ((is(0, "RIFF") || is(0, "RF64")) && is(8, "WAVE")) {
            name = "wav";
        } else if (is(0, "FORM") && (is(8, "AIFF") || is(8, "AIFC"))) {
            name = "aiff";
        } else if (is(4, "ftyp")) {
            name = "mov";
        } else if (isMpegAudioHeader(head)) {
            name = "mp3";
        }
    }
    return name ? av_find_input_format(name) : nullptr;
}

// Ends FFmpeg's waits once the time for opening a file is up.
int interruptWhenLate(void *opaque)
{
    return static_cast<const QDeadlineTimer *>(opaque)->hasExpired() ? 1 : 0;
}

// `io`: FFmpeg reads through it instead of opening `url`.
AVFormatContext *openInput(const QByteArray &url, const AVInputFormat *format, QDeadlineTimer *deadline,
    AVIOContext *io, MediaInput::Probe probe)
{
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return nullptr;
    if (io) {
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    context->interrupt_callback.callback = interruptWhenLate;
    context->interrupt_callback.opaque = deadline;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
    // By default the stream probe reads and decodes megabytes ahead; every
    // audio format the library takes states its parameters in its header or
    // first packet.
    if (probe == MediaInput::Probe::firstPackets)
        av_dict_set(&options, "probesize", "32", 0);
    const int opened = avformat_open_input(&context, url.constData(), format, &options);
    av_dict_free(&options);
    return opened < 0 ? nullptr : context; // avformat_open_input frees the context on failure
}

// The file opened for reading without waiting on it, or -1 when it is not
// a regular file: a pipe or a device named like a song would block the
// opening or never end.
int openRegularFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// FFmpeg's reads of a file through a view of it.
struct MediaInput::SkippingReader {
    // Decoding reads on through the file; a metadata probe reads a few
    // pieces of it, and reads each again after seeking to the file's end.
    static constexpr int kBufferBytes = 64 * 1024;
    static constexpr int kProbeBufferBytes = 8 * 1024;

    SkippingReader(const PictureSkippingFile &file, Probe probe)
        : view(file), bufferBytes(probe == Probe::full ? kBufferBytes : kProbeBufferBytes)
    { }
    ~SkippingReader()
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
    SkippingReader(const SkippingReader &) = delete;
    SkippingReader &operator=(const SkippingReader &) = delete;

    // False when FFmpeg's reader cannot be made.
    bool start()
    {
        auto *buffer = static_cast<unsigned char *>(av_malloc(size_t(bufferBytes)));
        if (!buffer)
            return false;
        io = avio_alloc_context(buffer, bufferBytes, 0, this, &SkippingReader::read, nullptr, &SkippingReader::seek);
        if (!io) {
            av_free(buffer);
            return false;
        }
        return true;
    }

    static int read(void *opaque, uint8_t *into, int size)
    {
        auto *self = static_cast<SkippingReader *>(opaque);
        const qint64 got = self->view.read(self->position, reinterpret_cast<char *>(into), size);
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        self->position += got;
        return int(got);
    }

    static int64_t seek(void *opaque, int64_t offset, int whence)
    {
        auto *self = static_cast<SkippingReader *>(opaque);
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return self->view.size();
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += self->position;
            break;
        case SEEK_END:
            offset += self->view.size();
            break;
        default:
            return AVERROR(EINVAL);
        }
        if (offset < 0)
            return AVERROR(EINVAL);
        self->position = offset;
        return offset;
    }

    PictureSkippingFile view;
    int bufferBytes;
    AVIOContext *io = nullptr;
    qint64 position = 0;
};

std::unique_ptr<MediaInput> MediaInput::open(const QString &path)
{
    quietLibraryLogs();
    if (path.isEmpty())
        return nullptr;
    const int fd = openRegularFile(QFile::encodeName(path));
    if (fd < 0)
        return nullptr;
    const PictureSkippingFile view = PictureSkippingFile::inspect(fd);
    // A file read as it is, FFmpeg reads itself; a view needs the file open
    // for as long as it is read.
    std::unique_ptr<MediaInput> input = openWith(fd, view.skipsAnything() ? &view : nullptr, Probe::full);
    if (input && view.skipsAnything())
        input->m_ownedFd = fd;
    else
        ::close(fd);
    return input;
}

std::unique_ptr<MediaInput> MediaInput::open(const PictureSkippingFile &view, Probe probe)
{
    quietLibraryLogs();
    return view.descriptor() < 0 ? nullptr : openWith(view.descriptor(), &view, probe);
}

std::unique_ptr<MediaInput> MediaInput::openWith(int fd, const PictureSkippingFile *view, Probe probe)
{
    // FFmpeg opens the very file checked above, whatever its name meets since.
    const QByteArray url = QByteArrayLiteral("file:/proc/self/fd/") + QByteArray::number(fd);
    auto deadline = std::make_unique<QDeadlineTimer>(kOpenTimeLimitMs);
    const auto attempt = [&](const AVInputFormat *format) -> std::unique_ptr<MediaInput> {
        std::unique_ptr<SkippingReader> reader;
        if (view) {
            reader = std::make_unique<SkippingReader>(*view, probe);
            if (!reader->start())
                return nullptr;
        }
        AVFormatContext *context = openInput(url, format, deadline.get(), reader ? reader->io : nullptr, probe);
        if (!context)
            return nullptr;
        std::unique_ptr<MediaInput> input(new MediaInput(context));
        input->m_reader = std::move(reader);
        input->m_deadline = std::move(deadline);
        // An embedded cover would be decoded only to learn its size, which
        // nothing here asks for; its bytes are read with the header.
        for (unsigned i = 0; i < context->nb_streams; ++i) {
            if (context->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC)
                context->streams[i]->discard = AVDISCARD_ALL;
        }
        const bool probed = avformat_find_stream_info(context, nullptr) >= 0;
        deadline = std::move(input->m_deadline);
        if (!probed)
            return nullptr;
        // Reading later is not bound by the time for opening.
        deadline->setRemainingTime(-1);
        input->m_deadline = std::move(deadline);
        return input;
    };
    std::unique_ptr<MediaInput> input;
    if (const AVInputFormat *format = formatFromSignature(fd))
        input = attempt(format);
    if (!input && deadline && !deadline->hasExpired())
        input = attempt(nullptr);
    return input;
}

MediaInput::MediaInput(AVFormatContext *context) : m_context(context)
{ }

MediaInput::~MediaInput()
{
    avformat_close_input(&m_context);
    m_reader.reset(); // after the context that reads through it
    if (m_ownedFd >= 0)
        ::close(m_ownedFd);
}

AVStream *MediaInput::audioStream() const
{
    const int index = av_find_best_stream(m_context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
        return nullptr;
    return m_context->streams[index];
}

void MediaInput::readOnly(const AVStream *stream)
{
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        if (m_context->streams[i] != stream)
            m_context->streams[i]->discard = AVDISCARD_ALL;
    }
}

} // namespace velmo
