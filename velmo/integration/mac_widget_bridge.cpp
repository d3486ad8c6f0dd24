/*
 * Makes the widgets' JSON snapshots and cover images and asks the widget host to reload. The
 * publish methods copy their arguments into a function and give it to hand, which queues it on a
 * one-thread pool. There the function fills a Batch, the persistence writes it, and
 * m_writtenCovers is brought in line with what was written; the reload requests then go back to
 * the bridge's own thread. m_lastNowPlayingKey is used only by the caller and m_writtenCovers only
 * by the worker, so neither has a lock.
 */
#include "velmo/integration/mac_widget_bridge.h"

#include "shared/widget_snapshots.h"

#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace velmo {

namespace {

const QString kNowPlayingImage = QStringLiteral("mac-nowplaying-v2.jpg");

QString displayedTitle(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->title : track.descriptor.title;
}

QString displayedArtist(const MacTrack &track)
{
    return track.metadataOverride ? track.metadataOverride->artist : track.descriptor.artist;
}

} // namespace

QString widgetArtworkKey(const QString &albumKey)
{
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : albumKey.toUtf8()) {
        // A char may be signed: without the quint8 step a byte such as 0xC3 would widen to
        // 0xFFFFFFFFFFFFFFC3 and spoil the upper bits of the hash.
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return QStringLiteral("%1").arg(hash, 16, 16, QLatin1Char('0'));
}

std::optional<QByteArray> widgetThumbnailJPEG(const QByteArray &artwork, int maximum)
{
    if (maximum <= 0)
        return std::nullopt;
    const QImage image = QImage::fromData(artwork);
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    // For a maximum of 1024, an image of 3000 by 1500 gets about 0.341 and becomes 1024 by 512;
    // one of 600 by 400 keeps the scale 1.
    const double scale = std::min(1.0, double(maximum) / double(std::max(image.width(), image.height())));
    // A very flat image would round to nothing: 5000 by 1 at a maximum of 1024 has a height of
    // about 0.2, which is raised to 1.
    const int width = std::max(1, int(std::lround(image.width() * scale)));
    const int height = std::max(1, int(std::lround(image.height() * scale)));
    // Premultiplied, so smooth scaling does not mix the colour of transparent pixels into their
    // neighbours.
    QImage drawn = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (drawn.size() != QSize(width, height))
        drawn = drawn.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (drawn.isNull())
        return std::nullopt;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!drawn.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 94))
        return std::nullopt;
    return jpeg;
}

MacWidgetBridge::MacWidgetBridge(
    std::unique_ptr<WidgetTimelineReloader> reloader, MacWidgetPersistence persistence, Clock now, QObject *parent)
    : QObject(parent), m_reloader(std::move(reloader)), m_persistence(std::move(persistence)), m_now(std::move(now))
{
    // One thread runs the batches in the order they were handed over and is the sole user of
    // m_writtenCovers.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

MacWidgetBridge::~MacWidgetBridge()
{
    // Jobs use this object's members, so none may still run when those are destroyed; reloads
    // still queued for this object are dropped with it.
    m_worker.waitForDone();
}

void MacWidgetBridge::waitForWrites()
{
    m_worker.waitForDone();
}

void MacWidgetBridge::publishNowPlayingWidget(const std::optional<MacTrack> &track, bool isPlaying)
{
    // Track "abc" gives "abc|true" while playing and "abc|false" otherwise. The initial
    // "unpublished" equals no key made here, so the first call gets through even without a track.
    const QString key = track ? track->libraryID + (isPlaying ? QStringLiteral("|true") : QStringLiteral("|false"))
                              : QStringLiteral("none");
    // Kept before anything is written: a lost write waits for the next change.
    if (key == m_lastNowPlayingKey)
        return;
    m_lastNowPlayingKey = key;
    // Taken at the call, not on the worker, so a wait in the queue does not shift the snapshot's
    // time.
    const Date now = m_now();
    hand(
        [this, track, isPlaying, now] {
            Batch batch;
            NowPlayingSnapshot snapshot = NowPlayingSnapshot::empty();
            if (track) {
                snapshot = {displayedTitle(*track), displayedArtist(*track), isPlaying, std::nullopt, now};
                if (addCover(batch, kNowPlayingImage, track->artworkData, 1024))
                    snapshot.artworkFile = kNowPlayingImage;
            }
            batch.json.append({QStringLiteral("nowplaying.json"), snapshot.toJson()});
            return batch;
        },
        {QStringLiteral("NowPlaying")});
}

void MacWidgetBridge::publishLibraryWidgets(const QList<MacAlbum> &albums)
{
    hand(
        [this, albums] {
            QList<MacAlbum> sorted = albums;
            std::stable_sort(sorted.begin(), sorted.end(),
                [](const MacAlbum &a, const MacAlbum &b) { return a.dateAdded() > b.dateAdded(); });
            Batch batch;
            // Builds one list and, on the way, adds its covers to the batch. The prefixes differ
            // because the same album is scaled to 768 for one list and 1024 for the other. With 5
            // albums, a count of 12 yields 5.
            const auto records = [&](qsizetype count, const QString &prefix, int maximum) {
                QList<RecentAlbumSnapshot> list;
                for (const MacAlbum &album : sorted.first(std::min(count, sorted.size()))) {
                    const QString name = prefix + widgetArtworkKey(album.key) + QStringLiteral(".jpg");
                    const bool covered = addCover(batch, name, album.artworkData(), maximum);
                    list.append({album.key, album.title, album.artist, covered ? std::optional(name) : std::nullopt});
                }
                return RecentAlbumSnapshot::listToJson(list);
            };
            batch.json.append({QStringLiteral("recent.json"), records(12, QStringLiteral("mac-recent-v2-"), 768)});
            batch.json.append(
                {QStringLiteral("shelf.json"), records(sorted.size(), QStringLiteral("mac-shelf-v2-"), 1024)});
            return batch;
        },
        {QStringLiteral("RecentlyAdded"), QStringLiteral("Shelf")});
}

bool MacWidgetBridge::addCover(
    Batch &batch, const QString &name, const std::optional<ArtworkData> &artwork, int maximum)
{
    if (!artwork || artwork->isEmpty())
        return false;
    const QString source = artwork->sha256();
    // The file there came from this very cover: it would not change.
    if (m_writtenCovers.value(name) == source && !batch.sources.contains(name))
        return true;
    const std::optional<QByteArray> jpeg = widgetThumbnailJPEG(artwork->passingBytes().value_or(QByteArray()), maximum);
    if (!jpeg)
        return false;
    batch.artwork.append({name, *jpeg});
    batch.sources.insert(name, source);
    return true;
}

void MacWidgetBridge::hand(std::function<Batch()> make, QStringList kinds)
{
    m_worker.start([this, make = std::move(make), kinds = std::move(kinds)] {
        const Batch batch = make();
        const QSet<QString> written = m_persistence.write(batch.artwork, batch.json);
        for (auto it = batch.sources.begin(); it != batch.sources.end(); ++it) {
            // A cover the persistence does not report as written is forgotten, so the next batch
            // that uses it makes it again.
            if (written.contains(it.key()))
                m_writtenCovers.insert(it.key(), it.value());
            else
                m_writtenCovers.remove(it.key());
        }
        // Sent whether or not anything was written.
        QMetaObject::invokeMethod(
            this,
            [this, kinds] {
                for (const QString &kind : kinds)
                    m_reloader->reloadTimelines(kind);
            },
            Qt::QueuedConnection);
    });
}

void BusWidgetTimelineReloader::reloadTimelines(const QString &kind)
{
    QDBusMessage signal = QDBusMessage::createSignal(
        QStringLiteral("/app/velmo/mac"), QStringLiteral("app.velmo.mac.Widgets"), QStringLiteral("ReloadTimelines"));
    signal << kind;
    // A signal has no reply, so nothing here waits for the widget host or notices that none is
    // listening.
    QDBusConnection::sessionBus().send(signal);
}

} // namespace velmo
