#pragma once

#include <QByteArray>

#include <optional>

namespace velmo {

// The whole file when it is a regular file of at most `maxBytes`. Opened
// without blocking and judged by what was opened, so a pipe or device named
// like a file is never waited on or read, and a huge file is refused before a
// byte is read. A file that changed size while read is refused too. Blocking:
// call it off the main thread.
std::optional<QByteArray> readRegularFile(const QByteArray &encodedPath, qint64 maxBytes, bool followLinks = true);

// A regular file open for reading, opened without blocking and judged by what
// was opened, as readRegularFile does; closed with the value.
class OpenRegularFile {
public:
    // Not open when the path cannot be opened or is not a regular file.
    explicit OpenRegularFile(const QByteArray &encodedPath);
    ~OpenRegularFile();
    OpenRegularFile(const OpenRegularFile &) = delete;
    OpenRegularFile &operator=(const OpenRegularFile &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace velmo
