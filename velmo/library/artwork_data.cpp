/*
 * Keeps cover bytes in a holder shared by copies and reads side files on demand. A holder made
 * from bytes starts loaded; one made for a side file starts waiting and leaves that state once,
 * for loaded or unreadable. The bytes are written before the state is stored with release order,
 * so a reader that sees loaded through an acquire load may use them without the lock. The digest
 * is published the same way through its own flag.
 */
#include "velmo/library/artwork_data.h"

#include "velmo/library/content_hash.h"

#include <QFile>
#include <QHashFunctions>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

struct ArtworkData::Holder {
    enum State { waiting, loaded, unreadable };

    // Given, or read from `path` once it is asked for.
    QByteArray bytes;
    // Empty for bytes given in memory. For a side file it stays set after loading, which keeps the
    // storage key stable.
    QString path;
    qsizetype size = 0;
    std::atomic<State> state {loaded};
    std::atomic<bool> hashed {false};
    QMutex lock;
    QString sha256;

    const QByteArray *loadedBytes() const { return state.load(std::memory_order_acquire) == loaded ? &bytes : nullptr; }
};

// Succeeds only for a regular file whose whole content matches the digest. An empty file skips the
// read loop and is still checked, against the hash of no bytes.
std::optional<qsizetype> readCheckedSideFile(const QString &path, const QString &sha256, QByteArray &buffer)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status { };
    qsizetype done = 0;
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    const auto size = qsizetype(status.st_size);
    // A reused buffer may be longer than this file and hold old bytes past its end, so only the
    // first `size` bytes are hashed and callers must rely on the returned count.
    if (ok && buffer.size() < size)
        buffer.resize(size);
    while (ok && done < size) {
        const ssize_t got = ::read(fd, buffer.data() + done, size_t(size - done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 here means the file ended before the size reported by fstat, so it counts
        // as a failure like a read error.
        ok = got > 0;
        done += ok ? got : 0;
    }
    ::close(fd);
    if (!ok || sha256HexOfData(QByteArrayView(buffer.constData(), size)) != sha256)
        return std::nullopt;
    return size;
}

ArtworkData::ArtworkData(std::shared_ptr<Holder> holder) : m_holder(std::move(holder))
{ }

ArtworkData::ArtworkData(QByteArray bytes) : m_holder(std::make_shared<Holder>())
{
    m_holder->size = bytes.size();
    m_holder->bytes = std::move(bytes);
}

ArtworkData ArtworkData::inFile(QString path, QString sha256, qsizetype size)
{
    auto holder = std::make_shared<Holder>();
    holder->path = std::move(path);
    holder->sha256 = std::move(sha256);
    holder->size = size;
    // Relaxed order is enough for both stores, as no other thread can reach the holder yet.
    holder->hashed.store(true, std::memory_order_relaxed);
    holder->state.store(Holder::waiting, std::memory_order_relaxed);
    return ArtworkData(std::move(holder));
}

std::optional<QByteArray> ArtworkData::checkedBytes() const
{
    if (!m_holder)
        return QByteArray();
    if (const QByteArray *loaded = m_holder->loadedBytes())
        return *loaded;
    // Threads that arrive during the first read wait here, then find the state already decided and
    // do not read again. A failure is remembered too: later calls return nothing without retrying
    // the file.
    QMutexLocker locker(&m_holder->lock);
    if (m_holder->state.load(std::memory_order_relaxed) == Holder::waiting) {
        QByteArray read;
        const std::optional<qsizetype> size = readCheckedSideFile(m_holder->path, m_holder->sha256, read);
        if (size && *size == m_holder->size) {
            read.truncate(*size);
            m_holder->bytes = std::move(read);
            m_holder->state.store(Holder::loaded, std::memory_order_release);
        } else {
            m_holder->state.store(Holder::unreadable, std::memory_order_release);
        }
    }
    if (m_holder->state.load(std::memory_order_relaxed) == Holder::loaded)
        return m_holder->bytes;
    return std::nullopt;
}

// Reads the file without taking the lock, so several threads may read it at once. Success leaves
// the state waiting, and the next call reads the file again.
std::optional<QByteArray> ArtworkData::passingBytes() const
{
    if (!m_holder)
        return QByteArray();
    if (const QByteArray *loaded = m_holder->loadedBytes())
        return *loaded;
    if (m_holder->state.load(std::memory_order_acquire) == Holder::unreadable)
        return std::nullopt;
    QByteArray read;
    const std::optional<qsizetype> size = readCheckedSideFile(m_holder->path, m_holder->sha256, read);
    if (size && *size == m_holder->size) {
        read.truncate(*size);
        return read;
    }
    // Another thread may have loaded the bytes while this read failed. Only a waiting holder is
    // marked unreadable; bytes already loaded are returned instead.
    QMutexLocker locker(&m_holder->lock);
    if (m_holder->state.load(std::memory_order_relaxed) == Holder::waiting)
        m_holder->state.store(Holder::unreadable, std::memory_order_release);
    return m_holder->state.load(std::memory_order_relaxed) == Holder::loaded ? std::optional(m_holder->bytes)
                                                                             : std::nullopt;
}

qsizetype ArtworkData::size() const
{
    return m_holder ? m_holder->size : 0;
}

QString ArtworkData::sha256() const
{
    // A value without a holder hashes as zero bytes, matching a holder of empty bytes, to which it
    // compares equal.
    if (!m_holder)
        return sha256HexOfData({});
    if (std::optional<QString> known = knownSha256())
        return *known;
    // Only bytes given in memory get this far, since a side file's holder starts with its digest
    // known. The second check under the lock lets one thread hash while others wait for the
    // result.
    QMutexLocker locker(&m_holder->lock);
    if (!m_holder->hashed.load(std::memory_order_relaxed)) {
        m_holder->sha256 = sha256HexOfData(m_holder->bytes);
        m_holder->hashed.store(true, std::memory_order_release);
    }
    return m_holder->sha256;
}

std::optional<QString> ArtworkData::knownSha256() const
{
    if (m_holder && m_holder->hashed.load(std::memory_order_acquire))
        return m_holder->sha256;
    return std::nullopt;
}

bool ArtworkData::waitsForItsFile() const
{
    return m_holder && m_holder->state.load(std::memory_order_acquire) == Holder::waiting;
}

bool ArtworkData::isUnreadable() const
{
    return m_holder && m_holder->state.load(std::memory_order_acquire) == Holder::unreadable;
}

const void *ArtworkData::storageKey() const
{
    if (!m_holder)
        return nullptr;
    // A side file is identified by its holder, because its data pointer changes when the bytes are
    // loaded. Bytes in memory are identified by their data address, so values built separately
    // from one shared QByteArray have the same key.
    return m_holder->path.isEmpty() ? static_cast<const void *>(m_holder->bytes.constData()) : m_holder.get();
}

bool ArtworkData::FileWatch::mayReadItsFile() const
{
    // The raw pointer may dangle once the last cover is gone; it is followed only while this lock
    // keeps the holder alive.
    const std::shared_ptr<const void> holder = m_holder.lock();
    return holder && static_cast<const Holder *>(m_raw)->state.load(std::memory_order_acquire) == Holder::waiting;
}

ArtworkData::FileWatch ArtworkData::fileWatch() const
{
    FileWatch watch;
    watch.m_holder = m_holder;
    watch.m_raw = m_holder.get();
    return watch;
}

bool operator==(const ArtworkData &a, const ArtworkData &b)
{
    if (a.m_holder == b.m_holder)
        return true;
    if (a.size() != b.size())
        return false;
    // The sizes match and a missing holder counts as size 0, so both sides are empty.
    if (!a.m_holder || !b.m_holder)
        return true;
    const QByteArray *x = a.m_holder->loadedBytes();
    const QByteArray *y = b.m_holder->loadedBytes();
    if (x && y)
        return x->constData() == y->constData() || *x == *y;
    // At least one side is not loaded. Its digest is known from the start, so no file is read; the
    // other side may have to be hashed once.
    return a.sha256() == b.sha256();
}

size_t qHash(const ArtworkData &artwork, size_t seed)
{
    return qHash(artwork.sha256(), seed);
}

} // namespace velmo
