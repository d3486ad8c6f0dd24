/*
 * Keeps a list of watched folders and a ledger from file path to library record, and brings a
 * library in line with what the folders hold. The constructor loads both from JSON; later changes
 * go through setters that store the value and then signal it, and are written back through
 * writeFile. A scan lists each folder on a worker thread, compares the paths with the ledger,
 * reads the new files, applies additions and removals to the library in one call, and then updates
 * the ledger. The scanning flag stays set across the scan's suspensions and keeps a second scan
 * from starting. The backup hold blocks edits, new scans and file writes.
 */
#include "velmo/sources/mac_watched_folders.h"

#include "platform/app_paths.h"
#include "platform/async.h"
#include "platform/bookmark.h"
#include "platform/next_emission.h"
#include "platform/text_folding.h"
#include "velmo/library/import_file_lister.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <algorithm>

namespace velmo {

namespace {

// These keys are the format on disk, shared by the encoders and decoders here. Changing one makes
// an existing file fail to decode, and it then loads as empty.
const QString kIDKey = QStringLiteral("id");
const QString kNameKey = QStringLiteral("name");
const QString kBookmarkKey = QStringLiteral("bookmark");
const QString kPathHintKey = QStringLiteral("pathHint");
const QString kLibraryIDKey = QStringLiteral("libraryID");

// The whole list, or nothing when any record lacks a field.
std::optional<QList<MacWatchedFolders::Folder>> decodeFolders(const QJsonDocument &document)
{
    if (!document.isArray())
        return std::nullopt;
    QList<MacWatchedFolders::Folder> folders;
    // toObject() gives an empty object for a value that is not one, so the lookups below are
    // harmless and the combined test rejects the record afterwards.
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue id = object.value(kIDKey);
        const QJsonValue name = object.value(kNameKey);
        const QJsonValue bookmark = object.value(kBookmarkKey);
        const QJsonValue pathHint = object.value(kPathHintKey);
        if (!value.isObject() || !id.isString() || !name.isString() || !bookmark.isString() || !pathHint.isString())
            return std::nullopt;
        const QUuid uuid(id.toString());
        // Decoding stops at the first character that is not Base64. The lenient form would skip it
        // and hand back a bookmark with altered bytes.
        const auto bytes
            = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // QUuid turns malformed text into the null id, so this test also catches an id that is a
        // string but no UUID.
        if (uuid.isNull() || !bytes)
            return std::nullopt;
        folders.append({uuid, name.toString(), *bytes, pathHint.toString()});
    }
    return folders;
}

// Fails as a whole when one entry has no string libraryID. An empty object is a valid ledger
// without entries, which is different from nullopt.
std::optional<MacWatchedFolders::Ledger> decodeLedger(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    MacWatchedFolders::Ledger ledger;
    ledger.reserve(object.size());
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        const QJsonValue libraryID = entry.value().toObject().value(kLibraryIDKey);
        if (!libraryID.isString())
            return std::nullopt;
        ledger.insert(entry.key(), {libraryID.toString()});
    }
    return ledger;
}

// Writes UTF-8 unescaped except for the quote, the backslash and control bytes below 0x20, which
// JSON forbids inside a string. The bytes of a multi-byte character are 0x80 or more, so none is
// mistaken for one of these.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += QByteArrayLiteral("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    out += '"';
}

// Roots in the form paths are compared in, each ending in "/".
QStringList comparableRoots(const QSet<QString> &roots)
{
    QStringList prepared;
    prepared.reserve(roots.size());
    for (const QString &root : roots) {
        QString nfc = Text::nfc(root);
        // The closing separator keeps siblings apart: "/Music/" is no prefix of "/Music2/a.mp3",
        // while "/Music" would be. The file system root already ends in one and stays "/".
        if (!nfc.endsWith(QLatin1Char('/')))
            nfc += QLatin1Char('/');
        prepared.append(std::move(nfc));
    }
    return prepared;
}

// Expects roots prepared by comparableRoots; the path is normalised here. For root "/Music/" of 7
// characters, the path "/Music" has 6 and is a prefix of it, so the folder itself counts as
// inside.
bool isInside(const QString &path, const QStringList &roots)
{
    if (roots.isEmpty())
        return false;
    const QString nfc = Text::nfc(path);
    for (const QString &root : roots) {
        // A path equal to its root lacks only the closing "/".
        if (nfc.startsWith(root) || (nfc.size() + 1 == root.size() && root.startsWith(nfc)))
            return true;
    }
    return false;
}

// The name of the folder that directly holds a file.
QString parentFolderName(const QString &path)
{
    // The inner path() drops the file name and the outer fileName() takes the last component left:
    // "/Music/Jazz/a.flac" gives "/Music/Jazz", then "Jazz". A file directly under "/" gives an
    // empty name.
    return QFileInfo(QFileInfo(path).path()).fileName();
}

} // namespace

// Counts of zero are left out, so 3 added and 1 unreadable read "3 added · 1 unreadable". The
// up-to-date text appears when the four counts are all zero.
QString MacWatchedFolders::ScanResult::summary() const
{
    QStringList parts;
    if (added > 0)
        parts.append(QStringLiteral("%1 added").arg(added));
    if (removed > 0)
        parts.append(QStringLiteral("%1 removed").arg(removed));
    if (unreadableFiles > 0)
        parts.append(QStringLiteral("%1 unreadable").arg(unreadableFiles));
    if (unavailableFolders > 0)
        parts.append(QStringLiteral("%1 unavailable — its music was kept").arg(unavailableFolders));
    if (parts.isEmpty())
        return QStringLiteral("Watched folders are up to date.");
    return parts.join(QStringLiteral(" · "));
}

// Members are initialised in the order the class declares them, not the order written here.
// m_directory must stay declared before the two files, whose paths are built from it.
MacWatchedFolders::MacWatchedFolders(QString directory, QObject *parent)
    : QObject(parent),
      m_directory(directory.isEmpty() ? defaultDirectory() : std::move(directory)),
      m_foldersFile(QDir(m_directory).filePath(QString::fromLatin1(kFoldersFileName))),
      m_ledgerFile(QDir(m_directory).filePath(QString::fromLatin1(kLedgerFileName))),
      m_lister(std::make_unique<SerialExecutor>(-1))
{
    // A damaged file loads as empty and is put aside by the next save.
    if (const auto document = m_foldersFile.read()) {
        if (auto folders = decodeFolders(*document))
            m_folders = std::move(*folders);
        else
            m_foldersFile.markDamaged();
    }
    if (const auto document = m_ledgerFile.read()) {
        if (auto ledger = decodeLedger(*document))
            m_ledger = std::move(*ledger);
        else
            m_ledgerFile.markDamaged();
    }
}

// Defined here because the header only forward-declares SerialExecutor, and destroying the
// unique_ptr that holds it needs the complete type.
MacWatchedFolders::~MacWatchedFolders() = default;

QString MacWatchedFolders::defaultDirectory()
{
    const QString directory = QDir(AppPaths::applicationSupportDirectory()).filePath(QStringLiteral("velmo"));
    QDir().mkpath(directory);
    return directory;
}

bool MacWatchedFolders::addFolder(const QString &path)
{
    if (refuseWhileRestoreHeld())
        return false;
    // Access is started on the path as given, before the bookmark is made, and stopped on that
    // same text below, but only if starting succeeded, so the calls stay paired.
    const bool accessing = Bookmark::startAccessing(path);
    // Cleaning also removes a trailing separator. Without that, fileName() below would be empty
    // for "/Music/Jazz/" instead of "Jazz".
    const QString standardized = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    bool added = false;
    const bool watched = std::any_of(m_folders.cbegin(), m_folders.cend(),
        [&](const Folder &folder) { return Text::canonicallyEqual(folder.pathHint, standardized); });
    if (!watched) {
        if (const Result<QByteArray> bookmark = Bookmark::create(standardized); bookmark) {
            const QString name = QFileInfo(standardized).fileName();
            // Edits a copy and hands it to setFolders, which compares it with the current list to
            // decide whether to signal. Changing m_folders in place would leave no difference to
            // find.
            QList<Folder> folders = m_folders;
            folders.append({QUuid::createUuid(), name, *bookmark, standardized});
            setFolders(std::move(folders));
            saveFolders();
            setStatus(QStringLiteral("Watching %1.").arg(name));
            added = true;
        }
    }
    if (accessing)
        Bookmark::stopAccessing(path);
    return added;
}

void MacWatchedFolders::removeFolder(const QUuid &id)
{
    if (refuseWhileRestoreHeld())
        return;
    const auto found
        = std::find_if(m_folders.cbegin(), m_folders.cend(), [&](const Folder &folder) { return folder.id == id; });
    if (found == m_folders.cend())
        return;
    // Copied now because the iterator points into the old list, which setFolders replaces before
    // the name is used in the status.
    const QString name = found->name;
    QList<Folder> folders = m_folders;
    folders.removeIf([&](const Folder &folder) { return folder.id == id; });
    setFolders(std::move(folders));
    saveFolders();
    setStatus(QStringLiteral("Stopped watching %1. Music remains in your library.").arg(name));
}

void MacWatchedFolders::saveFolders()
{
    QJsonArray array;
    for (const Folder &folder : std::as_const(m_folders)) {
        // Must match what decodeFolders accepts: four strings, the bookmark as Base64. The
        // upper-case id reads back as the same QUuid, since parsing ignores letter case.
        array.append(QJsonObject {
            {kIDKey, folder.id.toString(QUuid::WithoutBraces).toUpper()},
            {kNameKey, folder.name},
            {kBookmarkKey, QString::fromLatin1(folder.bookmark.toBase64())},
            {kPathHintKey, folder.pathHint},
        });
    }
    writeFile(m_foldersFile, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void MacWatchedFolders::saveLedger()
{
    // Most scans change nothing: the bytes made for the last save are written again.
    if (m_ledgerBytes.isEmpty())
        m_ledgerBytes = encodeLedger(m_ledger);
    writeFile(m_ledgerFile, m_ledgerBytes);
}

QByteArray MacWatchedFolders::encodeLedger(const Ledger &ledger)
{
    // Written by hand: a QJsonObject sorts on every insertion, which is
    // quadratic in the tens of thousands of entries a large share has.
    QStringList paths = ledger.keys();
    paths.sort();
    QByteArray bytes;
    bytes.reserve(paths.size() * 160);
    bytes += '{';
    for (const QString &path : std::as_const(paths)) {
        // A size above 1 means an entry already follows the opening brace, so the first entry gets
        // no comma and an empty ledger becomes "{}".
        if (bytes.size() > 1)
            bytes += ',';
        appendJsonString(bytes, path);
        bytes += ":{\"libraryID\":";
        appendJsonString(bytes, ledger.value(path).libraryID);
        bytes += '}';
    }
    bytes += '}';
    return bytes;
}

// Sets the status as a side effect, so call it only where a refusal should be shown to the user.
bool MacWatchedFolders::refuseWhileRestoreHeld()
{
    if (m_backupRestoreHold == BackupRestoreHold::none)
        return false;
    setStatus(backupRestoreHoldText(m_backupRestoreHold));
    return true;
}

void MacWatchedFolders::writeFile(LenientJsonFile &file, const QByteArray &bytes)
{
    // Also for a scan that started before the hold.
    if (m_backupRestoreHold != BackupRestoreHold::none)
        return;
    // The constructor creates only the default directory; one passed in by the caller may not
    // exist until the first write.
    QDir().mkpath(m_directory);
    file.write(bytes); // a failure leaves the state in memory as it is
}

// The file counts keep their last values until the next scan resets them. Clearing the scanning
// flag is what lets a waiting scanAfterCurrent go on.
void MacWatchedFolders::endScanProgress()
{
    setScanning(false);
    setScanPhase(std::nullopt);
    setScanningFolderName(std::nullopt);
}

void MacWatchedFolders::stopAccessing(const QStringList &paths)
{
    for (const QString &path : paths)
        Bookmark::stopAccessing(path);
}

MacWatchedFolders::Listing MacWatchedFolders::audioFiles(const QString &folder)
{
    // A listing that failed partway must not come back as a shorter list: the files it lacks would
    // look deleted and their records would be removed.
    std::optional<QStringList> files = ImportFileLister::listFiles(folder, ImportFileLister::Failures::giveNothing);
    if (!files)
        return ListingError::unavailable;
    return std::move(*files);
}

// The job captures the folder by value, so the worker thread has its own copy and does not read
// through the caller's reference.
QCoro::Task<MacWatchedFolders::Listing> MacWatchedFolders::listAudioFiles(const QString &folder)
{
    // Awaited as a named task: g++ 12 destroys a temporary inside a co_await
    // expression twice.
    QCoro::Task<Listing> listing = m_lister->run([folder] { return audioFiles(folder); });
    Listing files = co_await std::move(listing);
    co_return files;
}

// Entries outside the available roots are left alone, since nothing was learned about them.
// Example: with root "/M", entries "/M/a" and "/M/b" both for record X, and only "/M/a" listed,
// "/M/b" is missing, but the second pass takes X back out of the removed ids.
MacWatchedFolders::LedgerChanges MacWatchedFolders::ledgerChanges(
    const Ledger &ledger, const QSet<QString> &listedPaths, const QSet<QString> &availableRoots)
{
    const QStringList roots = comparableRoots(availableRoots);
    LedgerChanges changes;
    for (auto entry = ledger.cbegin(); entry != ledger.cend(); ++entry) {
        if (isInside(entry.key(), roots) && !listedPaths.contains(entry.key())) {
            changes.missingPaths.append(entry.key());
            changes.removedLibraryIDs.insert(entry.value().libraryID);
        }
    }
    // A record stays while another of its paths is listed. Most scans miss
    // nothing, so the listed entries are looked at only when one is missed.
    if (!changes.removedLibraryIDs.isEmpty()) {
        for (auto entry = ledger.cbegin(); entry != ledger.cend(); ++entry) {
            if (changes.removedLibraryIDs.contains(entry.value().libraryID) && listedPaths.contains(entry.key())
                && isInside(entry.key(), roots))
                changes.removedLibraryIDs.remove(entry.value().libraryID);
        }
    }
    for (const QString &path : listedPaths) {
        if (!ledger.contains(path))
            changes.newPaths.append(path);
    }
    // The new paths were gathered in the set's arbitrary order; sorting gives the scan a stable
    // order for reading and for its progress display.
    ImportFileLister::sortByPath(changes.newPaths);
    return changes;
}

// Prepares the roots on each call. Code that tests many paths, such as ledgerChanges, prepares
// them once and calls isInside directly.
bool MacWatchedFolders::isPath(const QString &path, const QSet<QString> &roots)
{
    return isInside(path, comparableRoots(roots));
}

QCoro::Task<MacWatchedFolders::ScanResult> MacWatchedFolders::scanIfDue(
    MacLibrary &library, QDateTime now, double minimumInterval)
{
    if (m_lastAutomaticScan) {
        const double elapsed = double(m_lastAutomaticScan->msecsTo(now)) / 1000.0;
        // With an interval of 300 seconds, 120 elapsed returns zeros and exactly 300 scans. The
        // early return leaves the recorded time unchanged, so repeated calls do not push the next
        // scan back.
        if (minimumInterval > elapsed)
            co_return ScanResult {};
    }
    // Recorded before the scan starts, so a call arriving while it is suspended is measured from
    // this one. A scan that is then refused still counts as the last automatic one.
    setLastAutomaticScan(now);
    QCoro::Task<ScanResult> scanning = scan(library);
    const ScanResult result = co_await std::move(scanning);
    co_return result;
}

QCoro::Task<MacWatchedFolders::ScanResult> MacWatchedFolders::scanAfterCurrent(MacLibrary &library)
{
    if (m_scanning) {
        if (m_followUpScanPending)
            co_return ScanResult {};
        m_followUpScanPending = true;
        // This object may be destroyed while the coroutine waits. The pointer is tested before
        // each use of a member after a suspension, and the loop tests the flag again because
        // another scan may have begun by then.
        const QPointer<MacWatchedFolders> self(this);
        // Goes on from the event loop, once the ending scan has finished.
        while (self && m_scanning) {
            NextEmission ended(this, &MacWatchedFolders::scanningChanged);
            co_await ended;
        }
        if (!self)
            co_return ScanResult {};
        // Cleared before the follow-up starts, so a request made while that one runs can queue a
        // further scan.
        m_followUpScanPending = false;
    }
    QCoro::Task<ScanResult> scanning = scan(library);
    const ScanResult result = co_await std::move(scanning);
    co_return result;
}

// The coroutine keeps a reference to the library over its suspensions, so the library must outlive
// the returned task's work, as must this object.
QCoro::Task<MacWatchedFolders::ScanResult> MacWatchedFolders::scan(MacLibrary &library)
{
    // The hold is tested last because it writes the status: a call made during a scan, or with
    // nothing watched, returns without replacing the text shown.
    if (m_scanning || m_folders.isEmpty() || refuseWhileRestoreHeld())
        co_return ScanResult {};
    setScanning(true);
    setStatus(QStringLiteral("Checking watched folders…"));
    setScanPhase(ScanPhase::listing);
    setScanCompletedFiles(0);
    setScanTotalFiles(0);

    ScanTimings timings;
    QElapsedTimer clock;
    clock.start();
    // Seconds since the last call.
    const auto lap = [&clock] {
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        clock.restart();
        return seconds;
    };
    // Folders can be added or removed while the scan is suspended. The loop walks this copy, so
    // its references stay valid and the edits take effect in a later scan.
    const QList<Folder> snapshot = m_folders;
    // A set, so a file reached through two overlapping watched folders counts once.
    QSet<QString> listedPaths;
    QSet<QString> availableRoots;
    QStringList accessedFolders;
    qint64 unavailable = 0;
    // One reading of the mount table for the whole scan.
    const Bookmark::Resolver resolver;

    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const Folder &folder = snapshot[i];
        setScanningFolderName(folder.name);
        setScanPhase(ScanPhase::listing);
        setStatus(QStringLiteral("Searching %1 (%2 of %3)…")
                      .arg(folder.name, QString::number(i + 1), QString::number(m_folders.size())));
        // Never through `pathHint`: an unmounted share leaves an empty mount
        // point there, which would read as a folder whose music has gone.
        const Result<QString> resolved = resolver.resolve(folder.bookmark);
        // The folder is counted but not added to availableRoots, which is what keeps its ledger
        // entries and records from being treated as gone.
        if (!resolved) {
            ++unavailable;
            continue;
        }
        const QString root = *resolved;
        // Access is kept until the end of the scan, because the new files are read after the
        // listing. Only roots where starting succeeded are noted for stopping.
        if (Bookmark::startAccessing(root))
            accessedFolders.append(root);
        QCoro::Task<Listing> listingTask = listAudioFiles(root);
        const Listing listing = co_await std::move(listingTask);
        const auto *files = std::get_if<QStringList>(&listing);
        if (!files) {
            ++unavailable;
            continue;
        }
        // Inserted even when the list is empty: a folder that could be read and holds no audio
        // files does make its ledger entries missing.
        availableRoots.insert(QDir::cleanPath(root));
        // The lister's paths are already standardized: each is the cleaned
        // root and names below it.
        listedPaths.reserve(listedPaths.size() + files->size());
        for (const QString &file : *files)
            listedPaths.insert(file);
    }

    timings.listing = lap();
    const LedgerChanges changes = ledgerChanges(m_ledger, listedPaths, availableRoots);
    // A ledger entry may name a record the user holds from elsewhere (the
    // watched copy was a duplicate of it): only a record whose own file lay
    // in a listed folder and has gone is removed; otherwise its entry alone goes.
    QSet<QString> removedIDs;
    if (!changes.removedLibraryIDs.isEmpty()) {
        const QStringList roots = comparableRoots(availableRoots);
        for (const MacTrack &track : library.tracks()) {
            if (!changes.removedLibraryIDs.contains(track.libraryID))
                continue;
            const auto bookmark = Bookmark::fromData(track.bookmark);
            // Uses the path stored in the bookmark without resolving it, as a vanished file could
            // not be resolved. A record whose bookmark cannot be decoded is kept.
            if (bookmark && isInside(bookmark->path, roots) && !listedPaths.contains(bookmark->path))
                removedIDs.insert(track.libraryID);
        }
    }
    setScanPhase(ScanPhase::importing);
    setScanTotalFiles(changes.newPaths.size());
    timings.comparing = lap();

    QList<MacTrack> readTracks;
    qint64 unreadable = 0;
    const qsizetype newCount = changes.newPaths.size();
    for (qsizetype i = 0; i < newCount; ++i) {
        const QString &file = changes.newPaths[i];
        setScanningFolderName(parentFolderName(file));
        setStatus(QStringLiteral("Reading music details (%1 of %2)…").arg(i + 1).arg(newCount));
        QCoro::Task<std::optional<MacTrack>> reading = MacLibrary::readTracks(file, true);
        std::optional<MacTrack> record = co_await std::move(reading);
        // A file that gives no record is counted and the scan goes on, so one bad file does not
        // stop the others from being imported.
        if (record)
            readTracks.append(std::move(*record));
        else
            ++unreadable;
        setScanCompletedFiles(i + 1);
    }

    timings.reading = lap();
    const MacLibrary::FolderScanResult applied = library.applyFolderScan(readTracks, removedIDs);
    timings.applying = lap();
    // A library that took nothing (protected, or its save failed) still holds
    // the records of vanished files: their entries stay for a later scan.
    if (applied.applied && (!changes.missingPaths.isEmpty() || !changes.newPaths.isEmpty())) {
        // Changed as a copy and set once, so listeners get one ledgerChanged for the scan instead
        // of one for each path.
        Ledger ledger = m_ledger;
        for (const QString &path : changes.missingPaths)
            ledger.remove(path);
        for (const QString &path : changes.newPaths) {
            // A new path without an owner gets no entry, so the next scan that lists it finds it
            // new again and tries once more.
            if (const auto owner = applied.pathOwners.constFind(path); owner != applied.pathOwners.cend())
                ledger.insert(path, {*owner});
        }
        setLedger(std::move(ledger));
    }
    saveLedger();
    timings.savingLedger = lap();
    m_lastScanTimings = timings;

    const ScanResult result {applied.added, applied.removed, unavailable, unreadable};
    setLastResult(result);
    setStatus(result.summary());
    stopAccessing(accessedFolders);
    // Last, so that the result, the status and the ledger are final before scanningChanged tells
    // listeners that the scan has ended.
    endScanProgress();
    co_return result;
}

// The new value is stored before the signal, here and in the setters below, so a slot that reads
// the getter sees the new state.
void MacWatchedFolders::setFolders(QList<Folder> folders)
{
    if (folders == m_folders)
        return;
    m_folders = std::move(folders);
    Q_EMIT foldersChanged();
}

// scanAfterCurrent waits on this signal, so the flag must be changed through this setter; a direct
// assignment would leave the waiting scan asleep.
void MacWatchedFolders::setScanning(bool scanning)
{
    if (scanning == m_scanning)
        return;
    m_scanning = scanning;
    Q_EMIT scanningChanged();
}

void MacWatchedFolders::setLastResult(std::optional<ScanResult> result)
{
    if (result == m_lastResult)
        return;
    m_lastResult = result;
    Q_EMIT lastResultChanged();
}

void MacWatchedFolders::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged();
}

// An empty phase means that no scan is running.
void MacWatchedFolders::setScanPhase(std::optional<ScanPhase> phase)
{
    if (phase == m_scanPhase)
        return;
    m_scanPhase = phase;
    Q_EMIT scanPhaseChanged();
}

void MacWatchedFolders::setScanningFolderName(std::optional<QString> name)
{
    if (name == m_scanningFolderName)
        return;
    m_scanningFolderName = std::move(name);
    Q_EMIT scanningFolderNameChanged();
}

void MacWatchedFolders::setScanCompletedFiles(qint64 count)
{
    if (count == m_scanCompletedFiles)
        return;
    m_scanCompletedFiles = count;
    Q_EMIT scanCompletedFilesChanged();
}

void MacWatchedFolders::setScanTotalFiles(qint64 count)
{
    if (count == m_scanTotalFiles)
        return;
    m_scanTotalFiles = count;
    Q_EMIT scanTotalFilesChanged();
}

void MacWatchedFolders::setLedger(Ledger ledger)
{
    if (ledger == m_ledger)
        return;
    m_ledger = std::move(ledger);
    // Cleared before the signal, so a save made from a slot encodes the new ledger and not the old
    // bytes.
    m_ledgerBytes.clear();
    Q_EMIT ledgerChanged();
}

// QDateTime's own comparison looks at the instant alone: 12:00 at +02:00 equals 10:00 UTC. The
// offset test makes those two count as a change. Two empty values are equal.
void MacWatchedFolders::setLastAutomaticScan(std::optional<QDateTime> time)
{
    // Time stamps compare exactly, offsets included.
    const bool same = time.has_value() == m_lastAutomaticScan.has_value()
        && (!time || (*time == *m_lastAutomaticScan && time->offsetFromUtc() == m_lastAutomaticScan->offsetFromUtc()));
    if (same)
        return;
    m_lastAutomaticScan = std::move(time);
    Q_EMIT lastAutomaticScanChanged();
}

} // namespace velmo
