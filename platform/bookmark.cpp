/*
 * Remembers a file by its path together with the identity of the volume it was on, so that a path
 * which now leads to another volume is refused. Creating a bookmark looks up the mount that holds
 * the path and writes both as JSON; resolving parses that, looks the mount up again and compares.
 * A Resolver reads the mount table at construction and reuses it for its lookups, with volume
 * names cached behind a mutex, while the static functions build a new Resolver for a single call.
 */
#include "platform/bookmark.h"

#include "platform/json_coding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <fcntl.h>
#include <sys/stat.h>

#include <vector>

namespace velmo {

namespace {

// These keys are part of the saved form: after renaming one, fromData would no longer find that
// field in bookmarks already stored.
const QString kVersionKey = QStringLiteral("velmoBookmark");
const QString kPathKey = QStringLiteral("path");
const QString kMountPointKey = QStringLiteral("mountPoint");
const QString kVolumeKey = QStringLiteral("volume");

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                // Three octal digits make one byte: "My\040Disk" holds 040, which is 32, a blank,
                // and becomes "My Disk". Decoding as UTF-8 waits until the bytes are complete.
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QString::fromUtf8(out);
}

// A block device's file-system UUID survives device renumbering between
// boots; other sources (network shares, tmpfs) are named by their source.
QString volumeSourceName(const QByteArray &source)
{
    if (!source.startsWith("/dev/"))
        return QString::fromUtf8(source);
    const QString device = QFileInfo(unescapeMountField(source)).canonicalFilePath();
    const QDir byUuid(QStringLiteral("/dev/disk/by-uuid"));
    if (!device.isEmpty() && byUuid.exists()) {
        // Links to device nodes count as system entries for QDir, so asking for files alone would
        // leave them out.
        for (const QFileInfo &link : byUuid.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
            if (link.canonicalFilePath() == device)
                return QStringLiteral("UUID=") + link.fileName();
        }
    }
    // Without a matching UUID link the device path itself has to serve as the name.
    return QString::fromUtf8(source);
}

} // namespace

struct Bookmark::Resolver::MountEntry {
    qint64 id = -1;
    QString mountPoint;
    QByteArray fileSystemType;
    QByteArray source;
    // The folder of the file system that is mounted (not "/" for bind mounts).
    QByteArray root;
};

namespace {

using MountEntry = Bookmark::Resolver::MountEntry;

std::vector<MountEntry> readMountTable()
{
    std::vector<MountEntry> entries;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // id parent major:minor root mountpoint options [optional…] - type source superoptions
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields varies, so the lone dash shows where the type begins. In
        // "41 29 8:17 / /data rw - ext4 /dev/sdb1 rw" it is field 6, which puts the type at 7 and
        // the source at 8.
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || separator < 5 || separator + 2 >= fields.size())
            continue;
        MountEntry entry;
        entry.id = fields[0].toLongLong();
        entry.mountPoint = unescapeMountField(fields[4]);
        entry.fileSystemType = fields[separator + 1];
        // Source and root keep their escapes, so a blank inside them stays distinct from the
        // blanks that join the identity in mountFor.
        entry.source = fields[separator + 2];
        entry.root = fields[3];
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<qint64> kernelMountId(const QString &canonicalPath)
{
    struct statx info { };
    const QByteArray encoded = QFile::encodeName(canonicalPath);
    if (statx(AT_FDCWD, encoded.constData(), AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    // A kernel that does not know this field still lets the call succeed and just leaves the bit
    // clear, so the return value alone is not enough.
    if (!(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return qint64(info.stx_mnt_id);
}

bool isUnder(const QString &path, const QString &mountPoint)
{
    if (mountPoint == QLatin1String("/"))
        return true;
    // The added slash keeps /mnt/disk from claiming /mnt/disk2/a. The root is handled above, since
    // adding a slash to it would give "//".
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

QString displayName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // A path such as "/" has no last part, so messages show it whole.
    return name.isEmpty() ? path : name;
}

} // namespace

// Held through a shared pointer because a QMutex cannot be moved, while a Resolver can.
struct Bookmark::Resolver::VolumeNames {
    QMutex mutex;
    QHash<QByteArray, QString> bySource;
};

Bookmark::Resolver::Resolver() : m_mounts(readMountTable()), m_volumeNames(std::make_shared<VolumeNames>())
{ }
Bookmark::Resolver::~Resolver() = default;
Bookmark::Resolver::Resolver(Resolver &&) noexcept = default;
Bookmark::Resolver &Bookmark::Resolver::operator=(Resolver &&) noexcept = default;

std::optional<Bookmark::Mount> Bookmark::mountOf(const QString &path)
{
    return Resolver().mountOf(path);
}

Result<QString> Bookmark::resolve(const QByteArray &data)
{
    return Resolver().resolve(data);
}

// The result points into m_mounts and is valid as long as this resolver keeps its table.
const Bookmark::Resolver::MountEntry *Bookmark::Resolver::entryWithID(qint64 id) const
{
    const MountEntry *found = nullptr;
    for (const MountEntry &entry : m_mounts)
        if (entry.id == id)
            found = &entry;
    return found;
}

Bookmark::Mount Bookmark::Resolver::mountFor(const MountEntry &entry) const
{
    QString source;
    {
        const QMutexLocker lock(&m_volumeNames->mutex);
        source = m_volumeNames->bySource.value(entry.source);
    }
    if (source.isEmpty()) {
        // Looked up without the lock, since it reads the disk. Two threads may both do this for
        // one source; the later insert simply replaces the earlier.
        source = volumeSourceName(entry.source);
        const QMutexLocker lock(&m_volumeNames->mutex);
        m_volumeNames->bySource.insert(entry.source, source);
    }
    // Gives, for example, "ext4 UUID=12ab-34cd /". Saved bookmarks hold this text, so a change to
    // its form would make them stop matching.
    const QString volume = QString::fromUtf8(entry.fileSystemType) + QLatin1Char(' ') + source + QLatin1Char(' ')
        + QString::fromUtf8(entry.root);
    return Mount {entry.mountPoint, volume};
}

std::optional<Bookmark::Mount> Bookmark::Resolver::mountOf(const QString &path) const
{
    // Follows symbolic links, so the mount found is that of the target; a path that does not exist
    // comes back empty.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return std::nullopt;
    const MountEntry *found = nullptr;
    if (const auto id = kernelMountId(canonical)) {
        found = entryWithID(*id);
        if (!found) {
            // Mounted after this table was read.
            const Resolver fresh;
            // The Mount is returned by value, so nothing refers to the fresh table once it is
            // gone. This resolver keeps its older table.
            if (const MountEntry *entry = fresh.entryWithID(*id))
                return mountFor(*entry);
        }
    }
    if (!found) {
        // Older kernels: the deepest mount point above the path, the last
        // mounted one when several stack on the same point.
        for (const MountEntry &entry : m_mounts) {
            // For /home/a both "/" and "/home" match, and "/home" wins with 5 characters against
            // 1.
            if (isUnder(canonical, entry.mountPoint) && (!found || entry.mountPoint.size() >= found->mountPoint.size()))
                found = &entry;
        }
    }
    if (!found)
        return std::nullopt;
    return mountFor(*found);
}

Result<QByteArray> Bookmark::create(const QString &path)
{
    return Resolver().create(path);
}

Result<QByteArray> Bookmark::Resolver::create(const QString &path) const
{
    const QFileInfo info(path);
    const auto mount = info.exists() ? mountOf(info.absoluteFilePath()) : std::nullopt;
    if (!info.exists() || !mount)
        return Error::failure(QStringLiteral("“%1” could not be found.").arg(displayName(path)));
    // The path is tidied but its symbolic links are kept, while the mount is that of the file they
    // lead to.
    return Bookmark {QDir::cleanPath(info.absoluteFilePath()), *mount}.toData();
}

Result<QString> Bookmark::Resolver::resolve(const QByteArray &data) const
{
    const auto bookmark = fromData(data);
    if (!bookmark)
        return Error::failure(QStringLiteral("The saved location of this file is damaged."));
    const QString &path = bookmark->path;
    const QString unavailable = QStringLiteral("“%1” is on a disk or share that is not available (%2).")
                                    .arg(displayName(path), bookmark->mount.mountPoint);
    if (!QFileInfo::exists(path)) {
        // Tells a missing volume from a missing file. After an unmount the mount point is either
        // gone, which yields no mount, or an ordinary folder of the volume above it; both differ
        // from the saved mount.
        if (mountOf(bookmark->mount.mountPoint) != bookmark->mount)
            return Error::failure(unavailable);
        return Error::failure(QStringLiteral("“%1” could not be found in %2.")
                                  .arg(displayName(path), QDir::toNativeSeparators(QFileInfo(path).absolutePath())));
    }
    // Something exists at the path, but perhaps on another disk mounted at the same place, and
    // that must not pass for the saved file.
    if (mountOf(path) != bookmark->mount)
        return Error::failure(unavailable);
    return path;
}

QByteArray Bookmark::toData() const
{
    QJsonObject object;
    object.insert(kVersionKey, kVersion);
    object.insert(kPathKey, path);
    object.insert(kMountPointKey, mount.mountPoint);
    object.insert(kVolumeKey, mount.volumeIdentity);
    return Json::compact(object);
}

std::optional<Bookmark> Bookmark::fromData(const QByteArray &data)
{
    const auto document = Json::parse(data);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    const qint64 version = reader.integer(kVersionKey);
    Bookmark bookmark;
    bookmark.path = reader.string(kPathKey);
    bookmark.mount.mountPoint = reader.string(kMountPointKey);
    bookmark.mount.volumeIdentity = reader.string(kVolumeKey);
    // Checked once after all the reads, so a partly filled bookmark is not returned. A relative
    // path is refused because its meaning would depend on the working directory.
    if (!reader.ok() || version != kVersion || !QDir::isAbsolutePath(bookmark.path))
        return std::nullopt;
    return bookmark;
}

} // namespace velmo
