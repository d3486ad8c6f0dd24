/*
 * Computes SHA-256 digests through OpenSSL's EVP interface. A hasher starts its context on
 * construction, takes bytes through update() and ends with finish(); the static helpers run that
 * sequence over a byte array, a path or an open descriptor. The two file variants read 1 MiB at a
 * time, so memory use does not grow with the file.
 */
#include "platform/sha256.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace velmo {

namespace {

// Fetched once: OpenSSL 3 otherwise looks the algorithm up again for every
// digest, under a lock that all threads share.
const EVP_MD *sha256Algorithm()
{
    // Initialised once even when threads race here, and kept for the life of the process.
    static EVP_MD *const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

} // namespace

struct Sha256::Context {
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    Context() { EVP_DigestInit_ex(ctx, sha256Algorithm(), nullptr); }
    ~Context() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : m_context(std::make_unique<Context>())
{ }
// Defined here because Context is complete only in this file, and unique_ptr needs that to delete
// it.
Sha256::~Sha256() = default;
// A moved-from hasher has no context, so it can only be assigned to or destroyed.
Sha256::Sha256(Sha256 &&) noexcept = default;
Sha256 &Sha256::operator=(Sha256 &&) noexcept = default;

void Sha256::update(const char *data, qsizetype size)
{
    EVP_DigestUpdate(m_context->ctx, data, size_t(size));
}

QByteArray Sha256::finish()
{
    QByteArray out(32, Qt::Uninitialized);
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context->ctx, reinterpret_cast<unsigned char *>(out.data()), &length);
    return out;
}

QByteArray Sha256::digest(const QByteArray &data)
{
    Sha256 hasher;
    hasher.update(data);
    return hasher.finish();
}

QString Sha256::hexDigest(const QByteArray &data)
{
    return QString::fromLatin1(digest(data).toHex());
}

Result<QString> Sha256::hexDigestOfFile(const QString &path, const CancellationToken &cancel)
{
    constexpr qsizetype kChunk = 1 << 20;
    QFile file(path);
    // Unbuffered, as the chunk below is already large and a second buffer would only add a copy.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Error::failure(
            QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    Sha256 hasher;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        // Also asked before the first read, so a cancelled token yields no digest even for an
        // empty file.
        if (cancel.isCancelled())
            return Error::cancelled();
        const qint64 n = file.read(buffer.data(), kChunk);
        if (n < 0)
            return Error::failure(
                QStringLiteral("Could not read %1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
        if (n == 0)
            break;
        hasher.update(buffer.constData(), n);
    }
    return QString::fromLatin1(hasher.finish().toHex());
}

Result<QString> Sha256::hexDigestOfOpenFile(int fd, const CancellationToken &cancel)
{
    constexpr qsizetype kChunk = 1 << 20;
    Sha256 hasher;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        if (cancel.isCancelled())
            return Error::cancelled();
        // pread takes its offset from the loop and leaves the descriptor's own position alone.
        const ssize_t n = ::pread(fd, buffer.data(), size_t(kChunk), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Error::failure(
                QStringLiteral("Could not read the file: ") + QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0)
            break;
        hasher.update(buffer.constData(), n);
        offset += n;
    }
    return QString::fromLatin1(hasher.finish().toHex());
}

} // namespace velmo
