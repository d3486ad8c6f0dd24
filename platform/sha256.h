#pragma once

#include "platform/cancellation.h"
#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace velmo {

// SHA-256 through OpenSSL (which uses the CPU's SHA instructions).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256 &&) noexcept;
    Sha256 &operator=(Sha256 &&) noexcept;

    void update(const char *data, qsizetype size);
    void update(const QByteArray &data) { update(data.constData(), data.size()); }
    // The 32-byte digest; the hasher is spent afterwards.
    QByteArray finish();

    static QByteArray digest(const QByteArray &data);
    static QString hexDigest(const QByteArray &data);
    // Streams the file in 1 MiB chunks; checks `cancel` between chunks.
    static Result<QString> hexDigestOfFile(const QString &path, const CancellationToken &cancel = {});
    // The same for a file already open, read from its start whatever its
    // offset, which stays as it is.
    static Result<QString> hexDigestOfOpenFile(int fd, const CancellationToken &cancel = {});

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace velmo
