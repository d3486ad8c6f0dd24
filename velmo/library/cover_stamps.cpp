/*
 * Remembers, per cover digest, the size, modification time and inode its file had when last
 * checked. A caller takes a stamp with CoverStamp::of, compares it through matches and calls
 * record or forget as the outcome demands. Changes live in memory until save writes the whole
 * table.
 */
#include "velmo/library/cover_stamps.h"

#include "platform/atomic_file.h"
#include "velmo/library/content_hash.h"

#include <QFile>

#include <sys/stat.h>

namespace velmo {

std::optional<CoverStamp> CoverStamp::of(const QString &path)
{
    struct stat status { };
    // stat follows links, so a link to a regular file yields the stamp of its target.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    // Seconds and the remainder become one number: 2 s and 5 ns give 2000000005.
    return CoverStamp {qint64(status.st_size), qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
        quint64(status.st_ino)};
}

// One line per cover: "<digest> <size> <modified ns> <inode>". A line that
// does not read so is passed over, which only costs its cover a hash.
CoverStamps CoverStamps::load(const QString &path)
{
    CoverStamps stamps;
    const auto bytes = AtomicFile::read(path);
    if (!bytes)
        return stamps;
    for (const QByteArray &line : bytes->split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 4)
            continue;
        const QString digest = QString::fromLatin1(fields.at(0));
        bool sizeOk = false, modifiedOk = false, inodeOk = false;
        const CoverStamp stamp {
            fields.at(1).toLongLong(&sizeOk), fields.at(2).toLongLong(&modifiedOk), fields.at(3).toULongLong(&inodeOk)};
        // Every field must parse before the line counts. If a digest appears twice, the later line
        // wins.
        if (isValidContentHash(digest) && sizeOk && modifiedOk && inodeOk && stamp.size >= 0)
            stamps.m_stamps.insert(digest, stamp);
    }
    return stamps;
}

Result<void> CoverStamps::save(const QString &path) const
{
    QByteArray text;
    // The digest, separators and newline take 68 bytes, leaving 32 for the numbers; this is only
    // an estimate, as the text can grow.
    text.reserve(m_stamps.size() * 100);
    for (auto it = m_stamps.constBegin(); it != m_stamps.constEnd(); ++it) {
        text += it.key().toLatin1() + ' ' + QByteArray::number(it->size) + ' '
            + QByteArray::number(it->modifiedNanoseconds) + ' ' + QByteArray::number(it->inode) + '\n';
    }
    return AtomicFile::write(path, text);
}

bool CoverStamps::matches(const QString &digest, const CoverStamp &stamp) const
{
    // An unknown digest is simply no match.
    const auto found = m_stamps.constFind(digest);
    return found != m_stamps.constEnd() && *found == stamp;
}

void CoverStamps::record(const QString &digest, const CoverStamp &stamp)
{
    // Replaces an earlier stamp of the same digest.
    m_stamps.insert(digest, stamp);
}

bool CoverStamps::forget(const QString &digest)
{
    return m_stamps.remove(digest);
}

} // namespace velmo
