#pragma once

#include <QString>
#include <QStringList>

namespace velmo {

// Turns what the user chose to import (files, folders, ZIP archives) into the
// one list of audio files to read.
class ImportFileCollector {
public:
    ImportFileCollector() = delete;

    // Folders are listed, archives unpacked below `importFolder` and listed,
    // single files kept when they are audio files; sources that do not exist
    // or are not regular files (a pipe, a device) and archives that cannot be
    // used add nothing. The whole list is in path order; a file reached twice
    // is listed twice. Why each refused archive was refused goes to
    // `refusals`, when given, to be shown to the user.
    static QStringList collectImportFiles(
        const QStringList &sources, const QString &importFolder, QStringList *refusals = nullptr);
};

} // namespace velmo
