#include "velmo/library/import_file_lister.h"

#include "platform/text_folding.h"
#include "velmo/library/transfer_contract.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmo {

namespace {

// The text after the last full stop, lower-cased; empty without one.
QString lowerExtension(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return name.mid(dot + 1).toString().toLower();
}

enum class EntryKind { regularFile, folder, symbolicLink, other, unknown };

EntryKind kindOf(const dirent &entry, const QByteArray &path)
{
    switch (entry.d_type) {
    case DT_REG:
        return EntryKind::regularFile;
    case DT_DIR:
        return EntryKind::folder;
    case DT_LNK:
        return EntryKind::symbolicLink;
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::other;
    }
    // Some file systems do not say; ask once more without following links.
    struct stat info { };
    if (lstat(path.constData(), &info) != 0)
        return EntryKind::unknown;
    if (S_ISREG(info.st_mode))
        return EntryKind::regularFile;
    if (S_ISDIR(info.st_mode))
        return EntryKind::folder;
    if (S_ISLNK(info.st_mode))
        return EntryKind::symbolicLink;
    return EntryKind::other;
}

// Whether a file name read from the disk ends in an accepted extension. The
// extensions are ASCII, so bytes are compared as they are, lower-cased, with
// no text made for the thousands of names of a large folder.
bool hasAcceptedExtension(const char *name)
{
    static const std::vector<QByteArray> extensions = [] {
        std::vector<QByteArray> list;
        for (const QString &extension : VelmoTransferContract::acceptedExtensions())
            list.push_back(extension.toLatin1());
        return list;
    }();
    const char *dot = std::strrchr(name, '.');
    if (!dot)
        return false;
    const char *extension = dot + 1;
    const size_t length = std::strlen(extension);
    return std::any_of(extensions.cbegin(), extensions.cend(), [&](const QByteArray &accepted) {
        return size_t(accepted.size()) == length && qstrnicmp(accepted.constData(), extension, length) == 0;
    });
}

bool isZipName(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    return dot && qstricmp(dot, ".zip") == 0;
}

} // namespace

bool ImportFileLister::isAcceptedAudioFile(QStringView name)
{
    return VelmoTransferContract::acceptedExtensions().contains(lowerExtension(name));
}

bool ImportFileLister::isPackageName(QStringView name)
{
    // The bundle types a music folder copied from a Mac may hold.
    static const QSet<QString> packages {QStringLiteral("app"), QStringLiteral("appex"), QStringLiteral("bundle"),
        QStringLiteral("framework"), QStringLiteral("plugin"), QStringLiteral("kext"), QStringLiteral("pkg"),
        QStringLiteral("mpkg"), QStringLiteral("xpc"), QStringLiteral("prefpane"), QStringLiteral("qlgenerator"),
        QStringLiteral("saver"), QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary"),
        QStringLiteral("tvlibrary"), QStringLiteral("imovielibrary"), QStringLiteral("fcpbundle"),
        QStringLiteral("band"), QStringLiteral("logicx"), QStringLiteral("rtfd"), QStringLiteral("pages"),
        QStringLiteral("numbers"), QStringLiteral("key"), QStringLiteral("xcodeproj"), QStringLiteral("xcworkspace"),
        QStringLiteral("playground")};
    return packages.contains(lowerExtension(name));
}

std::optional<QStringList> ImportFileLister::listFiles(const QString &folder, Failures failures, QStringList *archives)
{
    const bool strict = failures == Failures::giveNothing;
    QStringList files;
    const QByteArray root = QFile::encodeName(QDir::cleanPath(folder));
    struct stat rootInfo { };
    if (strict && (stat(root.constData(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)))
        return std::nullopt;
    std::vector<QByteArray> pending {root};
    bool atRoot = true;
    while (!pending.empty()) {
        const QByteArray path = std::move(pending.back());
        pending.pop_back();
        // The chosen folder may be reached through a link; folders below it
        // never are, so that no link leads out of it or round in a loop.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (atRoot ? 0 : O_NOFOLLOW);
        atRoot = false;
        const int fd = open(path.constData(), flags);
        if (fd < 0) {
            if (strict)
                return std::nullopt;
            continue;
        }
        DIR *dir = fdopendir(fd);
        if (!dir) {
            close(fd);
            if (strict)
                return std::nullopt;
            continue;
        }
        std::vector<QByteArray> subfolders;
        // One buffer for the entries' paths: most entries are files, and only
        // those kept become text.
        QByteArray entryPath = path;
        if (!entryPath.endsWith('/'))
            entryPath += '/';
        const qsizetype nameStart = entryPath.size();
        while (true) {
            errno = 0;
            const dirent *entry = readdir(dir);
            if (!entry) {
                const bool failed = errno != 0;
                if (failed && strict) {
                    closedir(dir);
                    return std::nullopt;
                }
                break;
            }
            if (entry->d_name[0] == '.') // hidden, and "." and ".."
                continue;
            entryPath.truncate(nameStart);
            entryPath += entry->d_name;
            switch (kindOf(*entry, entryPath)) {
            case EntryKind::folder:
                if (!isPackageName(QFile::decodeName(entry->d_name)))
                    subfolders.push_back(entryPath);
                break;
            case EntryKind::regularFile:
            case EntryKind::unknown: // a file whose kind cannot be read is listed
                if (hasAcceptedExtension(entry->d_name))
                    files.append(QFile::decodeName(entryPath));
                else if (archives && isZipName(entry->d_name))
                    archives->append(QFile::decodeName(entryPath));
                break;
            case EntryKind::symbolicLink:
            case EntryKind::other:
                break;
            }
        }
        closedir(dir);
        // Depth first, each folder's subfolders in listing order.
        pending.insert(
            pending.end(), std::make_move_iterator(subfolders.rbegin()), std::make_move_iterator(subfolders.rend()));
    }
    return files;
}

void ImportFileLister::sortByPath(QStringList &paths)
{
    const Text::StandardCollator collator;
    std::string keys;
    std::vector<size_t> offsets;
    offsets.reserve(size_t(paths.size()));
    for (const QString &path : std::as_const(paths)) {
        offsets.push_back(keys.size());
        collator.appendSortKey(path, keys);
    }
    std::vector<qsizetype> order(size_t(paths.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return std::strcmp(keys.data() + offsets[size_t(a)], keys.data() + offsets[size_t(b)]) < 0;
    });
    QStringList sorted;
    sorted.reserve(paths.size());
    for (qsizetype index : order)
        sorted.append(paths[index]);
    paths = std::move(sorted);
}

} // namespace velmo
