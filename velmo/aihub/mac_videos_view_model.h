#pragma once

#include "velmo/design/view_rows_model.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmo {

struct MacArtistVideo;
class MacArtistVideoService;
class MacLibrary;
class OnlineFeatures;
class UrlOpener;

// The Videos screen: a tile for every album artist of the library with the
// video the artist video service cached for it, a filter, and a refresh. A
// tile opens the video's watch page, else a search of the video site, in the
// browser. The lookups start when the screen shows and again whenever the
// library's artists change while it shows; only while Online Features are on.
class MacVideosViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The hub makes the videos screen's model.")
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(bool online READ online NOTIFY onlineChanged)
    Q_PROPERTY(QString artist READ artist WRITE setArtist NOTIFY artistChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(velmo::ViewRowsModel *tiles READ tiles CONSTANT)

public:
    static inline const QString kSearchSuffix = QStringLiteral(" official music video live performance interview");
    static inline const QString kNoVideoCaption = QStringLiteral("Videos, live performances and interviews");

    struct Services {
        MacLibrary &library;
        MacArtistVideoService &videos;
        OnlineFeatures &online;
        UrlOpener &opener;
        // The video site's pages ("/watch", "/results"); the host the
        // video service looks up on.
        QUrl videoHost;
    };

    explicit MacVideosViewModel(Services services, QObject *parent = nullptr);
    ~MacVideosViewModel() override;

    // The artists whose name holds the trimmed query, ignoring case, in the
    // order given; all of them for a blank query.
    static QStringList visibleArtists(const QStringList &artists, const QString &query);
    // "/watch?v=<id>"; none for an id that is not plain letters, digits, "_"
    // and "-", which could change the address.
    static std::optional<QUrl> watchAddress(const QUrl &host, const QString &videoID);
    // "/results?search_query=<name and the suffix, percent-encoded>"; none
    // without a usable host.
    static std::optional<QUrl> resultsAddress(const QUrl &host, const QString &artist);
    // What a tile opens: the video's watch page, else the results search.
    static std::optional<QUrl> address(
        const QUrl &host, const QString &artist, const std::optional<MacArtistVideo> &video);
    // A thumbnail file name that stays inside the cache folder: no path
    // separator, no "..".
    static bool isPlainFileName(const QString &name);

    QString headerTitle() const { return QStringLiteral("Videos"); }
    QString headerSubtitle() const
    {
        return QStringLiteral("Official videos, live performances and interviews for artists you own");
    }
    bool online() const;
    QString artist() const { return m_artist; }
    void setArtist(const QString &artist);
    bool isWorking() const;
    // name, caption (the video's title, else the general one), thumbnail (a
    // file address, else empty), hasVideo.
    ViewRowsModel *tiles() const { return m_tiles; }
    const QStringList &libraryArtists() const { return m_libraryArtists; }

    // The screen shows: a lookup now and whenever the artists change, until
    // it hides.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();
    // Looks every artist up again, as far as the service allows.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void open(const QString &artist);

Q_SIGNALS:
    void onlineChanged();
    void artistChanged();
    void isWorkingChanged();

private:
    void libraryChanged();
    void updateTiles();

    Services m_services;
    QString m_artist;
    QStringList m_libraryArtists;
    bool m_shown = false;
    ViewRowsModel *m_tiles;
};

} // namespace velmo
