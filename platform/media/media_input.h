#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <memory>

struct AVFormatContext;
struct AVStream;

namespace velmo {

class PictureSkippingFile;

// An audio container opened with FFmpeg for reading. Only local regular files
// and only the demuxers of audio containers are allowed, so a hostile file can
// neither make FFmpeg fetch a URL nor open another file (playlists, HLS,
// concat), and a pipe or a device is refused before anything waits on it.
// Embedded pictures too large to keep are never read (PictureSkippingFile).
class MediaInput {
public:
    // How long opening and inspecting a file may take [ms].
    static constexpr int kOpenTimeLimitMs = 10000;

    // How far opening reads into the streams to learn their formats.
    enum class Probe {
        // As far as FFmpeg sees fit: what a decoder is set up from.
        full,
        // The first packets only: the format and the length its header states,
        // for a reader of metadata.
        firstPackets,
    };

    // Opens and inspects the file; nothing when FFmpeg cannot read it, when
    // it is not a regular file, or when that takes longer than the limit.
    static std::unique_ptr<MediaInput> open(const QString &path);
    // The same over a view of a file already open and checked: FFmpeg reads
    // through the view and never opens the file again. The view's file must
    // stay open for the input's life.
    static std::unique_ptr<MediaInput> open(const PictureSkippingFile &view, Probe probe = Probe::full);
    ~MediaInput();

    MediaInput(const MediaInput &) = delete;
    MediaInput &operator=(const MediaInput &) = delete;

    AVFormatContext *context() const { return m_context; }
    // The best audio stream, or nothing when the file holds none.
    AVStream *audioStream() const;
    // Reading skips the packets of every other stream.
    void readOnly(const AVStream *stream);

private:
    struct SkippingReader;
    explicit MediaInput(AVFormatContext *context);
    // `fd`: the file to read when no reader is given, which FFmpeg opens by
    // its descriptor's name.
    static std::unique_ptr<MediaInput> openWith(int fd, const PictureSkippingFile *view, Probe probe);
    AVFormatContext *m_context = nullptr;
    // Reads the file for FFmpeg through a view.
    std::unique_ptr<SkippingReader> m_reader;
    // The file the reader's view reads, when the input opened it.
    int m_ownedFd = -1;
    // Read by FFmpeg's interrupt callback for the context's life.
    std::unique_ptr<QDeadlineTimer> m_deadline;
};

} // namespace velmo
