#pragma once

#include "platform/date.h"
#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmo {

// Backup packages: one ZIP archive holding a checksummed copy of the library
// index, its last-known-good copy, favourites, the shared library model's
// files, the artwork files and the two watched-folder files, never audio;
// and the restore that trusts nothing in a package until every entry is
// verified. Both block on file work and take no lock: run them off the main
// thread.
class MacLibraryPackageService {
public:
    MacLibraryPackageService() = delete;

    static constexpr qint64 maximumPackageBytes = 134'217'728;
    static constexpr qint64 maximumPackageEntries = 50'000;
    static inline const QString kManifestFileName = QStringLiteral("velmo-backup-manifest.json");
    static inline const QString kArtworkFolderEntry = QStringLiteral("library-artwork/");
    static inline const QString kPreRestoreFolderName = QStringLiteral("Pre-Restore Backups");

    struct Manifest {
        struct Entry {
            QString name;
            qint64 byteCount = 0;
            // Digest text of the entry's bytes.
            QString sha256;
            friend bool operator==(const Entry &, const Entry &) = default;
        };

        qint64 schemaVersion = 1;
        // Whole seconds.
        Date createdAt;
        QString appVersion;
        QString appBuild;
        bool includesAudio = false;
        // Ascending by name.
        QList<Entry> entries;
        friend bool operator==(const Manifest &, const Manifest &) = default;

        // Pretty-printed JSON with sorted keys, dates as ISO 8601 in UTC.
        QByteArray encoded() const;
        // Every field required; nothing when the bytes are not a manifest.
        static std::optional<Manifest> decode(const QByteArray &bytes);
    };

    struct PackageError {
        enum class Kind {
            invalidEntry,
            noLibrary,
            backupTooLarge,
            invalidPackage,
            unsupportedSchema,
            missingLibraryIndex
        };

        Kind kind = Kind::invalidPackage;
        // invalidEntry: the entry's name.
        QString entryName;

        static PackageError invalidEntry(const QString &name) { return {Kind::invalidEntry, name}; }
        QString description() const;
        Error error() const { return Error::failure(description()); }
    };

    // The eight fixed names of a package.
    static const QSet<QString> &packageFileNames();
    // One of the fixed names, or "library-artwork/" + a digest text + ".cover".
    static bool isAllowedEntryName(const QString &name);

    // Packages the files of `libraryDirectory` and of the watched folders'
    // folder into `destination`. The archive is written beside the
    // destination and renamed over it only once complete, so a failure leaves
    // a former file there as it was; a folder there is refused and kept.
    static Result<Manifest> exportPackage(const QString &libraryDirectory, const QString &destination);

    // Puts a package's files back into `libraryDirectory` and the watched
    // folders' folder, after checking the archive, the manifest, every
    // entry's size and digest and that the index loads; the current files
    // are kept first in "Pre-Restore Backups". Nothing of the running
    // services is reloaded.
    static Result<Manifest> restorePackage(const QString &package, const QString &libraryDirectory);

    // Whether the folder's "library-v1.json" loads by itself, with the
    // folder's artwork, in a copy made for the purpose.
    static Result<void> validateLibraryIndex(const QString &directory);
};

} // namespace velmo
