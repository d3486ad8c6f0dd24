/*
 * Brings verified uploads into the Mac library, one at a time. Each upload takes a numbered turn,
 * is copied in the background into the received folder, read there, compared with the tracks held
 * and handed to the library's own import. Whether the content hash is then found in the library
 * decides success; the comparison made beforehand only chooses what the receipt says. Importer and
 * library may vanish or change at each wait, so they are held by guarded pointers and checked
 * again afterwards.
 */
#include "velmo/phonelink/mac_transfer_library_importer.h"

#include "platform/app_paths.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/bookmark.h"
#include "platform/next_emission.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/mac_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace velmo {

using namespace VelmoTransferContract;

namespace {

// The candidate is passed only by a caller that has already compared the file with the library.
MacTransferImportResult rejected(FailureCode code, QString message, std::optional<CandidateMatch> candidate = {})
{
    return {Outcome::rejected, candidate, LibraryAction::rejected, code, std::move(message)};
}

const MacTransferImportResult kExactDuplicate {Outcome::duplicate, CandidateMatch::exactContent,
    LibraryAction::keptExisting, std::nullopt, QStringLiteral("These exact audio bytes are already in this library.")};

// Best effort: a file that is absent or cannot be removed is passed over in silence.
void removeFile(const QString &path)
{
    QFile::remove(path);
}

// Pushes the file's bytes to the disk, so that no other name ever points at
// bytes a crash could still lose.
void syncToDisk(const QString &path)
{
    // A descriptor opened for reading is enough for `fsync`. A file that cannot be opened is
    // skipped without an error.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Puts a copy of `file` at `destination`, whole or not at all. A file already
// there is kept only when it has the same size and bytes: one left short by a
// crash, or changed since, is replaced.
Result<void> stage(const QString &file, const QString &destination, const QString &sha256)
{
    const QFileInfo target(destination);
    if (!QDir().mkpath(target.absolutePath()))
        return Error::failure(QStringLiteral("The folder %1 could not be created.").arg(target.absolutePath()));
    // The cheap tests come first: a 3 MB remnant of a 5 MB file fails on its size and is never
    // hashed.
    if (target.exists() && target.size() == QFileInfo(file).size() && sha256HexOfFile(destination) == sha256)
        return {};
    syncToDisk(file);
    return AtomicFile::copy(file, destination);
}

} // namespace

// One place in the line of hand-overs, held from its start to its end.
class MacTransferLibraryImporter::Turn {
public:
    // Numbers follow the order of construction. If the next number is 4, three uploads get 4, 5
    // and 6, and 5 may go on once the destructor of 4 has raised the current turn to 5.
    explicit Turn(MacTransferLibraryImporter *importer) : m_importer(importer), m_number(importer->m_nextTurn++) { }
    ~Turn()
    {
        // The turn lives in a coroutine and can outlast the importer.
        if (!m_importer)
            return;
        // Raised before the signal, because a waiter may resume within it and ask `isCurrent` at
        // once.
        ++m_importer->m_currentTurn;
        Q_EMIT m_importer->handOverEnded();
    }
    // A copy would end the same turn twice and let two uploads run together.
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

    bool isCurrent() const { return m_importer && m_importer->m_currentTurn == m_number; }

private:
    QPointer<MacTransferLibraryImporter> m_importer;
    quint64 m_number;
};

QString MacTransferLibraryImporter::defaultReceivedDirectory()
{
    return QDir(AppPaths::applicationSupportDirectory()).filePath(kReceivedFolderName);
}

MacTransferLibraryImporter::MacTransferLibraryImporter(
    MacLibrary &library, std::optional<QString> receivedDirectory, QObject *parent)
    : QObject(parent), m_library(&library), m_receivedDirectory(receivedDirectory.value_or(defaultReceivedDirectory()))
{ }

bool MacTransferLibraryImporter::containsContent(const QString &sha256) const
{
    if (!m_library)
        return false;
    // A malformed hash matches nothing, whatever the tracks hold.
    if (!isValidContentHash(sha256))
        return false;
    // The content identities of each track, without building them.
    for (const MacTrack &track : m_library->tracks()) {
        // An alias counts as held too, so bytes the library knows only by an alias are not
        // imported again.
        if (track.descriptor.contentSHA256 == sha256 || track.contentSHA256Aliases.contains(sha256))
            return true;
    }
    return false;
}

QCoro::Task<MacTransferImportResult> MacTransferLibraryImporter::importVerifiedFile(QString filePath, QString sha256)
{
    // Taken before the first wait, so uploads are served in the order of the calls. It stays in
    // this coroutine until the result is returned, on whichever path that happens.
    const Turn turn(this);
    // An importer that goes away ends the wait of no one: nobody is left to hear.
    while (!turn.isCurrent()) {
        // The signal wakes all who wait; those whose number has not come go round the loop again.
        NextEmission handOverEnded(this, &MacTransferLibraryImporter::handOverEnded);
        co_await handOverEnded;
    }
    // Every task is awaited by name: g++ 12 destroys the temporaries of a
    // co_await expression twice.
    QCoro::Task<MacTransferImportResult> importing = importInTurn(std::move(filePath), std::move(sha256));
    const MacTransferImportResult result = co_await importing;
    co_return result;
}

QCoro::Task<MacTransferImportResult> MacTransferLibraryImporter::importInTurn(QString filePath, QString sha256)
{
    // After a wait this object may be gone, so its members may be used only once `self` has been
    // checked.
    const QPointer<MacTransferLibraryImporter> self(this);
    const QPointer<MacLibrary> library = m_library;
    const MacTransferImportResult busy = rejected(
        FailureCode::importFailed, QStringLiteral("The Mac library is already importing. Retry when it finishes."));
    // An earlier upload may have brought the same bytes in meanwhile.
    if (containsContent(sha256))
        co_return kExactDuplicate;
    // Waiting for the user's own import is left to the sender, who is told to retry.
    if (!library || library->isImporting())
        co_return busy;

    // Named by content, so a retry of the same bytes meets its earlier copy. "Song.FLAC" becomes
    // the hash followed by ".flac".
    const QString destination
        = QDir(m_receivedDirectory).filePath(sha256 + QLatin1Char('.') + QFileInfo(filePath).suffix().toLower());
    // The work runs off the main thread, so it gets copies of the strings and touches no member.
    QCoro::Task<Result<void>> staging
        = runInBackground([filePath, destination, sha256] { return stage(filePath, destination, sha256); });
    const Result<void> staged = co_await staging;
    if (!staged) {
        co_return rejected(FailureCode::stagingFailed,
            QStringLiteral("The received original file couldn't be saved locally: ") + staged.error().message);
    }

    // Reads the copy, since that is the file handed to the library; the upload stays the caller's.
    QCoro::Task<std::optional<MacTrack>> reading = MacLibrary::readTracks(destination, true);
    const std::optional<MacTrack> read = co_await reading;
    if (!self || !library) { // closing: nobody is left to hear
        removeFile(destination);
        co_return busy;
    }
    if (!read) {
        removeFile(destination);
        co_return rejected(FailureCode::importFailed, QStringLiteral("Velmo couldn't decode this audio file."));
    }

    // A forecast of what the library will do, not an order to it. It must be made before the
    // hand-over, because afterwards the tracks may already include the new file.
    enum class Decision { add, keep, replace };
    CandidateMatch candidate = CandidateMatch::newContent;
    Decision decision = Decision::add;
    // The first track with the same descriptor id settles it; without one the file stays new
    // content, to be added.
    for (const MacTrack &held : library->tracks()) {
        if (held.descriptor.id != read->descriptor.id)
            continue;
        if (held.descriptor.contentSHA256 == sha256) {
            candidate = CandidateMatch::exactContent;
            decision = Decision::keep;
        } else {
            candidate = CandidateMatch::alternateEncoding;
            const bool keepsExisting = read->descriptor.replacementPolicy == ReplacementPolicy::keepExisting;
            // Replacing needs both a held track of lower quality and a policy other than
            // `keepExisting`. Equal quality keeps what is there.
            decision = !keepsExisting && held.descriptor.isLowerQuality(read->descriptor) ? Decision::replace
                                                                                          : Decision::keep;
        }
        break;
    }

    // The user may have started an import while the file was read.
    if (library->isImporting()) {
        removeFile(destination);
        co_return busy;
    }
    library->importFiles({destination}, true);
    // A library that refused the file (its index is protected) never started.
    while (library && library->isImporting()) {
        NextEmission importingChanged(library.data(), &MacLibrary::isImportingChanged);
        co_await importingChanged;
    }
    // Unlike the exits above, this one leaves the copy: the hand-over has begun, and a track may
    // refer to it by now.
    if (!self || !library)
        co_return busy;

    // Holds for a kept track as well: the library must have recorded the new hash, as a track's
    // own or as an alias, or the upload is rejected.
    if (!containsContent(sha256)) {
        removeFile(destination);
        co_return rejected(FailureCode::importFailed,
            QStringLiteral("The Mac couldn't preserve the verified content identity."), candidate);
    }
    switch (decision) {
    case Decision::add:
        co_return MacTransferImportResult {Outcome::imported, candidate, LibraryAction::imported, std::nullopt,
            QStringLiteral("Added with its embedded metadata and artwork.")};
    case Decision::keep:
        // The library may have taken the copy despite the forecast; removing it then would leave a
        // track without its file.
        if (!anyTrackRefersTo(destination))
            removeFile(destination);
        co_return MacTransferImportResult {Outcome::duplicate, CandidateMatch::alternateEncoding,
            LibraryAction::keptExisting, std::nullopt,
            QStringLiteral("A different encoding is already kept at the same or better quality.")};
    case Decision::replace:
        break;
    }
    co_return MacTransferImportResult {Outcome::imported, CandidateMatch::alternateEncoding,
        LibraryAction::replacedExisting, std::nullopt,
        QStringLiteral("Upgraded the existing track with this higher-quality encoding.")};
}

bool MacTransferLibraryImporter::anyTrackRefersTo(const QString &path) const
{
    // Canonical paths make links and their targets compare equal. The path of a missing file is
    // empty, and without the test below it would match any track whose file is missing too.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    if (wanted.isEmpty() || !m_library)
        return false;
    const Bookmark::Resolver resolver;
    for (const MacTrack &track : m_library->tracks()) {
        const Result<QString> resolved = resolver.resolve(track.bookmark);
        // A bookmark that does not resolve is passed over, not treated as a match.
        if (resolved && QFileInfo(*resolved).canonicalFilePath() == wanted)
            return true;
    }
    return false;
}

LibraryOverlayReceipt MacTransferLibraryImporter::applyLibraryOverlay(const LibraryOverlay &overlay)
{
    LibraryOverlayReceipt receipt;
    receipt.protocolVersion = kProtocolVersion;
    // Set before the checks, so a refusal also tells the sender which file it concerns.
    receipt.contentSHA256 = overlay.contentSHA256;
    if (!overlay.isValid()) {
        receipt.message = QStringLiteral("The library metadata or artwork sidecar is invalid.");
        receipt.failureCode = FailureCode::libraryOverlayFailed;
        return receipt;
    }
    // A library that is gone is reported in the same way as one that could not apply the overlay.
    receipt.applied = m_library && m_library->applyLibraryOverlay(overlay);
    if (receipt.applied) {
        receipt.message = QStringLiteral("Applied the shared Velmo metadata and artwork.");
    } else {
        receipt.message = QStringLiteral("The verified audio item was not available for this library overlay.");
        receipt.failureCode = FailureCode::libraryOverlayFailed;
    }
    return receipt;
}

} // namespace velmo
