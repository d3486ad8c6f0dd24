#pragma once

#include "platform/result.h"
#include "velmo/library/cover_stamps.h"
#include "velmo/library/mac_track.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

struct stat;

namespace velmo {

// Keeps the library's track records on disk and guards them against loss: a
// versioned JSON index, a byte-for-byte copy of the last readable index taken
// before every overwrite, covers stored once per content hash beside it, and
// a refusal to overwrite an index that cannot be read or that a newer version
// wrote. Every file is written atomically. Safe to call from any thread; one
// lock covers each whole load and save.
class MacLibraryStore {
public:
    // The schema written; 2 is still read.
    static constexpr qint64 kSchemaVersion = 3;

    static inline const QString kIndexFileName = QStringLiteral("library-v1.json");
    static inline const QString kBackupFileName = QStringLiteral("library-v1.backup.json");
    static inline const QString kArtworkFolderName = QStringLiteral("library-artwork");
    static inline const QString kCoverExtension = QStringLiteral("cover");
    static inline const QString kCoverStampsFileName = QStringLiteral("library-artwork-stamps");

    enum class StoreError { corruptPrimary, unsupportedSchema };
    static QString description(StoreError error);

    struct LoadOutcome {
        enum class Kind { loaded, failed, noIndex };

        Kind kind = Kind::noIndex;
        // loaded: the tracks in library order.
        QList<MacTrack> records;
        // loaded: the primary could not be decoded and the backup took its place.
        bool recoveredFromBackup = false;
        // loaded: the document read is older than the current schema.
        bool needsRewrite = false;
        // failed: why, for the user; the library must not be written.
        QString message;

        static LoadOutcome noIndex() { return {}; }
        static LoadOutcome failed(QString message);
        static LoadOutcome loaded(QList<MacTrack> records, bool recoveredFromBackup, bool needsRewrite);
    };

    struct DecodedIndex {
        QList<MacTrack> records;
        bool needsRewrite = false;
    };

    // Creating a store creates no folder.
    explicit MacLibraryStore(QString directoryPath);
    // The application's library folder: the data home followed by "app.velmo.mac".
    static QString defaultDirectoryPath();

    MacLibraryStore(const MacLibraryStore &) = delete;
    MacLibraryStore &operator=(const MacLibraryStore &) = delete;

    const QString &directoryPath() const { return m_directoryPath; }
    // Cover side files read and hashed to check them since the store was
    // made: at a start where no cover changed, none.
    qint64 coversHashed() const { return m_coversHashed.load(); }
    QString indexPath() const;
    QString backupPath() const;
    QString artworkDirectoryPath() const;
    // The side file that holds the cover of `digest`.
    QString coverPath(const QString &digest) const;

    // Writes a cover's side file ahead of the save that will name it, and
    // gives the cover as read back from it; nothing when it cannot be
    // written. The side file stays while the value (or a copy) lives, and
    // after that only when a save names it. Safe on any thread.
    std::optional<ArtworkData> writeCover(const QByteArray &bytes);

    // Reads the index; never fails with an error, but may say the library is
    // not to be written. Replaces a primary it cannot decode with a decodable
    // backup, keeping the damaged bytes aside first.
    LoadOutcome load();

    // Writes `tracks` as the new index after copying the current, readable
    // primary to the backup. Refuses (corruptPrimary, unsupportedSchema) to
    // overwrite a primary it cannot read or that another schema wrote, and
    // fails with the system's message when a file cannot be written.
    Result<void> save(const QList<MacTrack> &tracks);

    // The records of index bytes, or nothing when the bytes are not a usable
    // index. `restoringArtwork` also reads the covers back from their side
    // files (each once) and checks them against their digests.
    std::optional<DecodedIndex> decodeIndex(const QByteArray &bytes, bool restoringArtwork);

    // "schemaVersion" of a JSON object, when it is an integer.
    static std::optional<qint64> peekSchemaVersion(const QByteArray &bytes);

private:
    // A cover the store knows to be on disk: its bytes and the digest naming its side file.
    struct SavedArtwork {
        ArtworkData data;
        QString hash;
    };
    // The covers on disk after the last load or save: the digest of each
    // record's, and one value of each digest (a large library names each
    // cover from many records).
    struct SavedCovers {
        QHash<QString, QString> digestOf;
        QHash<QString, ArtworkData> coverOf;
        // (libraryID, digest) pairs not in digestOf yet: a load leaves the
        // map to the first save, which is the first to ask.
        std::vector<std::pair<QString, QString>> unmapped;

        std::optional<SavedArtwork> find(const QString &libraryID);
    };
    // Which file a path held when this store last wrote or decoded it: a file
    // written here is replaced, never changed in place, so the same identity
    // means the same bytes.
    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
    };
    // The primary as last written or decoded here, with its covers' digests.
    struct KnownIndex {
        FileIdentity file;
        QSet<QString> artworkDigests;
    };

    class CoverPrefetch;

    // The size of the side file of `digest` when its bytes match it: trusted
    // from its stamp when the file still carries it, else read and hashed.
    // Safe on any thread.
    std::optional<qsizetype> checkedCover(const QString &digest);
    void recordStamp(const QString &digest);
    // Writes the stamps when they changed; a failure only costs hashes.
    void saveStampsIfChanged();

    // `prefetch`: covers already being read, or null.
    std::optional<DecodedIndex> decode(QByteArrayView bytes, bool padded, bool restoringArtwork,
        std::optional<qint64> *schemaVersion, CoverPrefetch *prefetch);
    // Writes the side file of a cover with this digest unless an identical
    // one is there. Safe on any thread.
    Result<void> storeCover(const QString &digest, const QByteArray &data) const;
    // storeCover for each (digest, bytes), several at a time; the first
    // failure in list order is the result.
    Result<void> storeCovers(const QList<std::pair<QString, QByteArray>> &covers) const;
    // Deletes the side files that neither `keep` nor the backup names.
    // `backupDigests`: the backup's covers when this save just wrote it.
    void pruneArtwork(QSet<QString> keep, std::optional<QSet<QString>> backupDigests);
    static std::optional<FileIdentity> identityOf(const QString &path);
    static FileIdentity identityFrom(const struct stat &status);

    QRecursiveMutex m_lock;
    SavedCovers m_savedArtwork;
    // Covers handed out by loads, by digest: their side files stay while
    // someone may still read them, even when no index names them any more.
    QHash<QString, ArtworkData::FileWatch> m_handedOutCovers;
    // Lets a save skip reading and decoding a primary it already knows.
    std::optional<KnownIndex> m_knownIndex;
    QString m_directoryPath;
    QMutex m_stampsLock;
    CoverStamps m_coverStamps;
    bool m_stampsChanged = false;
    std::atomic<qint64> m_coversHashed {0};
};

} // namespace velmo
