#pragma once

#include "platform/cancellation.h"
#include "velmo/library/track.h"
#include "velmo/online/lyrics.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class NetworkSession;
class OnlineEndpoints;

// Finds the lyrics of one library track, in this order: the memory cache,
// the disk cache, the file's own lyrics tag, then LRCLIB when the caller
// says online features are on. Every result that holds lyrics is kept in
// memory and on disk, so a track is looked up online at most once; a miss is
// never cached. One instance, owned by the service container; used from the
// main thread, with the file, tag and network work done off it. Lookups of
// one key are not merged: the one that ends later leaves its result.
class LyricsService : public QObject {
    Q_OBJECT
public:
    static constexpr int kRequestTimeoutMs = 8000;
    static inline const QString kFileSource = QStringLiteral("your file");
    static inline const QString kLRCLIBSource = QStringLiteral("LRCLIB");

    // Both must outlive the service.
    LyricsService(NetworkSession &session, const OnlineEndpoints &endpoints, QObject *parent = nullptr);
    ~LyricsService() override;

    // "artist|title|album|seconds", lower-cased, trimmed.
    static QString cacheKey(const Track &track);
    // "Lyrics/<stableFileKey(key)>.json" in the application's data folder,
    // which is made on demand; nothing when there is no such folder.
    static std::optional<QString> cacheFilePath(const QString &key);

    // Never fails: nothing means no source has lyrics. Virtual for the
    // views' tests, which answer in an order of their own.
    virtual QCoro::Task<std::optional<Lyrics>> lyrics(Track track, bool online);

    // Writes the record atomically; a damaged file in its place is kept
    // aside first. Failures are ignored. Runs off the main thread.
    static QCoro::Task<> saveToDisk(Lyrics lyrics, QString key);

private:
    QCoro::Task<std::optional<Lyrics>> fromLRCLIB(Track track);
    QCoro::Task<std::optional<QByteArray>> get(QString path, QList<QPair<QString, QString>> query);
    // Caches a found value in memory and on disk.
    QCoro::Task<> remember(QString key, Lyrics lyrics);

    NetworkSession &m_session;
    const OnlineEndpoints &m_endpoints;
    QHash<QString, Lyrics> m_memory;
    // Cancelled as the service goes, which ends its requests.
    CancellationSource m_closing;
};

} // namespace velmo
