#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace velmo {

// The one set of rules that turns a folder into the audio files to import:
// used for the folders an import is given, for unpacked archives and for
// watched folders.
class ImportFileLister {
public:
    ImportFileLister() = delete;

    // The accepted audio files below `folder`, recursively, in the order the
    // file system lists them. Hidden files and folders, the insides of
    // packages (folders named like application or document bundles), symbolic
    // links and anything that is not a regular file are left out. Only names
    // below `folder` are judged, so a folder inside a hidden one (the library's
    // own folder under ".local") lists normally.
    enum class Failures {
        // Folders that cannot be read are passed over.
        passOver,
        // A missing or unreadable `folder`, or any folder below it that
        // cannot be read, gives nothing: a watched folder seen only in part
        // would look as if its music had gone.
        giveNothing,
    };
    // With `archives`, the ZIP archives found on the way are added to it.
    static std::optional<QStringList> listFiles(
        const QString &folder, Failures failures, QStringList *archives = nullptr);
    static QStringList listFiles(const QString &folder) { return *listFiles(folder, Failures::passOver); }

    // Ascending by full path in the file manager's order: case-insensitive,
    // digit runs by value ("Disc 2/9 Song" before "Disc 2/10 Song"). Stable.
    static void sortByPath(QStringList &paths);

    // Whether a file's extension, lower-cased, is one that is imported.
    static bool isAcceptedAudioFile(QStringView name);
    // Whether a folder of this name is a bundle whose insides are not music.
    static bool isPackageName(QStringView name);
};

} // namespace velmo
