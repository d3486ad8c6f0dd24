#pragma once

#include "platform/result.h"

#include <QSet>
#include <QString>
#include <QVariant>

namespace velmo {

// The settings store on disk: one main file, and beside it a folder with a
// file of its own for each value too large to be rewritten with every small
// change (the listening history, play counts). The main file names the
// values kept in their own files.
//
// Every write is atomic per file and ordered so that after a crash at any
// moment each key reads back as its old or its new value, never a mix.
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

    // Reads every value. An unreadable main file or value file is moved aside
    // (never overwritten later) and its values read as missing.
    QVariantMap load();

    // Writes the `changed` keys of `values`; a changed key missing from
    // `values` has been removed. Unchanged keys stay as they are on disk.
    Result<void> write(const QVariantMap &values, const QSet<QString> &changed);

    // The folder of the values kept in their own files.
    QString valuesFolder() const { return m_valuesFolder; }

private:
    QString ownFilePath(const QString &key) const;
    Result<void> writeKeys(const QVariantMap &values, const QSet<QString> &changed);
    Result<void> writeMain(const QVariantMap &values);

    QString m_mainPath;
    QString m_valuesFolder;
    // Keys the main file names as kept in their own files, as it will be
    // written next.
    QSet<QString> m_ownFileKeys;
    // Value files that the main file will no longer name: removed once it
    // has been written.
    QSet<QString> m_obsoleteFiles;
    // Large values read from the main file: moved to files of their own by
    // the next write.
    QSet<QString> m_movingOut;
    // The main file on disk differs from what it should hold.
    bool m_mainStale = false;
};

} // namespace velmo
