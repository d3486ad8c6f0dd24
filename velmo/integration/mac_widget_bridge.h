#pragma once

#include "platform/date.h"
#include "velmo/integration/mac_widget_persistence.h"
#include "velmo/integration/widget_publisher.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

namespace velmo {

// Asks the widget host to reload the timelines of one widget kind:
// "NowPlaying", "RecentlyAdded" or "Shelf".
class WidgetTimelineReloader {
public:
    virtual ~WidgetTimelineReloader() = default;
    virtual void reloadTimelines(const QString &kind) = 0;
};

// The 16 lower-case hexadecimal digits of the 64-bit FNV-1a hash of the
// album key's UTF-8 bytes.
QString widgetArtworkKey(const QString &albumKey);
// The artwork as a JPEG (quality 94) whose longer side is at most `maximum`
// pixels, never enlarged; nothing for bytes that are no image.
std::optional<QByteArray> widgetThumbnailJPEG(const QByteArray &artwork, int maximum);

// Keeps the widgets' snapshot files up to date: "nowplaying.json" when the
// track or its playing state changes, "recent.json" and "shelf.json" with
// their covers on every library save. A call only keeps the values; one
// worker makes the images and records and writes the batches in call order,
// and each batch's reloads follow on this object's thread, in order.
class MacWidgetBridge : public QObject, public WidgetPublisher {
    Q_OBJECT

public:
    using Clock = std::function<Date()>;

    explicit MacWidgetBridge(std::unique_ptr<WidgetTimelineReloader> reloader,
        MacWidgetPersistence persistence = MacWidgetPersistence(), Clock now = Date::now, QObject *parent = nullptr);
    // Waits for the batches already handed over.
    ~MacWidgetBridge() override;

    void publishNowPlayingWidget(const std::optional<MacTrack> &track, bool isPlaying) override;
    void publishLibraryWidgets(const QList<MacAlbum> &albums) override;

    // Blocks until every batch handed over is written (its reloads are
    // still to come on this object's thread).
    void waitForWrites();

private:
    struct Batch {
        QList<MacWidgetWrite> artwork;
        QList<MacWidgetWrite> json;
        // Names of artwork writes and the covers they were made from.
        QHash<QString, QString> sources;
    };

    // On the worker: the cover's JPEG under `name` (or nothing when the
    // bytes are no image); skips one already written from the same cover.
    bool addCover(Batch &batch, const QString &name, const std::optional<ArtworkData> &artwork, int maximum);
    void hand(std::function<Batch()> make, QStringList kinds);

    std::unique_ptr<WidgetTimelineReloader> m_reloader;
    MacWidgetPersistence m_persistence;
    Clock m_now;
    QString m_lastNowPlayingKey = QStringLiteral("unpublished");
    // The worker's own: which cover each artwork file was last written from.
    QHash<QString, QString> m_writtenCovers;
    QThreadPool m_worker;
};

// Sends the reloads as the signal ReloadTimelines(s kind) of the interface
// "app.velmo.mac.Widgets" on "/app/velmo/mac", over the session bus.
class BusWidgetTimelineReloader final : public WidgetTimelineReloader {
public:
    void reloadTimelines(const QString &kind) override;
};

} // namespace velmo
