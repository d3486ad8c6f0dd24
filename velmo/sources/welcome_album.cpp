/*
 * Finds the welcome tracks and their cover among the resources and copies them into an album
 * folder under a library directory. Free functions list and seed the tracks; the class's methods
 * of the same names forward to them. Seeding filters and sorts the tracks, makes the folder, then
 * places each file through one copy routine. It stops at the first failure and leaves the files
 * already placed, which a later call passes over, so repeating the call completes the album.
 */
#include "velmo/sources/welcome_album.h"

#include "platform/app_paths.h"
#include "platform/file_placement.h"
#include "platform/text_folding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace velmo {

namespace {

constexpr qint64 kCopyChunkBytes = 1024 * 1024;

// The m4a files at the top of `folder`; the extension as written.
QStringList m4aFiles(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.m4a")}, QDir::Files | QDir::CaseSensitive, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// True when anything, even a dangling link, is at `path`.
bool somethingAt(const QString &path)
{
    // exists() follows a link and is false when its target is gone, so the link itself has to be
    // asked for as well.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Copies `from` to `to`, which must not exist yet: the bytes go to a hidden
// file of a fixed name beside `to` (so the next attempt clears what an
// interrupted one left) and are renamed into place once whole and on disk.
bool copyIntoPlace(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    // For "folder.jpg" this is ".folder.jpg.partial" in the same folder, so the final step is a
    // rename within one directory and moves no bytes.
    const QString temporary = QStringLiteral("%1/.%2.partial").arg(target.absolutePath(), target.fileName());
    QFile source(from);
    QFile copy(temporary);
    // A new file, never written through whatever is left at that name.
    QFile::remove(temporary);
    bool whole = source.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    while (whole) {
        const QByteArray chunk = source.read(kCopyChunkBytes);
        // An empty read means either the end or an error, and only the end counts as whole. A file
        // of 2.5 MiB gives chunks of 1, 1 and 0.5 MiB, then the empty one that ends the loop.
        if (chunk.isEmpty()) {
            whole = source.atEnd() && source.error() == QFileDevice::NoError;
            break;
        }
        whole = copy.write(chunk) == chunk.size();
    }
    // The order matters: flush() hands QFile's own buffer to the system, and fsync() can only
    // bring to disk what the system already has.
    whole = whole && copy.flush() && ::fsync(copy.handle()) == 0;
    copy.close();
    // close() returns nothing, so a failure in it shows only in error(), which is read before the
    // rename.
    whole = whole && copy.error() == QFileDevice::NoError;
    if (whole && renameWithoutReplacing(temporary, to))
        return true;
    QFile::remove(temporary);
    return false;
}

} // namespace

QStringList bundledWelcomeTrackURLs(const QString &resourceFolder)
{
    // The top folder is listed first, which is what lets its file win over one of the same name in
    // "WelcomeAlbum".
    const QStringList found
        = m4aFiles(resourceFolder) + m4aFiles(QDir(resourceFolder).filePath(QStringLiteral("WelcomeAlbum")));
    QStringList tracks;
    QSet<QString> names;
    for (const QString &path : found) {
        const QString name = QFileInfo(path).fileName();
        if (names.contains(name))
            continue;
        names.insert(name);
        if (name.startsWith(QLatin1String("welcome-")))
            tracks << path;
    }
    return tracks;
}

std::optional<QString> seedWelcomeAlbum(
    const QStringList &trackURLs, const std::optional<QString> &coverURL, const QString &libraryDirectory)
{
    QStringList tracks;
    for (const QString &path : trackURLs) {
        if (QFileInfo(path).suffix().toLower() == QLatin1String("m4a"))
            tracks << path;
    }
    if (tracks.isEmpty())
        return std::nullopt;
    // Only file names are compared, not folders. Tracks of equal names keep their given order, so
    // the first of them is copied and the next finds its destination taken.
    std::stable_sort(tracks.begin(), tracks.end(), [](const QString &a, const QString &b) {
        return Text::localizedStandardLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });

    const QString folder = QDir(libraryDirectory).filePath(QStringLiteral("Bundled Music/") + WelcomeAlbum::title());
    // mkpath() also succeeds when the folder is already there, as on a repeated call.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    const QDir album(folder);
    for (const QString &track : std::as_const(tracks)) {
        const QString destination = album.filePath(QFileInfo(track).fileName());
        if (!somethingAt(destination) && !copyIntoPlace(track, destination))
            return std::nullopt;
    }
    // Having no cover is not a failure; a cover that is given but cannot be copied is.
    if (coverURL) {
        const QString destination = album.filePath(QStringLiteral("folder.jpg"));
        if (!somethingAt(destination) && !copyIntoPlace(*coverURL, destination))
            return std::nullopt;
    }
    return folder;
}

QString WelcomeAlbum::title()
{
    return QStringLiteral(VELMO_WELCOME_ALBUM_TITLE);
}

QString WelcomeAlbum::applicationResourceFolder()
{
    return AppPaths::resourceFolder();
}

WelcomeAlbum::WelcomeAlbum(QString resourceFolder) : m_resourceFolder(std::move(resourceFolder))
{ }

QStringList WelcomeAlbum::bundledWelcomeTrackURLs() const
{
    return velmo::bundledWelcomeTrackURLs(m_resourceFolder);
}

std::optional<QString> WelcomeAlbum::coverURL() const
{
    const QString cover = QDir(m_resourceFolder).filePath(title() + QStringLiteral(".jpg"));
    if (!QFileInfo(cover).isFile())
        return std::nullopt;
    return cover;
}

std::optional<QString> WelcomeAlbum::seedWelcomeAlbum(
    const QStringList &trackURLs, const std::optional<QString> &coverURL, const QString &libraryDirectory)
{
    // Without `velmo::` the name would find this method, which takes the same arguments, and the
    // call would recurse without end.
    return velmo::seedWelcomeAlbum(trackURLs, coverURL, libraryDirectory);
}

} // namespace velmo
