/*
 * Turns the files, folders and zip archives a user chose into one sorted list of audio files.
 * Archives are unpacked under the import folder and the resulting files listed, while those that
 * fail are reported beside the list without stopping the rest.
 */
#include "velmo/library/import_file_collector.h"

#include "platform/bookmark.h"
#include "velmo/library/archive_importer.h"
#include "velmo/library/cloud_files.h"
#include "velmo/library/import_file_lister.h"

#include <QDebug>
#include <QFileInfo>

namespace velmo {

ImportFileCollector::Collected ImportFileCollector::collect(const QStringList &sources, const QString &importFolder)
{
    Collected collected;
    const auto unpack = [&](const QString &archive) {
        // A timed-out download marks the archive unusable but adds no refusal text; a failed
        // import below adds both.
        if (!CloudFiles::waitForCloudDownload(archive, CloudFiles::kDownloadTimeoutSeconds)) {
            collected.unusableArchives.append(archive);
            return;
        }
        if (const Result<QString> staging = ArchiveImporter::importArchive(archive, importFolder)) {
            collected.files += ImportFileLister::listFiles(*staging);
        } else {
            collected.refusals.append(staging.error().message);
            collected.unusableArchives.append(archive);
        }
    };
    for (const QString &source : sources) {
        // Access stays open until the source has been listed and its archives unpacked, as both
        // read from it.
        const bool accessing = Bookmark::startAccessing(source);
        const QFileInfo info(source);
        // Only regular files are read: a pipe or a device may block a read forever.
        if (info.isDir()) {
            QStringList archives;
            // Unreadable parts of a folder are passed over, and the zip files met on the way are
            // gathered for unpacking.
            collected.files += *ImportFileLister::listFiles(source, ImportFileLister::Failures::passOver, &archives);
            ImportFileLister::sortByPath(archives);
            for (const QString &archive : std::as_const(archives))
                unpack(archive);
        } else if (info.isFile() && info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
            unpack(source);
        } else if (info.isFile() && ImportFileLister::isAcceptedAudioFile(info.fileName())) {
            // Anything else is dropped without being reported.
            collected.files.append(source);
        }
        if (accessing)
            Bookmark::stopAccessing(source);
    }
    ImportFileLister::sortByPath(collected.files);
    return collected;
}

} // namespace velmo
