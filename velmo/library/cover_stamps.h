#pragma once

#include "platform/result.h"

#include <QHash>
#include <QString>

#include <optional>

namespace velmo {

// How a cover side file looked on disk: a file written anew (as every save
// does, through a rename) or changed in place differs in one of these.
struct CoverStamp {
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 inode = 0;

    // Nothing when the path is not a regular file.
    static std::optional<CoverStamp> of(const QString &path);

    friend bool operator==(const CoverStamp &, const CoverStamp &) = default;
};

// The stamps of the cover side files whose bytes were found to match the
// digest that names them: a file that still carries its stamp is trusted at
// the next start without being read and hashed. Its bytes are checked again
// when they are read.
class CoverStamps {
public:
    // Missing or unreadable: no stamps, so every cover is hashed once more.
    static CoverStamps load(const QString &path);
    Result<void> save(const QString &path) const;

    bool matches(const QString &digest, const CoverStamp &stamp) const;
    void record(const QString &digest, const CoverStamp &stamp);
    // Whether there was a stamp to drop.
    bool forget(const QString &digest);

    qsizetype size() const { return m_stamps.size(); }
    friend bool operator==(const CoverStamps &, const CoverStamps &) = default;

private:
    QHash<QString, CoverStamp> m_stamps;
};

} // namespace velmo
