#include "velmo/library/import_file_collector.h"

#include "platform/bookmark.h"
#include "velmo/library/archive_importer.h"
#include "velmo/library/cloud_files.h"
#include "velmo/library/import_file_lister.h"

#include <QDebug>
#include <QFileInfo>

namespace velmo {

QStringList ImportFileCollector::collectImportFiles(
    const QStringList &sources, const QString &importFolder, QStringList *refusals)
{
    QStringList files;
    for (const QString &source : sources) {
        const bool accessing = Bookmark::startAccessing(source);
        const QFileInfo info(source);
        // Only regular files are read: a pipe or a device may block a read forever.
        if (info.isDir()) {
            files += ImportFileLister::listFiles(source);
        } else if (info.isFile() && info.suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
            if (CloudFiles::waitForCloudDownload(source, CloudFiles::kDownloadTimeoutSeconds)) {
                if (const Result<QString> staging = ArchiveImporter::importArchive(source, importFolder))
                    files += ImportFileLister::listFiles(*staging);
                else if (refusals)
                    refusals->append(staging.error().message);
                else
                    qWarning().noquote() << staging.error().message;
            }
        } else if (info.isFile() && ImportFileLister::isAcceptedAudioFile(info.fileName())) {
            files.append(source);
        }
        if (accessing)
            Bookmark::stopAccessing(source);
    }
    ImportFileLister::sortByPath(files);
    return files;
}

} // namespace velmo
