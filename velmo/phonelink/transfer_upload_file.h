#pragma once

#include "platform/http/http_body_sink.h"
#include "platform/sha256.h"

#include <QString>

#include <memory>

namespace velmo {

// The temporary file one upload streams into: created empty and private,
// written and hashed chunk by chunk on the server's thread, never longer than
// its limit, and deleted when the upload is done with it (or, at the latest,
// with the last holder).
class TransferUploadFile final : public HttpBodySink {
public:
    enum class WriteFailure { none, noSpace, other };

    // Nothing when the file cannot be created (or already exists).
    static std::shared_ptr<TransferUploadFile> create(const QString &path, qint64 maximumBytes);
    ~TransferUploadFile() override;
    TransferUploadFile(const TransferUploadFile &) = delete;
    TransferUploadFile &operator=(const TransferUploadFile &) = delete;

    const QString &path() const { return m_path; }

    // Server's thread. Refuses the chunk that would cross the limit (without
    // writing it) and a chunk that cannot be written.
    bool write(const char *data, size_t size) override;

    // Main thread, once the body has ended. The bytes counted, with a chunk
    // that crossed the limit.
    qint64 countedBytes() const { return m_counted; }
    bool crossedLimit() const { return m_crossedLimit; }
    // Why the disk took no more, when it did not.
    WriteFailure writeFailure() const { return m_writeFailure; }
    // Closes the file; the lowercase hex SHA-256 of what was written.
    QString finish();
    // Closes and deletes the file.
    void remove();

private:
    TransferUploadFile(QString path, int fd, qint64 maximumBytes);
    void close();

    QString m_path;
    int m_fd;
    qint64 m_maximumBytes;
    qint64 m_counted = 0;
    bool m_crossedLimit = false;
    WriteFailure m_writeFailure = WriteFailure::none;
    bool m_removed = false;
    Sha256 m_hasher;
};

} // namespace velmo
