/*
 * Finds a mounted audio CD as a folder of AIFF files and copies its tracks into the library.
 * firstMountedDisc tries each volume with fromFolder, which sorts the tracks and attaches a source
 * that knows their full paths. copyTracks then fills a hidden staging folder through that source
 * and renames it once every track has arrived. Track names and source paths share one index, so
 * their order must stay the same.
 */
#include "velmo/sources/audio_cd.h"

#include "platform/file_placement.h"
#include "platform/text_folding.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <filesystem>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace velmo {

namespace fs = std::filesystem;

namespace {

// A folder counts as a disc only if it holds this file, which keeps an ordinary drive with AIFF
// files on it from being taken for a CD.
const QString kTableOfContents = QStringLiteral(".TOC.plist");

fs::path toPath(const QString &path)
{
    return fs::path(path.toStdString());
}

QString systemMessage(const std::error_code &error)
{
    return QString::fromLocal8Bit(error.message());
}

// The tracks of a disc folder: its AIFF files.
class FolderDiscSource : public AudioCDSource {
public:
    explicit FolderDiscSource(QStringList files) : m_files(std::move(files)) { }

    Result<void> copyTrack(qsizetype index, const QString &destination) const override
    {
        // The index is the track's position in the disc's sorted list and must be in range, as
        // at() does not handle one that is not.
        const QString &file = m_files.at(index);
        std::error_code error;
        // The kernel copies the file whole; an existing destination fails.
        fs::copy_file(toPath(file), toPath(destination), fs::copy_options::none, error);
        if (error)
            return Error::failure(
                QStringLiteral("“%1” could not be copied: %2.").arg(QFileInfo(file).fileName(), systemMessage(error)));
        // A disc's files are read-only; the library's copy must take tag edits.
        fs::permissions(toPath(destination), fs::perms::owner_write, fs::perm_options::add, error);
        return {};
    }

private:
    QStringList m_files;
};

} // namespace

std::optional<AudioCD> AudioCD::fromFolder(const QString &volumePath)
{
    const QDir volume(volumePath);
    if (!QFileInfo::exists(volume.filePath(kTableOfContents)))
        return std::nullopt;
    // Hidden items are skipped; dangling links are listed, as the disc shows them.
    const QFileInfoList items
        = volume.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QFileInfoList tracks;
    for (const QFileInfo &item : items) {
        // Capitals do not matter, so "Intro.AIFF" counts, but the shorter ending "aif" does not.
        if (item.suffix().toLower() == QLatin1String("aiff"))
            tracks << item;
    }
    if (tracks.isEmpty())
        return std::nullopt;
    const Text::StandardCollator collator;
    // The order set here becomes the track numbering in copyTracks. The stable sort leaves names
    // the collator treats as equal in their listed order.
    std::stable_sort(tracks.begin(), tracks.end(), [&collator](const QFileInfo &a, const QFileInfo &b) {
        return collator.compare(a.fileName(), b.fileName()) < 0;
    });

    AudioCD disc;
    // Cleaning removes a trailing slash, without which the next line would find no name:
    // "/media/x/Disc/" becomes "/media/x/Disc", and the name is "Disc".
    disc.identity = QDir::cleanPath(QFileInfo(volumePath).absoluteFilePath());
    disc.name = QFileInfo(disc.identity).fileName();
    QStringList files;
    // Both lists grow in the same step, so index i means the same track in disc.tracks and in the
    // source.
    for (const QFileInfo &track : std::as_const(tracks)) {
        disc.tracks << track.fileName();
        files << volume.filePath(track.fileName());
    }
    disc.source = std::make_shared<FolderDiscSource>(std::move(files));
    return disc;
}

std::optional<AudioCD> AudioCD::firstMountedDisc(const QStringList &roots)
{
    // Earlier roots win. Within one root the listing is unsorted, so with two discs mounted the
    // directory's own order decides.
    for (const QString &root : roots) {
        const QFileInfoList volumes
            = QDir(root).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &volume : volumes) {
            if (std::optional<AudioCD> disc = fromFolder(volume.filePath()))
                return disc;
        }
    }
    return std::nullopt;
}

QStringList AudioCD::defaultVolumeRoots()
{
    QString user;
    // getpwuid returns null when the user has no account entry; the environment then supplies the
    // name.
    if (const passwd *entry = getpwuid(getuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    if (user.isEmpty())
        user = qEnvironmentVariable("USER");
    // Desktop Linux systems mount removable media in a folder per user below one of these two,
    // depending on the distribution.
    return {QStringLiteral("/media/") + user, QStringLiteral("/run/media/") + user};
}

QString AudioCD::folderSafeName(const QString &name)
{
    QString safe = name;
    for (QChar &character : safe) {
        // These characters are separators or reserved on common file systems. "Live 1/2: Encore"
        // becomes "Live 1-2- Encore", and so stays a single folder name.
        if (character == u'/' || character == u':' || character == u'\\')
            character = u'-';
    }
    return safe.isEmpty() ? QStringLiteral("Audio CD") : safe;
}

AudioCD::CopyResult AudioCD::copyTracks(const QString &root, const std::function<void(qint64)> &progress) const
{
    const QString audioCDs = QDir(root).filePath(MacLibrary::kImportFolderName + QStringLiteral("/Audio CDs"));
    const QString destination = QDir(audioCDs).filePath(folderSafeName(name) + QStringLiteral(" - ") + newUuidText());
    // Staging sits beside the destination, so the final rename stays within one folder and needs
    // no second copy. The leading dot hides it meanwhile, and the new identifiers keep repeated
    // imports of one disc apart.
    const QString staging = QDir(audioCDs).filePath(QStringLiteral(".copying-") + newUuidText());

    // Each failure below leaves through here, so a partly filled staging folder is removed. A
    // problem during that removal is dropped, and the caller gets the original error.
    const auto failed = [&staging](const QString &error) {
        std::error_code ignored;
        fs::remove_all(toPath(staging), ignored);
        return CopyResult {{}, error};
    };

    std::error_code error;
    fs::create_directories(toPath(staging), error);
    if (error)
        return failed(QStringLiteral("The folder “%1” could not be created: %2.").arg(audioCDs, systemMessage(error)));

    QStringList copied;
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        // Numbers are padded to two digits: index 0 with "Intro.aiff" gives "01 Intro.aiff". The
        // number also keeps equal track names from colliding. The name is inserted last, so a "%1"
        // inside it is left alone.
        const QString fileName = QStringLiteral("%1 %2").arg(i + 1, 2, 10, QLatin1Char('0')).arg(tracks[i]);
        if (Result<void> copy = source->copyTrack(i, QDir(staging).filePath(fileName)); !copy)
            return failed(copy.error().message);
        copied << fileName;
        // Reports how many tracks are done, from 1 up to the track count, and only after a copy
        // has succeeded.
        if (progress)
            progress(i + 1);
    }

    // The finished folder appears under its real name in one step, so no half-copied disc is seen
    // there.
    fs::rename(toPath(staging), toPath(destination), error);
    if (error)
        return failed(QStringLiteral("The folder “%1” could not be created: %2.")
                          .arg(QFileInfo(destination).fileName(), systemMessage(error)));

    // The paths are built from the destination only now, because the staging paths stopped
    // existing with the rename.
    CopyResult result;
    for (const QString &fileName : std::as_const(copied))
        result.urls << QDir(destination).filePath(fileName);
    return result;
}

} // namespace velmo
