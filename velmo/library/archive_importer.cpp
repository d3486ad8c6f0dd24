#include "velmo/library/archive_importer.h"

#include "platform/file_placement.h"
#include "platform/zip_reader.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/import_file_lister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace velmo {

namespace {

// The declared uncompressed total, tested on the archive's directory alone,
// before anything is hashed or written; nothing when over the limits.
std::optional<quint64> declaredTotal(const ZipReader &zip, const ArchiveLimits &limits)
{
    const auto entries = zip.entries();
    if (!entries || entries->size() > limits.maxEntries)
        return std::nullopt;
    quint64 total = 0;
    for (const ZipReader::Entry &entry : *entries) {
        if (__builtin_add_overflow(total, entry.size, &total) || total > limits.maxTotalBytes)
            return std::nullopt;
    }
    return total;
}

// Free bytes on the disk that `path` is on (or would be: its nearest folder
// that exists); nothing when that cannot be learnt.
std::optional<quint64> freeBytesAt(QString path)
{
    for (;;) {
        struct statvfs disk { };
        if (statvfs(QFile::encodeName(path).constData(), &disk) == 0)
            return quint64(disk.f_bavail) * quint64(disk.f_frsize);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
}

// Every path is checked before anything is written; symbolic links are
// never created.
bool extractArchive(const QString &archivePath, const QString &destination, const ArchiveLimits &limits)
{
    const auto zip = ZipReader::open(archivePath);
    const auto entries = zip ? zip->entries() : std::nullopt;
    if (!entries)
        return false;
    std::vector<std::optional<ZipReader::Placement>> placements;
    placements.reserve(entries->size());
    for (const ZipReader::Entry &entry : *entries) {
        if (entry.kind == ZipReader::Kind::symbolicLink) {
            placements.emplace_back();
            continue;
        }
        auto placement = ZipReader::placement(entry);
        if (!placement)
            return false;
        placements.push_back(std::move(placement));
    }
    ZipReader::Extraction extraction(*zip, destination, limits.maxTotalBytes);
    if (!extraction.isValid())
        return false;
    for (qsizetype i = 0; i < entries->size(); ++i) {
        if (placements[size_t(i)] && !extraction.write(i, *placements[size_t(i)]))
            return false;
    }
    return true;
}

bool existsAt(const QString &path)
{
    struct stat info { };
    return lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The folders on the way to `path` that do not exist yet, deepest first.
QStringList missingFolders(const QString &path)
{
    QStringList missing;
    for (QString at = QDir::cleanPath(path); !at.isEmpty() && !existsAt(at);) {
        missing.append(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at)
            break;
        at = parent;
    }
    return missing;
}

// Removes the folders an import made for nothing, deepest first, as long as
// they are empty (another import may already use them).
void removeIfEmpty(const QStringList &folders)
{
    for (const QString &folder : folders) {
        if (rmdir(QFile::encodeName(folder).constData()) != 0)
            return;
    }
}

} // namespace

Result<QString> ArchiveImporter::importArchive(
    const QString &archivePath, const QString &importFolder, const ArchiveLimits &limits)
{
    const QString name = QFileInfo(archivePath).fileName();
    {
        const auto zip = ZipReader::open(archivePath);
        if (!zip)
            return Error::failure(QStringLiteral("%1 is not a ZIP archive that can be read.").arg(name));
        const std::optional<quint64> total = declaredTotal(*zip, limits);
        if (!total)
            return Error::failure(QStringLiteral("%1 holds more than can be imported.").arg(name));
        // Refused before a byte is written: filling the disk would make every
        // other save fail until the extraction gave up.
        const std::optional<quint64> free = freeBytesAt(importFolder);
        if (free && *total > *free)
            return Error::failure(QStringLiteral("%1 needs %2 bytes unpacked, more than the %3 bytes free on the disk.")
                                      .arg(name)
                                      .arg(*total)
                                      .arg(*free));
    }
    // An archive that cannot be hashed is never reused.
    const QString key = sha256HexOfFile(archivePath).value_or(newUuidText());
    const QString archives = QDir(importFolder).filePath(kArchivesFolderName);
    const QString staging = archives + QLatin1Char('/') + key;
    if (existsAt(staging))
        return staging;

    const QString temporary = archives + QLatin1Char('/') + kExtractingPrefix + newUuidText();
    const QStringList made = missingFolders(archives);
    // Only the first of two imports of one archive puts its folder in place.
    if (QDir().mkpath(temporary) && extractArchive(archivePath, temporary, limits)
        && !ImportFileLister::listFiles(temporary).isEmpty() && renameWithoutReplacing(temporary, staging))
        return staging;
    QDir(temporary).removeRecursively();
    removeIfEmpty(made);
    return Error::failure(QStringLiteral("%1 could not be unpacked, or holds no music to import.").arg(name));
}

} // namespace velmo
