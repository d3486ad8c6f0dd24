#pragma once

#include "platform/date.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmo {

class UserDefaults;

// One Apple Music song heard long enough, as the log keeps it.
struct AppleMusicListen {
    QString songID;
    QString title;
    QString artist;
    QString album;
    // The song's full length [s].
    double duration = 0;
    Date playedAt;

    friend bool operator==(const AppleMusicListen &, const AppleMusicListen &) = default;
};

// The private log of Apple Music listens: a compact JSON array, oldest
// first, stored as data in the user defaults. A stored value that does not
// read as such a list is kept aside under its key plus ".damaged-<UTC time>"
// before a new log replaces it.
class AppleMusicListenLog {
public:
    explicit AppleMusicListenLog(UserDefaults &defaults, QString key, qsizetype limit);

    // The listens stored; none when the value is absent or damaged.
    std::optional<QList<AppleMusicListen>> read() const;
    // Appends `listen`, keeping the last `limit` records. A listen with a
    // number that is not finite is not written (false).
    bool append(const AppleMusicListen &listen, Date now);

    static QByteArray encode(const QList<AppleMusicListen> &listens);
    static std::optional<QList<AppleMusicListen>> decode(const QByteArray &data);

private:
    UserDefaults &m_defaults;
    QString m_key;
    qsizetype m_limit;
};

} // namespace velmo
