#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <memory>

struct AVFormatContext;
struct AVStream;

namespace velmo {

// An audio container opened with FFmpeg for reading. Only local regular files
// and only the demuxers of audio containers are allowed, so a hostile file can
// neither make FFmpeg fetch a URL nor open another file (playlists, HLS,
// concat), and a pipe or a device is refused before anything waits on it.
// Embedded pictures too large to keep are never read (PictureSkippingFile).
class MediaInput {
public:
    // How long opening and inspecting a file may take [ms].
    static constexpr int kOpenTimeLimitMs = 10000;

    // Opens and inspects the file; nothing when FFmpeg cannot read it, when
    // it is not a regular file, or when that takes longer than the limit.
    static std::unique_ptr<MediaInput> open(const QString &path);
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
    AVFormatContext *m_context = nullptr;
    // Reads the file for FFmpeg when it leaves pictures out; owns the file.
    std::unique_ptr<SkippingReader> m_reader;
    // Read by FFmpeg's interrupt callback for the context's life.
    std::unique_ptr<QDeadlineTimer> m_deadline;
};

} // namespace velmo
