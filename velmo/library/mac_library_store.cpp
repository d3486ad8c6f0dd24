#include "velmo/library/mac_library_store.h"

#include "platform/app_paths.h"
#include "platform/atomic_file.h"
#include "platform/sha256.h"
#include "velmo/library/content_hash.h"
#include "velmo/library/library_index_coding.h"
#include "velmo/library/parallel_slices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace velmo {

namespace {

// Cover side files written at once by one save.
constexpr qsizetype kCoverWriters = 16;

const QString kDamagedMessage = QStringLiteral(
    "The library index is damaged. Velmo preserved it and will not overwrite it; source music is unaffected.");

bool isReadableSchema(qint64 version)
{
    return version == 2 || version == 3;
}

// Creates the folder and its parents; the error carries the system's reason.
Result<void> makeFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error)
        return Error::failure(QString::fromStdString(error.message()));
    if (!QFileInfo(path).isDir())
        return Error::failure(QString::fromStdString(std::make_error_code(std::errc::not_a_directory).message()));
    return {};
}

QString readFailure(const QString &path, int error)
{
    return QStringLiteral("Could not read %1: %2")
        .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(error)));
}

// A whole index file in memory of its own, with zeroed spare bytes after the
// text for the parser. Large buffers ask for huge pages: touching fresh memory
// one small page at a time can cost more than the parse itself.
class FileBuffer {
public:
    static Result<FileBuffer> read(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return Error::failure(readFailure(path, errno));
        FileBuffer buffer;
        const int error = buffer.fill(fd);
        ::close(fd);
        if (error != 0)
            return Error::failure(readFailure(path, error));
        return buffer;
    }

    FileBuffer(FileBuffer &&other) noexcept
        : m_mapping(std::exchange(other.m_mapping, nullptr)),
          m_mappingSize(std::exchange(other.m_mappingSize, 0)),
          m_data(other.m_data),
          m_size(other.m_size),
          m_status(other.m_status),
          m_stable(other.m_stable)
    { }
    FileBuffer &operator=(FileBuffer &&) = delete;
    ~FileBuffer()
    {
        if (m_mapping)
            ::munmap(m_mapping, m_mappingSize);
    }

    QByteArrayView bytes() const { return QByteArrayView(m_data, m_size); }
    QByteArray toByteArray() const { return bytes().toByteArray(); }
    // The file's status when nothing changed it while it was read.
    const struct stat *stableStatus() const { return m_stable ? &m_status : nullptr; }

private:
    FileBuffer() = default;

    int fill(int fd)
    {
        struct stat before { };
        if (::fstat(fd, &before) != 0)
            return errno;
        constexpr size_t kHugePage = 2u << 20;
        const size_t capacity = size_t(before.st_size) + size_t(LibraryIndexCoding::kParsePadding);
        m_mappingSize = capacity + kHugePage;
        void *mapping = ::mmap(nullptr, m_mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            return ENOMEM;
        m_mapping = mapping;
        const auto address = reinterpret_cast<uintptr_t>(mapping);
        m_data = reinterpret_cast<char *>((address + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
        if (capacity >= kHugePage) {
            ::madvise(m_data, capacity, MADV_HUGEPAGE);
            // Threads of its own: the shared pool is busy checking covers.
            QThreadPool pool;
            pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
            touchInParallel(m_data, capacity, &pool);
        }
        qsizetype done = 0;
        while (done < qsizetype(before.st_size)) {
            const ssize_t got = ::read(fd, m_data + done, size_t(before.st_size) - size_t(done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno;
            if (got == 0)
                break;
            done += got;
        }
        m_size = done;
        struct stat after { };
        m_stable = ::fstat(fd, &after) == 0 && after.st_size == done && after.st_ino == before.st_ino
            && after.st_ctim.tv_sec == before.st_ctim.tv_sec && after.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
        m_status = after;
        return 0;
    }

    void *m_mapping = nullptr;
    size_t m_mappingSize = 0;
    char *m_data = nullptr;
    qsizetype m_size = 0;
    struct stat m_status { };
    bool m_stable = false;
};

// An index decoded without its covers: the records as written, the artwork
// map (libraryID → digest), each record's entry in that map, and whether it is
// older than the current schema.
struct DecodedDocument {
    DecodedDocument(QList<MacTrack> records, std::vector<QString> artworkDigests, std::vector<const QString *> digests,
        bool needsRewrite)
        : records(std::move(records)),
          artworkDigests(std::move(artworkDigests)),
          digests(std::move(digests)),
          needsRewrite(needsRewrite)
    { }
    // Moved only: `digests` points into `artworkDigests`.
    DecodedDocument(DecodedDocument &&) = default;
    DecodedDocument &operator=(DecodedDocument &&) = default;
    DecodedDocument(const DecodedDocument &) = delete;
    DecodedDocument &operator=(const DecodedDocument &) = delete;

    QList<MacTrack> records;
    // The artwork map's digests and, parallel to `records`, the one it names
    // for each (null for none).
    std::vector<QString> artworkDigests;
    std::vector<const QString *> digests;
    bool needsRewrite = false;
};

// Two records with one libraryID. Their hashes are made side by side and
// sorted; only equal hashes compare texts.
bool hasRepeatedIdentifier(const QList<MacTrack> &records)
{
    std::vector<std::pair<size_t, qsizetype>> hashes(size_t(records.size()));
    forEachSlice(records.size(), 8192, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            hashes[size_t(i)] = {qHash(records.at(i).libraryID), i};
    });
    std::sort(hashes.begin(), hashes.end());
    for (size_t i = 0; i < hashes.size();) {
        size_t end = i + 1;
        while (end < hashes.size() && hashes[end].first == hashes[i].first)
            ++end;
        for (size_t a = i; a < end; ++a) {
            for (size_t b = a + 1; b < end; ++b) {
                if (records.at(hashes[a].second).libraryID == records.at(hashes[b].second).libraryID)
                    return true;
            }
        }
        i = end;
    }
    return false;
}

// The validity rules of an index, without reading any cover. `schemaVersion`
// receives the document's "schemaVersion" when it is an integer.
std::optional<DecodedDocument> decodeDocument(
    QByteArrayView bytes, bool padded, std::optional<qint64> *schemaVersion = nullptr)
{
    auto document = LibraryIndexCoding::parse(bytes, padded, {2, 3});
    if (schemaVersion)
        *schemaVersion = document ? document->schemaVersion : std::nullopt;
    if (!document)
        return std::nullopt;
    if (document->envelopeRecords) {
        if (!document->artworkNamesRecords)
            return std::nullopt;
        DecodedDocument decoded {std::move(*document->envelopeRecords), std::move(document->artworkDigests),
            std::move(document->recordDigests), *document->schemaVersion < MacLibraryStore::kSchemaVersion};
        // Digests are mostly one text shared by many entries, checked once.
        QSet<const QChar *> checked;
        for (const QString &digest : decoded.artworkDigests) {
            if (checked.contains(digest.constData()))
                continue;
            if (!isValidContentHash(digest))
                return std::nullopt;
            checked.insert(digest.constData());
        }
        // With unique identifiers, every artwork entry belongs to a record
        // exactly when as many records as entries found theirs.
        if (hasRepeatedIdentifier(decoded.records))
            return std::nullopt;
        return decoded;
    }
    // The oldest shape: a bare array of records, with no envelope.
    if (document->arrayRecords) {
        const size_t count = size_t(document->arrayRecords->size());
        return DecodedDocument {std::move(*document->arrayRecords), {}, std::vector<const QString *>(count), true};
    }
    return std::nullopt;
}

// The size of a cover side file, when its bytes match the digest that names
// it. They are read into a buffer each thread keeps: filling fresh memory
// with hundreds of MiB of covers was most of a large library's load, and the
// covers are read again only when used.
std::optional<qsizetype> checkedCoverSize(const QString &path, const QString &digest)
{
    constexpr qsizetype kKeptBufferLimit = 4 << 20;
    thread_local QByteArray buffer;
    const std::optional<qsizetype> size = readCheckedSideFile(path, digest, buffer);
    if (buffer.size() > kKeptBufferLimit)
        buffer = QByteArray();
    return size;
}

template<typename Digests> QSet<QString> digestsOf(const Digests &artwork)
{
    QSet<QString> digests;
    for (const QString &digest : artwork)
        digests.insert(digest);
    return digests;
}

// The digests that the cover side files in `folder` are named by, in no
// order. Read straight from the folder: listing ten thousand files through
// QDir cost more than reading the index.
QStringList coverDigestsIn(const QString &folder)
{
    QStringList digests;
    DIR *const directory = ::opendir(QFile::encodeName(folder).constData());
    if (!directory)
        return digests;
    const QByteArray suffix = '.' + MacLibraryStore::kCoverExtension.toLatin1();
    while (const dirent *entry = ::readdir(directory)) {
        const QByteArrayView name(entry->d_name);
        if (entry->d_type == DT_DIR || !name.endsWith(suffix))
            continue;
        const QString digest = QString::fromLatin1(name.chopped(suffix.size()));
        if (isValidContentHash(digest))
            digests.append(digest);
    }
    ::closedir(directory);
    return digests;
}

} // namespace

// Reads and checks every cover side file on the thread pool while the index
// is parsed: nearly all of them are named by the index, and reading them is
// most of a load's work. A cover read ahead is used only when named.
class MacLibraryStore::CoverPrefetch {
public:
    explicit CoverPrefetch(MacLibraryStore &store)
    {
        // The folder is listed on the pool too.
        m_reading = QtConcurrent::run([&store, stopped = m_stopped] {
            const QStringList digests = coverDigestsIn(store.artworkDirectoryPath());
            const QList<std::optional<ArtworkData>> covers
                = QtConcurrent::blockingMapped(digests, [&](const QString &digest) -> std::optional<ArtworkData> {
                      if (stopped->load())
                          return std::nullopt;
                      if (const std::optional<qsizetype> size = store.checkedCover(digest))
                          return ArtworkData::inFile(store.coverPath(digest), digest, *size);
                      return std::nullopt;
                  });
            QHash<QString, ArtworkData> ready;
            ready.reserve(covers.size());
            for (qsizetype i = 0; i < covers.size(); ++i) {
                if (covers.at(i))
                    ready.insert(digests.at(i), *covers.at(i));
            }
            return ready;
        });
    }
    CoverPrefetch(const CoverPrefetch &) = delete;
    CoverPrefetch &operator=(const CoverPrefetch &) = delete;
    ~CoverPrefetch()
    {
        m_stopped->store(true);
        m_reading.waitForFinished();
    }

    // The checked cover of `digest`, when it was looked at ahead.
    std::optional<ArtworkData> cover(const QString &digest)
    {
        if (!m_ready)
            m_ready = m_reading.result();
        const auto found = m_ready->constFind(digest);
        return found == m_ready->constEnd() ? std::nullopt : std::optional<ArtworkData>(found.value());
    }

private:
    std::shared_ptr<std::atomic_bool> m_stopped = std::make_shared<std::atomic_bool>(false);
    QFuture<QHash<QString, ArtworkData>> m_reading;
    std::optional<QHash<QString, ArtworkData>> m_ready;
};

std::optional<MacLibraryStore::SavedArtwork> MacLibraryStore::SavedCovers::find(const QString &libraryID)
{
    if (!unmapped.empty()) {
        digestOf.reserve(qsizetype(unmapped.size()));
        for (auto &[id, digest] : unmapped)
            digestOf.insert(std::move(id), std::move(digest));
        unmapped = {};
    }
    const auto digest = digestOf.constFind(libraryID);
    if (digest == digestOf.constEnd())
        return std::nullopt;
    const auto cover = coverOf.constFind(*digest);
    if (cover == coverOf.constEnd())
        return std::nullopt;
    return SavedArtwork {*cover, *digest};
}

QString MacLibraryStore::description(StoreError error)
{
    switch (error) {
    case StoreError::corruptPrimary:
        return QStringLiteral("The existing library index is unreadable and was preserved.");
    case StoreError::unsupportedSchema:
        return QStringLiteral("This library index was written by an unsupported Velmo version.");
    }
    return {};
}

MacLibraryStore::LoadOutcome MacLibraryStore::LoadOutcome::failed(QString message)
{
    LoadOutcome outcome;
    outcome.kind = Kind::failed;
    outcome.message = std::move(message);
    return outcome;
}

MacLibraryStore::LoadOutcome MacLibraryStore::LoadOutcome::loaded(
    QList<MacTrack> records, bool recoveredFromBackup, bool needsRewrite)
{
    LoadOutcome outcome;
    outcome.kind = Kind::loaded;
    outcome.records = std::move(records);
    outcome.recoveredFromBackup = recoveredFromBackup;
    outcome.needsRewrite = needsRewrite;
    return outcome;
}

MacLibraryStore::MacLibraryStore(QString directoryPath) : m_directoryPath(std::move(directoryPath))
{ }

QString MacLibraryStore::defaultDirectoryPath()
{
    return AppPaths::applicationSupportDirectory();
}

QString MacLibraryStore::indexPath() const
{
    return QDir(m_directoryPath).filePath(kIndexFileName);
}

QString MacLibraryStore::backupPath() const
{
    return QDir(m_directoryPath).filePath(kBackupFileName);
}

QString MacLibraryStore::artworkDirectoryPath() const
{
    return QDir(m_directoryPath).filePath(kArtworkFolderName);
}

QString MacLibraryStore::coverPath(const QString &digest) const
{
    return artworkDirectoryPath() + QLatin1Char('/') + digest + QLatin1Char('.') + kCoverExtension;
}

std::optional<MacLibraryStore::FileIdentity> MacLibraryStore::identityOf(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return identityFrom(status);
}

MacLibraryStore::FileIdentity MacLibraryStore::identityFrom(const struct stat &status)
{
    return FileIdentity {quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_size),
        qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
        qint64(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec};
}

std::optional<qint64> MacLibraryStore::peekSchemaVersion(const QByteArray &bytes)
{
    const auto document = LibraryIndexCoding::parse(bytes, {});
    return document ? document->schemaVersion : std::nullopt;
}

std::optional<MacLibraryStore::DecodedIndex> MacLibraryStore::decodeIndex(
    const QByteArray &bytes, bool restoringArtwork)
{
    return decode(bytes, bytes.capacity() - bytes.size() >= LibraryIndexCoding::kParsePadding, restoringArtwork,
        nullptr, nullptr);
}

std::optional<MacLibraryStore::DecodedIndex> MacLibraryStore::decode(QByteArrayView bytes, bool padded,
    bool restoringArtwork, std::optional<qint64> *schemaVersion, CoverPrefetch *prefetch)
{
    QMutexLocker locker(&m_lock);
    auto decoded = decodeDocument(bytes, padded, schemaVersion);
    if (!decoded)
        return std::nullopt;
    if (!restoringArtwork)
        return DecodedIndex {std::move(decoded->records), decoded->needsRewrite};

    // Each side file is checked once, however many tracks name it; the files
    // are independent, so they are checked side by side. Tracks of one album
    // follow each other and name the same cover.
    QHash<QString, std::optional<ArtworkData>> covers;
    QStringList unread;
    const QString *previousDigest = nullptr;
    const std::optional<ArtworkData> *previousCover = nullptr;
    for (qsizetype i = 0; i < decoded->records.size(); ++i) {
        const QString *digest = decoded->digests[size_t(i)];
        if (!digest)
            continue;
        if (!previousDigest || *digest != *previousDigest) {
            auto known = covers.find(*digest);
            if (known == covers.end()) {
                known = covers.insert(*digest, prefetch ? prefetch->cover(*digest) : std::nullopt);
                if (!*known)
                    unread.append(*digest);
            }
            previousDigest = digest;
            previousCover = &known.value();
        }
        decoded->records[i].artworkData = *previousCover;
    }
    if (!unread.isEmpty()) {
        const QList<std::optional<qsizetype>> sizes
            = QtConcurrent::blockingMapped(unread, [this](const QString &digest) { return checkedCover(digest); });
        for (qsizetype i = 0; i < unread.size(); ++i) {
            if (!sizes.at(i))
                return std::nullopt;
            covers.insert(unread.at(i), ArtworkData::inFile(coverPath(unread.at(i)), unread.at(i), *sizes.at(i)));
        }
        for (qsizetype i = 0; i < decoded->records.size(); ++i) {
            if (const QString *digest = decoded->digests[size_t(i)]; digest && !decoded->records[i].artworkData)
                decoded->records[i].artworkData = covers.value(*digest);
        }
    }

    SavedCovers saved;
    saved.coverOf.reserve(covers.size());
    for (auto it = covers.constBegin(); it != covers.constEnd(); ++it) {
        saved.coverOf.insert(it.key(), **it);
        m_handedOutCovers.insert(it.key(), (*it)->fileWatch());
    }
    saved.unmapped.reserve(decoded->records.size());
    for (qsizetype i = 0; i < decoded->records.size(); ++i) {
        if (const QString *digest = decoded->digests[size_t(i)])
            saved.unmapped.emplace_back(decoded->records.at(i).libraryID, *digest);
    }
    m_savedArtwork = std::move(saved);
    return DecodedIndex {std::move(decoded->records), decoded->needsRewrite};
}

MacLibraryStore::LoadOutcome MacLibraryStore::load()
{
    QMutexLocker locker(&m_lock);
    m_savedArtwork = {};
    m_knownIndex.reset();

    if (auto made = makeFolder(m_directoryPath); !made)
        return LoadOutcome::failed(QStringLiteral("Velmo couldn't open its library folder: ") + made.error().message);
    const QString primaryPath = indexPath();
    if (!QFileInfo::exists(primaryPath))
        return LoadOutcome::noIndex();
    {
        QMutexLocker stampsLocker(&m_stampsLock);
        m_coverStamps = CoverStamps::load(QDir(m_directoryPath).filePath(kCoverStampsFileName));
        m_stampsChanged = false;
    }
    CoverPrefetch prefetch(*this);
    const auto primary = FileBuffer::read(primaryPath);
    if (!primary)
        return LoadOutcome::failed(
            QStringLiteral("Velmo couldn't read its library index. The source files were not changed."));

    std::optional<qint64> version;
    auto decoded = decode(primary->bytes(), true, true, &version, &prefetch);
    // A newer (or unknown) schema is never second-guessed through the backup.
    if (version && !isReadableSchema(*version))
        return LoadOutcome::failed(
            QStringLiteral("This library index uses schema %1, which this version of Velmo will not overwrite.")
                .arg(*version));
    if (decoded) {
        if (const struct stat *status = primary->stableStatus()) {
            QSet<QString> digests;
            digests.reserve(m_savedArtwork.coverOf.size());
            for (auto it = m_savedArtwork.coverOf.constBegin(); it != m_savedArtwork.coverOf.constEnd(); ++it)
                digests.insert(it.key());
            m_knownIndex = KnownIndex {identityFrom(*status), std::move(digests)};
        }
        saveStampsIfChanged();
        return LoadOutcome::loaded(std::move(decoded->records), false, decoded->needsRewrite);
    }

    const QString backup = backupPath();
    if (!QFileInfo::exists(backup))
        return LoadOutcome::failed(kDamagedMessage);
    const auto backupBytes = FileBuffer::read(backup);
    if (!backupBytes)
        return LoadOutcome::failed(kDamagedMessage);
    auto recovered = decode(backupBytes->bytes(), true, true, nullptr, &prefetch);
    if (!recovered)
        return LoadOutcome::failed(kDamagedMessage);
    // The damaged primary is kept aside before the backup replaces it, so
    // whatever it still holds can be looked at later; the primary's name never
    // stands empty.
    const auto restored = [&]() -> Result<void> {
        if (auto aside = AtomicFile::copyAside(primaryPath, primary->toByteArray()); !aside)
            return aside.error();
        return AtomicFile::write(primaryPath, backupBytes->toByteArray());
    }();
    if (!restored) {
        m_savedArtwork = {};
        return LoadOutcome::failed(
            QStringLiteral("A valid library backup exists but couldn't be restored: ") + restored.error().message);
    }
    return LoadOutcome::loaded(std::move(recovered->records), true, recovered->needsRewrite);
}

Result<void> MacLibraryStore::save(const QList<MacTrack> &tracks)
{
    QMutexLocker locker(&m_lock);

    QSet<QString> identifiers;
    identifiers.reserve(tracks.size());
    for (const MacTrack &track : tracks) {
        if (identifiers.contains(track.libraryID))
            return Error::failure(description(StoreError::corruptPrimary));
        identifiers.insert(track.libraryID);
    }

    if (auto made = makeFolder(m_directoryPath); !made)
        return Error::failure(QStringLiteral("Could not create the library folder: ") + made.error().message);

    // The backup is replaced only by an index that could be read; an
    // unreadable or foreign index is never overwritten.
    std::optional<QSet<QString>> backupDigests;
    const QString primaryPath = indexPath();
    if (QFileInfo::exists(primaryPath)) {
        if (m_knownIndex && identityOf(primaryPath) == m_knownIndex->file) {
            // Written or decoded by this store and not replaced since.
            backupDigests = m_knownIndex->artworkDigests;
        } else {
            const auto primary = FileBuffer::read(primaryPath);
            if (!primary)
                return primary.error();
            std::optional<qint64> version;
            const auto decoded = decodeDocument(primary->bytes(), true, &version);
            if (version && !isReadableSchema(*version))
                return Error::failure(description(StoreError::unsupportedSchema));
            if (!decoded)
                return Error::failure(description(StoreError::corruptPrimary));
            backupDigests = digestsOf(decoded->artworkDigests);
        }
        if (auto copied = AtomicFile::copy(primaryPath, backupPath()); !copied)
            return copied.error();
    }

    if (auto made = makeFolder(artworkDirectoryPath()); !made)
        return Error::failure(QStringLiteral("Could not create the artwork folder: ") + made.error().message);

    QHash<QString, QString> artwork;
    artwork.reserve(tracks.size());
    QHash<QString, ArtworkData> savedCovers;
    // Covers met earlier in this save: by storage (cheap, and what tracks of
    // one album share), and by content, an index built only when first needed.
    QHash<const void *, QString> digestByStorage;
    QList<std::pair<QByteArray, QString>> distinctCovers;
    std::optional<QHash<QByteArray, QString>> digestByBytes;
    // Covers this save writes (unless an identical side file is there): all
    // at once, after the walk.
    QList<std::pair<QString, QByteArray>> newCovers;
    // The side files there now, listed once rather than asked for one by one.
    QSet<QString> presentCovers;
    const QStringList coverNames = QDir(artworkDirectoryPath()).entryList({QStringLiteral("*.cover")}, QDir::Files);
    presentCovers.reserve(coverNames.size());
    for (const QString &name : coverNames)
        presentCovers.insert(name.chopped(kCoverExtension.size() + 1));
    for (const MacTrack &track : tracks) {
        if (!track.artworkData)
            continue;
        const ArtworkData &data = *track.artworkData;
        // A side file found damaged since its load: the track has no cover.
        if (data.isUnreadable())
            continue;
        QString digest;
        const std::optional<SavedArtwork> known = m_savedArtwork.find(track.libraryID);
        if (known && presentCovers.contains(known->hash) && known->data == data)
            digest = known->hash;
        // Every track of this save is alive, so one storage means the same bytes.
        const void *storage = data.storageKey();
        if (digest.isEmpty())
            digest = digestByStorage.value(storage);
        // A cover whose digest is known and whose side file is here.
        if (digest.isEmpty()) {
            if (const std::optional<QString> name = data.knownSha256(); name && presentCovers.contains(*name))
                digest = *name;
        }
        if (digest.isEmpty()) {
            const std::optional<QByteArray> bytes = data.checkedBytes();
            if (!bytes)
                continue;
            if (!digestByBytes) {
                digestByBytes.emplace();
                for (const auto &[earlier, hash] : std::as_const(distinctCovers))
                    digestByBytes->insert(earlier, hash);
            }
            digest = digestByBytes->value(*bytes);
            if (digest.isEmpty()) {
                digest = data.sha256();
                newCovers.append({digest, *bytes});
                presentCovers.insert(digest);
            }
            if (!digestByStorage.contains(storage)) {
                distinctCovers.append({*bytes, digest});
                digestByBytes->insert(*bytes, digest);
            }
        }
        digestByStorage.insert(storage, digest);
        artwork.insert(track.libraryID, digest);
        if (!savedCovers.contains(digest))
            savedCovers.insert(digest, data);
    }

    if (auto stored = storeCovers(newCovers); !stored)
        return stored.error();
    // Their bytes were hashed to name them.
    for (const auto &[digest, bytes] : std::as_const(newCovers))
        recordStamp(digest);

    // Records are written without their covers, which live in the side files;
    // the document is streamed to disk rather than built whole in memory.
    const auto written = AtomicFile::writeWith(primaryPath, [&](QIODevice &file) {
        return LibraryIndexCoding::encode(kSchemaVersion, tracks, artwork,
            [&file](QByteArrayView piece) { return file.write(piece.data(), piece.size()) == piece.size(); });
    });
    if (!written)
        return written.error();

    QSet<QString> keep = digestsOf(artwork);
    m_savedArtwork = SavedCovers {std::move(artwork), std::move(savedCovers)};
    if (const auto identity = identityOf(primaryPath))
        m_knownIndex = KnownIndex {*identity, keep};
    else
        m_knownIndex.reset();
    pruneArtwork(std::move(keep), std::move(backupDigests));
    saveStampsIfChanged();
    return {};
}

std::optional<ArtworkData> MacLibraryStore::writeCover(const QByteArray &bytes)
{
    const QString digest = sha256HexOfData(bytes);
    const ArtworkData cover = ArtworkData::inFile(coverPath(digest), digest, bytes.size());
    {
        // Watched before it is written, so that no save running meanwhile
        // takes it for a leftover.
        QMutexLocker locker(&m_lock);
        m_handedOutCovers.insert(digest, cover.fileWatch());
    }
    if (!makeFolder(artworkDirectoryPath()) || !storeCover(digest, bytes))
        return std::nullopt;
    recordStamp(digest);
    return cover;
}

std::optional<qsizetype> MacLibraryStore::checkedCover(const QString &digest)
{
    const QString path = coverPath(digest);
    const std::optional<CoverStamp> stamp = CoverStamp::of(path);
    if (!stamp)
        return std::nullopt;
    {
        QMutexLocker locker(&m_stampsLock);
        if (m_coverStamps.matches(digest, *stamp))
            return qsizetype(stamp->size);
    }
    ++m_coversHashed;
    const std::optional<qsizetype> size = checkedCoverSize(path, digest);
    // The stamp taken before the read: a file replaced meanwhile no longer
    // carries it, and is hashed again next time.
    if (size && *size == stamp->size) {
        QMutexLocker locker(&m_stampsLock);
        m_coverStamps.record(digest, *stamp);
        m_stampsChanged = true;
    }
    return size;
}

void MacLibraryStore::recordStamp(const QString &digest)
{
    if (const std::optional<CoverStamp> stamp = CoverStamp::of(coverPath(digest))) {
        QMutexLocker locker(&m_stampsLock);
        if (!m_coverStamps.matches(digest, *stamp)) {
            m_coverStamps.record(digest, *stamp);
            m_stampsChanged = true;
        }
    }
}

void MacLibraryStore::saveStampsIfChanged()
{
    QMutexLocker locker(&m_stampsLock);
    if (!m_stampsChanged)
        return;
    if (m_coverStamps.save(QDir(m_directoryPath).filePath(kCoverStampsFileName)))
        m_stampsChanged = false;
}

Result<void> MacLibraryStore::storeCovers(const QList<std::pair<QString, QByteArray>> &covers) const
{
    if (covers.size() == 1)
        return storeCover(covers.first().first, covers.first().second);
    // Each write is flushed to disk before its rename; written side by side,
    // the file system commits those flushes together rather than one by one.
    // The threads are this save's own: a process forked from a running one
    // (as the store's tests do) has none of the shared pool's.
    QThreadPool writers;
    writers.setMaxThreadCount(int(std::clamp<qsizetype>(covers.size(), 1, kCoverWriters)));
    const QList<std::optional<Error>> failures = QtConcurrent::blockingMapped(
        &writers, covers, [this](const std::pair<QString, QByteArray> &cover) -> std::optional<Error> {
            if (auto stored = storeCover(cover.first, cover.second); !stored)
                return stored.error();
            return std::nullopt;
        });
    for (const std::optional<Error> &failure : failures) {
        if (failure)
            return *failure;
    }
    return {};
}

Result<void> MacLibraryStore::storeCover(const QString &digest, const QByteArray &data) const
{
    const QString path = coverPath(digest);
    // An identical side file is left as it is.
    if (QFileInfo::exists(path)) {
        const auto existing = AtomicFile::read(path);
        if (existing && *existing == data)
            return {};
    }
    return AtomicFile::write(path, data);
}

void MacLibraryStore::pruneArtwork(QSet<QString> keep, std::optional<QSet<QString>> backupDigests)
{
    const QString backup = backupPath();
    if (backupDigests) {
        keep.unite(*backupDigests);
    } else if (QFileInfo::exists(backup)) {
        // Covers of the last known-good index must survive for a restore.
        const auto bytes = FileBuffer::read(backup);
        const auto decoded = bytes ? decodeDocument(bytes->bytes(), true) : std::nullopt;
        if (!decoded)
            return;
        keep.unite(digestsOf(decoded->artworkDigests));
    }

    QDir folder(artworkDirectoryPath());
    if (!folder.exists())
        return;
    const QStringList entries = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : entries) {
        const QFileInfo info(name);
        if (info.suffix() != kCoverExtension)
            continue;
        const QString digest = info.completeBaseName();
        if (!isValidContentHash(digest) || keep.contains(digest))
            continue;
        if (const auto watch = m_handedOutCovers.constFind(digest);
            watch != m_handedOutCovers.constEnd() && watch->mayReadItsFile())
            continue;
        if (folder.remove(name)) {
            QMutexLocker locker(&m_stampsLock);
            m_stampsChanged = m_coverStamps.forget(digest) || m_stampsChanged;
        }
    }
    m_handedOutCovers.removeIf([](const auto &entry) { return !entry.value().mayReadItsFile(); });
}

} // namespace velmo
