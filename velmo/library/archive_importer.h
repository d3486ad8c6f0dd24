#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace velmo {

// What an archive may hold before it is unpacked at all.
struct ArchiveLimits {
    qint64 maxEntries = 10'000; // files, folders and links alike
    quint64 maxTotalBytes = 21'474'836'480; // uncompressed, summed over all entries (20 GiB)
};

// Unpacks a ZIP archive into a staging folder that the import then lists
// like any other folder. The staging folder is named after the archive's
// content hash, so the same archive (under any name) is unpacked once.
//
// An extraction happens in a hidden temporary folder that is removed on every
// failure and only moved into place once complete, so a staging folder that
// exists is whole. Entries that would land outside the staging folder fail the
// archive; symbolic-link entries are never created; every entry is written to
// a new file (never through a link or over an existing file), its CRC-32 is
// checked, and it fails the archive as soon as it writes more than it
// declared.
class ArchiveImporter {
public:
    static inline const QString kArchivesFolderName = QStringLiteral("Archives");
    static inline const QString kExtractingPrefix = QStringLiteral(".extracting-");

    ArchiveImporter() = delete;

    // The staging folder under `importFolder`/"Archives", or an error saying
    // why when the archive cannot be read, is over the limits, declares more
    // than the disk has free, fails to unpack or holds no audio file to
    // import; a refused archive leaves none of the folders made for it
    // behind. Blocks while it hashes and unpacks.
    static Result<QString> importArchive(
        const QString &archivePath, const QString &importFolder, const ArchiveLimits &limits = {});
};

} // namespace velmo
