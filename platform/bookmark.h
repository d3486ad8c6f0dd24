#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace velmo {

// How the library reaches a file again: the absolute path and the mount it
// lived on when the bookmark was made. A bookmark never resolves through a
// different mount, so an unmounted share or disk reads as unavailable instead
// of as an empty folder (or as whatever file the folder beneath now holds).
struct Bookmark {
    static constexpr int kVersion = 1;

    // The mount that holds a path: where it is mounted and which file system
    // it is (type, source or file-system UUID, and the folder of it that is
    // mounted), so that another disk mounted at the same place is told apart.
    struct Mount {
        QString mountPoint;
        QString volumeIdentity;
        friend bool operator==(const Mount &, const Mount &) = default;
    };

    QString path;
    Mount mount;

    friend bool operator==(const Bookmark &, const Bookmark &) = default;

    // Fails when nothing exists at `path` (files and folders both work).
    static Result<QByteArray> create(const QString &path);
    // The path, when the file still exists there on the same mount.
    static Result<QString> resolve(const QByteArray &data);

    // Access needs no grant on this system; kept for the callers' symmetry.
    static bool startAccessing(const QString &) { return true; }
    static void stopAccessing(const QString &) { }

    QByteArray toData() const;
    static std::optional<Bookmark> fromData(const QByteArray &data);

    // The mount that currently holds an existing path.
    static std::optional<Mount> mountOf(const QString &path);

    // Resolves and makes many bookmarks against one reading of the mount
    // table, which costs far more than the rest of a resolution: a batch (a
    // merge, a rescan, an import) makes one and goes through it. A mount
    // made since is found by reading the table again. Safe to share between
    // threads.
    class Resolver {
    public:
        // One line of the mount table.
        struct MountEntry;

        Resolver();
        ~Resolver();
        Resolver(Resolver &&) noexcept;
        Resolver &operator=(Resolver &&) noexcept;

        Result<QString> resolve(const QByteArray &data) const;
        Result<QByteArray> create(const QString &path) const;
        std::optional<Mount> mountOf(const QString &path) const;

    private:
        struct VolumeNames;

        const MountEntry *entryWithID(qint64 id) const;
        Mount mountFor(const MountEntry &entry) const;

        std::vector<MountEntry> m_mounts;
        // The name of each mount's source, found when first needed.
        std::shared_ptr<VolumeNames> m_volumeNames;
    };
};

} // namespace velmo
