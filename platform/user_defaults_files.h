#pragma once

#include "platform/result.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmo {

// The settings store on disk: one main file, and beside it a folder with a
// file of its own for each value too large to be rewritten with every small
// change (the listening history, play counts). The main file names the
// values kept in their own files.
//
// The main file is the one commit point: a save writes new value files under
// names of their own first, then replaces the main file, which names them.
// After a crash at any moment every key reads back from the same save, never
// a mix. Each save then writes a copy of the main file (its own bytes, not a
// link, so damage to one never reaches the other), read when the main file
// is damaged; when both are, the values in their own files are recovered by
// the key their header names. A value file is only ever removed once neither
// copy names it.
// Not for two threads at once: the store hands it to its writer thread.
class UserDefaultsFiles {
public:
    // A value larger than this (data as it is, any other in its JSON) gets
    // a file of its own [bytes].
    static constexpr qsizetype kOwnFileThreshold = 8 * 1024;

    explicit UserDefaultsFiles(QString mainPath);

    // Whether `value` is of a type the store keeps (see UserDefaults), or
    // DeferredData.
    static bool isStorable(const QVariant &value);

    // Reads every value. An unreadable main file is kept aside (never
    // overwritten later) and its last good copy restored in its place; with
    // both unreadable, both are moved aside and the values in their own files
    // recovered. An unreadable value file is moved aside and its value reads
    // as missing. Without a main file nothing is read.
    QVariantMap load();

    // Writes the `changed` keys of `values`; a changed key missing from
    // `values` has been removed. Unchanged keys stay as they are on disk.
    // On failure nothing on disk has changed.
    Result<void> write(const QVariantMap &values, const QSet<QString> &changed);

    // The folder of the values kept in their own files, and the last known
    // good copy of the main file.
    QString valuesFolder() const { return m_valuesFolder; }
    QString backupPath() const { return m_backupPath; }

private:
    struct Stored;

    std::optional<Stored> readMain(const QString &path) const;
    Stored recoverValueFiles() const;
    QString fileBaseName(const QString &key) const;
    Result<void> writeKeys(const QVariantMap &values, const QSet<QString> &changed);
    Result<void> writeMain(const QVariantMap &values, const QHash<QString, QString> &ownFiles, qint64 generation);
    void removeUnnamedValueFiles();

    QString m_mainPath;
    QString m_backupPath;
    QString m_valuesFolder;
    // The count of saves, which names the value files of each.
    qint64 m_generation = 0;
    // The value files the main file names, by key.
    QHash<QString, QString> m_ownFiles;
    // The value files the last good copy names: kept while it does.
    QSet<QString> m_backupFiles;

    // Value files this store read or wrote: removed once no copy names them.
    // Any other file in the folder is left alone.
    QSet<QString> m_knownFiles;
    // Large values read from the main file: moved to files of their own by
    // the next write.
    QSet<QString> m_movingOut;
    // The main file on disk differs from what it should hold.
    bool m_mainStale = false;
};

} // namespace velmo
