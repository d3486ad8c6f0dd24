/*
 * Exports a library's state files and covers as a zip with a manifest of sizes and SHA-256
 * digests, and restores such a zip over a library folder. Export stages copies, hashes them,
 * test-loads the staged index and renames a finished archive over the destination. Restore depends
 * on its order: scan the entry list, extract, compare with the manifest, test-load the index, save
 * the current files, replace them, then delete fixed files the package lacks. isAllowedEntryName
 * decides in both directions which names may travel, and HomeFolders maps a name to its live
 * folder.
 */
#include "velmo/sources/mac_library_package_service.h"

#include "platform/atomic_file.h"
#include "platform/build_info.h"
#include "platform/file_placement.h"
#include "platform/json_coding.h"
#include "platform/zip_reader.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library_store.h"
#include "velmo/sources/mac_watched_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <zip.h>

namespace velmo {

using Manifest = MacLibraryPackageService::Manifest;
using PackageError = MacLibraryPackageService::PackageError;

namespace {

const QString kArtworkFolder = MacLibraryStore::kArtworkFolderName;
const QString kCoverSuffix = QStringLiteral(".cover");

// The default argument reads errno at the moment of the call, so call this directly after the
// failing function. A caller that cleans up first has to save errno and pass it in.
QString systemError(const QString &action, const QString &path, int error = errno)
{
    return QStringLiteral("Could not %1 %2: %3")
        .arg(action, QFileInfo(path).fileName(), QString::fromLocal8Bit(strerror(error)));
}

// lstat does not follow symbolic links, so a link counts as neither file nor folder here, whatever
// it points to. A path that cannot be examined also answers false.
bool isRegularFile(const QString &path)
{
    struct stat info { };
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// Because a link to a folder is not a folder, copyFolder cannot be led out of its tree or into a
// loop by one.
bool isFolder(const QString &path)
{
    struct stat info { };
    return lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A folder of the system's temporary folder named by `prefix` and a new UUID,
// removed with everything in it when this goes (a failure is ignored).
class WorkFolder {
public:
    // Only chooses the path; nothing exists on disk until make() succeeds.
    explicit WorkFolder(const QString &prefix) : m_path(QDir(QDir::tempPath()).filePath(prefix + newUuidText())) { }
    ~WorkFolder() { remove(); }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    Result<void> make()
    {
        if (!QDir().mkpath(m_path))
            return Error::failure(systemError(QStringLiteral("create the folder"), m_path));
        m_made = true;
        return {};
    }
    // Removing it before the files that matter are synced keeps its pages
    // from being written out only to be freed again.
    void remove()
    {
        // Clearing the flag in the same step makes a second call harmless: after an early remove()
        // the destructor finds nothing to do. A folder that was never made is not touched either.
        if (std::exchange(m_made, false))
            QDir(m_path).removeRecursively();
    }
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
    bool m_made = false;
};

// The folder a package name is read from and written to.
class HomeFolders {
public:
    explicit HomeFolders(const QString &libraryDirectory)
        : m_library(libraryDirectory), m_watched(MacWatchedFolders::defaultDirectory())
    { }

    QString pathOf(const QString &name) const
    {
        // These two files live in the watched folders' own directory, whichever library directory
        // was given. Other names, artwork included, resolve below the library.
        const bool watched = name == QLatin1String(MacWatchedFolders::kFoldersFileName)
            || name == QLatin1String(MacWatchedFolders::kLedgerFileName);
        return (watched ? m_watched : m_library) + QLatin1Char('/') + name;
    }

private:
    QString m_library;
    QString m_watched;
};

// Written for a work folder that is thrown away afterwards: no sync.
Result<void> writeWorkFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // Creates the artwork subfolder on the way when the name has a folder part.
    if (!QDir().mkpath(info.absolutePath()))
        return Error::failure(systemError(QStringLiteral("create the folder"), info.absolutePath()));
    QFile file(path);
    // NewOnly makes a name written twice an error instead of a silent overwrite. The flush brings
    // out errors of buffered data while they can still be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(info.fileName(), file.errorString()));
    return {};
}

// Copies a file to a new name, failing when something is there already. A
// hard link where the file system allows it: the files copied are only ever
// replaced whole, so the link keeps today's bytes.
Result<void> copyToNewFile(const QString &from, const QString &to)
{
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    // Only an occupied name ends the attempt here. Other link failures, such as two different file
    // systems, fall through to a real copy, which does not overwrite either.
    if (errno == EEXIST)
        return Error::failure(systemError(QStringLiteral("copy"), to));
    if (!QFile::copy(from, to))
        return Error::failure(QStringLiteral("Could not copy %1.").arg(QFileInfo(from).fileName()));
    return {};
}

// Copies the regular files and folders below `from` into a new folder `to`.
Result<void> copyFolder(const QString &from, const QString &to)
{
    // mkdir and not mkpath: an existing target has to fail, so that two trees are never merged.
    if (::mkdir(QFile::encodeName(to).constData(), 0755) != 0)
        return Error::failure(systemError(QStringLiteral("create the folder"), to));
    const QStringList names
        = QDir(from).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        // Starts out as success, so an entry that is neither a folder nor a regular file, such as
        // a symbolic link, is skipped without an error.
        Result<void> copied;
        if (isFolder(source))
            copied = copyFolder(source, target);
        else if (isRegularFile(source))
            copied = copyToNewFile(source, target);
        if (!copied)
            return copied;
    }
    return {};
}

// Whether a fresh store over `folder` loads an index from it.
bool loadsAsIndex(const QString &folder)
{
    MacLibraryStore store(folder);
    // Any outcome other than `loaded` counts as a failure, whatever its reason.
    return store.load().kind == MacLibraryStore::LoadOutcome::Kind::loaded;
}

QString isoText(Date date)
{
    // The cast drops fractions of a second, and the UTC time prints with a final "Z", a form that
    // parseIsoText accepts.
    return QDateTime::fromSecsSinceEpoch(qint64(date.sinceUnix()), Qt::UTC).toString(Qt::ISODate);
}

// An internet date-time: seconds, no fraction, a zone designator.
std::optional<Date> parseIsoText(const QString &text)
{
    // The pattern is stricter than Qt's ISO parser: "2025-03-01T10:00:00Z" and
    // "2025-03-01T10:00:00+02:00" pass, while a fraction or a missing zone does not.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // Catches text of the right shape that names no real date, such as month 13.
    if (!time.isValid())
        return std::nullopt;
    return Date::fromUnix(double(time.toSecsSinceEpoch()));
}

QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Creates a new archive at `path` from the files `names` of `staging`, data
// stored, after the folder entry of the artwork when there is artwork.
Result<void> writeArchive(const QString &path, const QString &staging, const QStringList &names, bool withArtworkFolder)
{
    const QString fileName = QFileInfo(path).fileName();
    int code = 0;
    // ZIP_EXCL refuses an existing file, so the archive is always a new one and never an addition
    // to an old one.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    if (!zip)
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(fileName, zipErrorText(code)));
    const auto failure = [&] {
        // The reason has to be copied out first, since zip_discard frees the handle that holds it.
        const QString reason = QString::fromLocal8Bit(zip_strerror(zip));
        zip_discard(zip);
        return Error::failure(QStringLiteral("Could not write %1: %2").arg(fileName, reason));
    };
    if (withArtworkFolder && zip_dir_add(zip, QFile::encodeName(kArtworkFolder).constData(), ZIP_FL_ENC_UTF_8) < 0)
        return failure();
    for (const QString &name : names) {
        // libzip only notes the path here and reads the data in zip_close, so the staging folder
        // must stay in place until then.
        zip_source_t *source
            = zip_source_file(zip, QFile::encodeName(staging + QLatin1Char('/') + name).constData(), 0, 0);
        if (!source)
            return failure();
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it
            // still belongs to this function.
            zip_source_free(source);
            return failure();
        }
        if (zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0)
            return failure();
    }
    // The real writing happens here, so a full disk shows up at this point. A failed close leaves
    // the handle open, which lets failure() read the reason and discard it.
    if (zip_close(zip) != 0)
        return failure();
    return {};
}

bool syncFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Makes the archive beside the destination and renames it over the
// destination once it is complete and on disk.
Result<void> writeArchiveInPlace(
    const QString &destination, const QString &staging, const QStringList &names, bool withArtworkFolder)
{
    const QFileInfo target(destination);
    // Placed in the destination's own folder because a rename replaces atomically only within one
    // file system. "Music.zip" becomes ".Music.zip.partial-" plus a UUID: hidden on Unix, and
    // distinct for two exports at once.
    const QString partial
        = target.absoluteDir().filePath(QStringLiteral(".%1.partial-%2").arg(target.fileName(), newUuidText()));
    if (Result<void> written = writeArchive(partial, staging, names, withArtworkFolder); !written) {
        ::unlink(QFile::encodeName(partial).constData());
        return written;
    }
    // Synced before the rename; otherwise a crash could leave the destination's name on a file
    // whose contents never reached the disk.
    if (!syncFile(partial)) {
        const int error = errno;
        ::unlink(QFile::encodeName(partial).constData());
        return Error::failure(systemError(QStringLiteral("write"), destination, error));
    }
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        // Saved because the unlink below may overwrite errno.
        const int error = errno;
        ::unlink(QFile::encodeName(partial).constData());
        return Error::failure(systemError(QStringLiteral("replace"), destination, error));
    }
    return {};
}

bool isArtworkName(const QString &name)
{
    return name.startsWith(MacLibraryPackageService::kArtworkFolderEntry);
}

} // namespace

QString PackageError::description() const
{
    switch (kind) {
    case Kind::invalidEntry:
        return QStringLiteral("The backup entry ") + entryName + QStringLiteral(" failed integrity validation.");
    case Kind::noLibrary:
        return QStringLiteral("There is no saved velmo library index to back up.");
    case Kind::backupTooLarge:
        return QStringLiteral("This library exceeds the backup limit of 128 MB or 50,000 files. The destination was "
                              "not changed. Keep your existing backup and source music files.");
    case Kind::invalidPackage:
        return QStringLiteral("This is not a valid velmo library backup.");
    case Kind::unsupportedSchema:
        return QStringLiteral("This backup was made by an unsupported velmo version.");
    case Kind::missingLibraryIndex:
        return QStringLiteral("The backup does not contain a library index.");
    }
    return {};
}

QByteArray Manifest::encoded() const
{
    QJsonArray list;
    for (const Entry &entry : entries)
        list.append(QJsonObject {{QStringLiteral("name"), entry.name}, {QStringLiteral("byteCount"), entry.byteCount},
            {QStringLiteral("sha256"), entry.sha256}});
    // QJsonObject keeps its keys sorted.
    const QJsonObject object {
        {QStringLiteral("schemaVersion"), schemaVersion},
        {QStringLiteral("createdAt"), isoText(createdAt)},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("appBuild"), appBuild},
        {QStringLiteral("includesAudio"), includesAudio},
        {QStringLiteral("entries"), list},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Reads all top-level fields and then asks ok() once for them together. One bad entry rejects the
// whole manifest. The schema version is returned unjudged, so that restorePackage can answer an
// unsupported one with its own message.
std::optional<Manifest> Manifest::decode(const QByteArray &bytes)
{
    const auto document = Json::parse(bytes);
    if (!document || !document->isObject())
        return std::nullopt;
    Json::ObjectReader reader(document->object());
    Manifest manifest;
    manifest.schemaVersion = reader.integer(QStringLiteral("schemaVersion"));
    const QString createdAt = reader.string(QStringLiteral("createdAt"));
    manifest.appVersion = reader.string(QStringLiteral("appVersion"));
    manifest.appBuild = reader.string(QStringLiteral("appBuild"));
    manifest.includesAudio = reader.boolean(QStringLiteral("includesAudio"));
    const QJsonArray list = reader.array(QStringLiteral("entries"));
    if (!reader.ok())
        return std::nullopt;
    const auto date = parseIsoText(createdAt);
    if (!date)
        return std::nullopt;
    manifest.createdAt = *date;
    for (const QJsonValue &value : list) {
        Json::ObjectReader entry = Json::ObjectReader::of(value);
        const QString name = entry.string(QStringLiteral("name"));
        const qint64 byteCount = entry.integer(QStringLiteral("byteCount"));
        const QString sha256 = entry.string(QStringLiteral("sha256"));
        if (!entry.ok())
            return std::nullopt;
        manifest.entries.append({name, byteCount, sha256});
    }
    return manifest;
}

// The set has no stable order; callers that need one copy the names into a list and sort it.
const QSet<QString> &MacLibraryPackageService::packageFileNames()
{
    static const QSet<QString> names {
        MacLibraryStore::kIndexFileName,
        MacLibraryStore::kBackupFileName,
        MacLibrary::kFavoritesFileName,
        MusicLibraryStore::kPlaylistsFileName,
        MusicLibraryStore::kDetailsFileName,
        MusicLibraryStore::kEnrichedAlbumsFileName,
        QString::fromLatin1(MacWatchedFolders::kFoldersFileName),
        QString::fromLatin1(MacWatchedFolders::kLedgerFileName),
    };
    return names;
}

// Accepts a fixed file name or exactly one artwork folder, one slash and one cover file. A path
// like "a/../b" splits into three pieces and fails, so an accepted artwork name cannot leave its
// folder.
bool MacLibraryPackageService::isAllowedEntryName(const QString &name)
{
    if (packageFileNames().contains(name))
        return true;
    const QStringList pieces = name.split(QLatin1Char('/'));
    if (pieces.size() != 2 || pieces[0] != kArtworkFolder || !pieces[1].endsWith(kCoverSuffix))
        return false;
    const QStringView digest = QStringView(pieces[1]).chopped(kCoverSuffix.size());
    // What precedes the suffix must have the length of a content hash and consist of lower-case
    // hex digits, which also rules out dots and an empty name.
    return digest.size() == kContentHashLength && !containsNonLowercaseHexDigit(digest);
}

Result<void> MacLibraryPackageService::validateLibraryIndex(const QString &directory)
{
    WorkFolder validation(QStringLiteral("velmo-backup-validation-"));
    if (Result<void> made = validation.make(); !made)
        return made;
    // Only the index and the artwork are copied. The last-known-good copy stays behind, so it
    // cannot stand in for a damaged index during the trial load.
    const QString index = QDir(directory).filePath(MacLibraryStore::kIndexFileName);
    if (Result<void> copied = copyToNewFile(index, validation.filePath(MacLibraryStore::kIndexFileName)); !copied)
        return copied;
    const QString artwork = QDir(directory).filePath(kArtworkFolder);
    // A library without an artwork folder is valid.
    if (isFolder(artwork)) {
        if (Result<void> copied = copyFolder(artwork, validation.filePath(kArtworkFolder)); !copied)
            return copied;
    }
    if (!loadsAsIndex(validation.path()))
        return PackageError::invalidEntry(MacLibraryStore::kIndexFileName).error();
    return {};
}

Result<Manifest> MacLibraryPackageService::exportPackage(const QString &libraryDirectory, const QString &destination)
{
    const QString libraryIndex = QDir(libraryDirectory).filePath(MacLibraryStore::kIndexFileName);
    if (!isRegularFile(libraryIndex))
        return PackageError {PackageError::Kind::noLibrary, {}}.error();
    WorkFolder staging(QStringLiteral("velmo-library-backup-"));
    if (Result<void> made = staging.make(); !made)
        return made.error();

    QStringList candidates(packageFileNames().cbegin(), packageFileNames().cend());
    const QStringList artwork = QDir(QDir(libraryDirectory).filePath(kArtworkFolder))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &file : artwork) {
        // Files in the artwork folder whose names do not fit the rule are left out without an
        // error.
        const QString name = kArtworkFolderEntry + file;
        if (isAllowedEntryName(name))
            candidates.append(name);
    }
    // Gives the manifest and the archive the same entry order on each export.
    std::sort(candidates.begin(), candidates.end());

    const HomeFolders homes(libraryDirectory);
    const PackageError tooLarge {PackageError::Kind::backupTooLarge, {}};
    qint64 total = 0;
    Manifest manifest;
    bool hasArtwork = false;
    QStringList archived;
    for (const QString &name : std::as_const(candidates)) {
        const QString path = homes.pathOf(name);
        // Fixed files are optional at this point; only the index was required above.
        if (!isRegularFile(path))
            continue;
        const qint64 size = QFileInfo(path).size();
        // The size is checked before the file is read into memory, and by subtraction, so the sum
        // cannot overflow. The 3 stands for this file, the manifest and the artwork folder entry,
        // which restorePackage counts too. With a limit of 50,000, the last file is accepted when
        // 49,997 are already listed.
        if (size > maximumPackageBytes - total || manifest.entries.size() + 3 > maximumPackageEntries)
            return tooLarge.error();
        Result<QByteArray> bytes = AtomicFile::read(path);
        if (!bytes)
            return bytes.error();
        // The file may have grown since its size was asked, so the bytes actually read are checked
        // again and are what the total counts.
        if (bytes->size() > maximumPackageBytes - total)
            return tooLarge.error();
        total += bytes->size();
        // Hash, size and staged file all come from the same bytes, so the manifest matches the
        // archive even when the live file changes meanwhile.
        const QString digest = sha256HexOfData(*bytes);
        if (Result<void> written = writeWorkFile(staging.filePath(name), *bytes); !written)
            return written.error();
        manifest.entries.append({name, bytes->size(), digest});
        archived.append(name);
        hasArtwork = hasArtwork || isArtworkName(name);
    }

    // Tests the staged copy and not the live library, since the staged files are what the archive
    // will hold.
    if (Result<void> valid = validateLibraryIndex(staging.path()); !valid)
        return valid.error();

    manifest.createdAt = Date::fromUnix(double(QDateTime::currentSecsSinceEpoch()));
    manifest.appVersion = BuildInfo::version();
    manifest.appBuild = BuildInfo::buildNumber();
    const QByteArray encoded = manifest.encoded();
    // The manifest counts towards the limit because a restore adds up all entries, this one
    // included.
    if (encoded.size() > maximumPackageBytes - total)
        return tooLarge.error();
    if (Result<void> written = writeWorkFile(staging.filePath(kManifestFileName), encoded); !written)
        return written.error();
    // The manifest is archived but does not list itself.
    archived.append(kManifestFileName);

    // The destination is touched for the first time here; the earlier failures leave an existing
    // backup as it was.
    if (Result<void> written = writeArchiveInPlace(destination, staging.path(), archived, hasArtwork); !written)
        return written.error();
    return manifest;
}

Result<Manifest> MacLibraryPackageService::restorePackage(const QString &package, const QString &libraryDirectory)
{
    const Error invalidPackage = PackageError {PackageError::Kind::invalidPackage, {}}.error();

    // Pre-scan of the central directory: nothing is extracted from an
    // archive that holds anything but a package's entries.
    const auto zip = ZipReader::open(package);
    const auto entries = zip ? zip->entries() : std::nullopt;
    if (!entries)
        return invalidPackage;
    quint64 total = 0;
    QSet<QByteArray> seen;
    for (const ZipReader::Entry &entry : *entries) {
        const QString name = QString::fromUtf8(entry.name);
        // The only folder entry accepted is the artwork folder, and entries that are neither file
        // nor folder are refused.
        const bool acceptable = entry.kind == ZipReader::Kind::folder
            ? name == kArtworkFolderEntry
            : entry.kind == ZipReader::Kind::file && (name == kManifestFileName || isAllowedEntryName(name));
        // Names are compared as raw bytes, and a repeated one is refused. The sizes are what the
        // archive declares, so their sum is checked for wrap-around before it is compared with the
        // limit.
        if (seen.contains(entry.name) || __builtin_add_overflow(total, entry.size, &total))
            return invalidPackage;
        seen.insert(entry.name);
        // The current entry is already in `seen`, so a package with exactly the maximum number of
        // entries still passes.
        if (seen.size() > maximumPackageEntries || total > quint64(maximumPackageBytes) || !acceptable)
            return invalidPackage;
    }

    WorkFolder staging(QStringLiteral("velmo-library-restore-"));
    if (Result<void> made = staging.make(); !made)
        return made.error();
    {
        // Gets the byte limit again, because the scan above saw only the declared sizes. The block
        // ends the extraction before the extracted files are read.
        ZipReader::Extraction extraction(*zip, staging.path(), quint64(maximumPackageBytes));
        for (qsizetype i = 0; i < entries->size(); ++i) {
            const auto placement = ZipReader::placement(entries->at(i));
            if (!placement || !extraction.write(i, *placement))
                return invalidPackage;
        }
    }

    const QString manifestPath = staging.filePath(kManifestFileName);
    // A missing manifest takes the same path as an unreadable one and ends as an invalid package.
    const Result<QByteArray> manifestBytes
        = isRegularFile(manifestPath) ? AtomicFile::read(manifestPath) : Result<QByteArray>(invalidPackage);
    const auto manifest = manifestBytes ? Manifest::decode(*manifestBytes) : std::nullopt;
    if (!manifest)
        return invalidPackage;
    if (manifest->schemaVersion != 1)
        return PackageError {PackageError::Kind::unsupportedSchema, {}}.error();
    if (manifest->includesAudio)
        return invalidPackage;
    // Checked before any file is compared, so that a package without an index gets its own message
    // and not a general integrity error.
    if (std::none_of(manifest->entries.cbegin(), manifest->entries.cend(),
            [](const Manifest::Entry &entry) { return entry.name == MacLibraryStore::kIndexFileName; }))
        return PackageError {PackageError::Kind::missingLibraryIndex, {}}.error();

    QMap<QString, QByteArray> verified;
    for (const Manifest::Entry &entry : manifest->entries) {
        const Error invalidEntry = PackageError::invalidEntry(entry.name).error();
        // The manifest is a second list of names, independent of the archive's, so each name has
        // to pass the same rule and may occur once.
        if (!isAllowedEntryName(entry.name) || verified.contains(entry.name))
            return invalidEntry;
        const QString path = staging.filePath(entry.name);
        const Result<QByteArray> bytes
            = isRegularFile(path) ? AtomicFile::read(path) : Result<QByteArray>(invalidEntry);
        // A listed file has to exist and match in both size and digest. An archived file that the
        // manifest does not list never enters `verified` and is therefore not restored.
        if (!bytes || bytes->size() != entry.byteCount || sha256HexOfData(*bytes) != entry.sha256)
            return invalidEntry;
        // The bytes that were hashed are kept and written later, so nothing is read a second time
        // between the check and the replacement.
        verified.insert(entry.name, *bytes);
    }

    // The packaged index must load by itself, without its last-known-good copy.
    const QString validation = staging.filePath(QStringLiteral("validation"));
    if (!QDir().mkpath(validation))
        return Error::failure(systemError(QStringLiteral("create the folder"), validation));
    for (auto it = verified.cbegin(); it != verified.cend(); ++it) {
        if (it.key() == MacLibraryStore::kBackupFileName)
            continue;
        if (Result<void> written = writeWorkFile(validation + QLatin1Char('/') + it.key(), it.value()); !written)
            return written.error();
    }
    if (!loadsAsIndex(validation))
        return PackageError::invalidEntry(MacLibraryStore::kIndexFileName).error();
    // Everything needed from here on is in `verified`.
    staging.remove();

    // The library folder may not exist yet when a backup is restored into a new place.
    if (!QDir().mkpath(libraryDirectory))
        return Error::failure(systemError(QStringLiteral("create the folder"), libraryDirectory));
    const HomeFolders homes(libraryDirectory);

    // The current files first, complete, before anything is replaced.
    // A new folder of its own, also for a second restore within the same second.
    const QString safeties = QDir(libraryDirectory).filePath(kPreRestoreFolderName);
    if (!QDir().mkpath(safeties))
        return Error::failure(systemError(QStringLiteral("create the folder"), safeties));
    const QString stamp = isoText(Date::fromUnix(double(QDateTime::currentSecsSinceEpoch())));
    QString safety = safeties + QLatin1Char('/') + stamp;
    // mkdir tests and claims the name in one step. Two restores within one second get
    // "2025-03-01T10:00:00Z" and "2025-03-01T10:00:00Z 2".
    for (int copy = 2; ::mkdir(QFile::encodeName(safety).constData(), 0755) != 0; ++copy) {
        // Only a taken name is worth another try; any other error would repeat without end.
        if (errno != EEXIST)
            return Error::failure(systemError(QStringLiteral("create the folder"), safety));
        safety = safeties + QLatin1Char('/') + stamp + QStringLiteral(" %1").arg(copy);
    }
    const QString currentArtwork = QDir(libraryDirectory).filePath(kArtworkFolder);
    if (isFolder(currentArtwork)) {
        if (Result<void> copied = copyFolder(currentArtwork, safety + QLatin1Char('/') + kArtworkFolder); !copied)
            return copied.error();
    }
    QStringList fixedNames(packageFileNames().cbegin(), packageFileNames().cend());
    std::sort(fixedNames.begin(), fixedNames.end());
    for (const QString &name : std::as_const(fixedNames)) {
        const QString current = homes.pathOf(name);
        if (!isRegularFile(current))
            continue;
        // The watched folders' files land here next to the library's own, although their live
        // folder is a different one. A failure ends the restore while the current files are still
        // in place.
        if (Result<void> copied = copyToNewFile(current, safety + QLatin1Char('/') + name); !copied)
            return copied.error();
    }

    // Artwork before the index that names it; the last-known-good copy
    // before the index itself.
    QStringList order = verified.keys();
    // The map's keys come out sorted, and the stable partition keeps that order within both
    // groups. The last-known-good copy therefore precedes the index only as long as its name sorts
    // first; mind this when renaming either file.
    std::stable_partition(order.begin(), order.end(), isArtworkName);
    QList<std::pair<QString, QByteArray>> writes;
    for (const QString &name : std::as_const(order))
        writes.append({homes.pathOf(name), verified.value(name)});
    if (Result<void> written = AtomicFile::writeAll(writes); !written)
        return written.error();
    // Runs only after the writes succeeded. A fixed file the package lacks would otherwise survive
    // and mix the old library's state into the restored one. Covers are not in this list, so
    // earlier ones stay.
    for (const QString &name : std::as_const(fixedNames)) {
        if (!verified.contains(name))
            QFile::remove(homes.pathOf(name));
    }
    return *manifest;
}

} // namespace velmo
