#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_service.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

class ArtistNotesService;
class MacArtworkImageCache;
class MacLibrary;
class MacNewsHeadlineArtworkLoader;
class OnlineFeatures;

// What every news picture is looked up in; made by the news screen and
// handed to its pictures.
class MacArtistNewsArtworkSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The news screen makes the pictures' source.")

public:
    // All of them outlive the source and every lookup it starts.
    struct Services {
        MacNewsHeadlineArtworkLoader &headlines;
        ArtistNotesService &notes;
        MacLibrary &library;
        OnlineFeatures &online;
        MacArtworkImageCache &artworkCache;
    };

    explicit MacArtistNewsArtworkSource(Services services, QObject *parent = nullptr)
        : QObject(parent), m_services(services)
    { }

    const Services &services() const { return m_services; }

private:
    Services m_services;
};

// The picture of one news item: the article's own image while Online
// Features are on, else the artist's photo (from the network only while
// on), else the cover of the first library album whose artist matches
// ignoring case, else nothing (the placeholder). One lookup per artwork key:
// a new key cancels the running one, and a late result for an older key is
// dropped.
class MacArtistNewsArtwork : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(velmo::MacArtistNewsArtworkSource *source READ source WRITE setSource NOTIFY sourceChanged)
    // An `AIService::ArtistNews`, as the news rows carry it.
    Q_PROPERTY(QVariant item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QString artist READ artist NOTIFY itemChanged)
    // The artwork cache's key of the picture; empty: the placeholder.
    Q_PROPERTY(QString imageKey READ imageKey NOTIFY imageKeyChanged)
    // The lookup for the current key has ended.
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)

public:
    explicit MacArtistNewsArtwork(QObject *parent = nullptr);
    ~MacArtistNewsArtwork() override;

    MacArtistNewsArtworkSource *source() const { return m_source; }
    void setSource(MacArtistNewsArtworkSource *source);
    QVariant item() const;
    void setItem(const QVariant &item);
    QString artist() const { return m_item ? m_item->artist : QString(); }
    QString imageKey() const { return m_imageKey; }
    bool settled() const { return m_settled; }
    // The key of the running or last lookup.
    QString artworkKey() const { return m_key; }

    void classBegin() override { m_complete = false; }
    void componentComplete() override;

Q_SIGNALS:
    void sourceChanged();
    void itemChanged();
    void imageKeyChanged();
    void settledChanged();

private:
    // Starts the lookup when the key changed.
    void restart();
    void setImageKey(const QString &key);
    void setSettled(bool settled);
    static QCoro::Task<> load(QPointer<MacArtistNewsArtwork> self, MacArtistNewsArtworkSource::Services services,
        AIService::ArtistNews item, QString key, CancellationToken cancel);

    QPointer<MacArtistNewsArtworkSource> m_source;
    std::optional<AIService::ArtistNews> m_item;
    bool m_complete = true;
    QString m_key;
    std::optional<CancellationSource> m_lookup;
    QString m_imageKey;
    bool m_settled = false;
};

} // namespace velmo
