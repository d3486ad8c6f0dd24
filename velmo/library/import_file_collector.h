#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Turns what the user chose to import (files, folders, ZIP archives) into the
// one list of audio files to read.
class ImportFileCollector {
public:
    ImportFileCollector() = delete;

    struct Collected {
        // In path order; a file reached twice is listed twice.
        QStringList files;
        // Archives chosen or found in a chosen folder that could not be used.
        QStringList unusableArchives;
        // Why each of those archives was refused, to be shown to the user.
        QStringList refusals;
    };

    // Folders are listed, archives (chosen, or inside a chosen folder, as a
    // drop of them would) unpacked below `importFolder` and listed, single
    // files kept when they are audio files; sources that do not exist or are
    // not regular files (a pipe, a device) and archives that cannot be used
    // add no files.
    static Collected collect(const QStringList &sources, const QString &importFolder);
    static QStringList collectImportFiles(const QStringList &sources, const QString &importFolder)
    {
        return collect(sources, importFolder).files;
    }
};

} // namespace velmo
