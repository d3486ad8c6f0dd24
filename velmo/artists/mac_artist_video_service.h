#pragma once

#include "platform/async.h"
#include "platform/cancellation.h"
#include "platform/date.h"
#include "velmo/artists/mac_artist_video.h"
#include "velmo/artists/mac_artist_video_fetching.h"
#include "velmo/artists/mac_artist_video_image_store.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

class LenientJsonFile;
class NetworkSession;

// One music video per library artist, cached with its thumbnail. Artists are
// queued by `refresh` and looked up one after another by a single worker,
// with a pause between two; a lookup that found nothing is not tried again
// for a while, a found video is looked up again once it is old. Lives on the
// main thread; thumbnails and videos.json are written, in order, by one
// worker thread.
class MacArtistVideoService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)

public:
    static inline const QString kFolderName = QStringLiteral("ArtistVideos");
    static inline const QString kCacheFileName = QStringLiteral("videos.json");

    struct Options {
        // Where the cache lives; none: "ArtistVideos" in the application's
        // data folder.
        std::optional<QString> directory;
        std::function<Date()> now;
        double refreshInterval = 0; // age after which a found video is looked up again [s]
        double missRetryInterval = 0; // age after which a miss is tried again [s]
        double interRequestDelay = 0; // pause between two artists [s]
    };

    // The persisted form: both members required, every field of a video too.
    struct State {
        QHash<QString, MacArtistVideo> videos; // by artist key
        QHash<QString, Date> misses; // artist key → when a lookup last found nothing

        QByteArray encoded() const;
        static std::optional<State> decode(const QJsonDocument &document);
    };

    // The pauses wait on the session's clock; the session must outlive the
    // service. Reads videos.json; writes nothing.
    MacArtistVideoService(Options options, std::unique_ptr<MacArtistVideoFetching> fetcher, NetworkSession &session,
        QObject *parent = nullptr);
    ~MacArtistVideoService() override;

    static QString defaultDirectory();

    const Options &options() const { return m_options; }
    const MacArtistVideoImageStore &imageStore() const { return m_imageStore; }

    // Queues the named artists whose video is missing, old or without its
    // thumbnail, unless a recent miss blocks them, and starts the worker.
    // Does nothing while offline; a running worker goes on.
    virtual void refresh(const QStringList &artists, bool online);
    // The cached video of an artist; none for a name that is never looked up.
    std::optional<MacArtistVideo> video(const QString &artist) const;

    const QHash<QString, MacArtistVideo> &videos() const { return m_videos; }
    const QHash<QString, Date> &misses() const { return m_misses; }
    bool isWorking() const { return m_isWorking; }
    // The artists waiting, in queue order (not the one being looked up).
    QStringList queuedArtists() const;

Q_SIGNALS:
    // Every change of `videos`: an entry set or removed.
    void videosChanged();
    void isWorkingChanged();

private:
    struct Pending {
        QString key;
        QString artist;
    };

    // May drop an entry whose thumbnail is gone.
    bool needsLookup(const QString &key, Date now);
    void startWorkerIfNeeded();
    QCoro::Task<> runWorker();
    // Writes the thumbnail and records the video; false when the bytes are no
    // image or cannot be written.
    QCoro::Task<bool> store(MacArtistVideoFetchResult result, QString key);
    QCoro::Task<> save();
    // Online features went off: every artist not looked up yet leaves the
    // queue, without a miss.
    void dropQueue();
    void setWorking(bool working);

    Options m_options;
    std::unique_ptr<MacArtistVideoFetching> m_fetcher;
    NetworkSession &m_session;
    MacArtistVideoImageStore m_imageStore;
    QHash<QString, MacArtistVideo> m_videos;
    bool m_isWorking = false; // a worker exists
    QHash<QString, Date> m_misses;
    QList<Pending> m_pending;
    QSet<QString> m_pendingKeys; // queued or being looked up
    // Written by the writer thread only.
    std::shared_ptr<LenientJsonFile> m_file;
    // Cancelled as the service goes: the lookup and the pause end.
    CancellationSource m_closing;
    // Last: it finishes its writes before anything above goes.
    SerialExecutor m_writer;
};

} // namespace velmo
