/*
 * Keeps the rows of the Videos screen in step with the library's artists, the filter text and the
 * videos the service holds. A change in any of the three rebuilds the whole tile list from the
 * stored artist names. Lookups are left to the service: this model asks for them and redraws on
 * its signal. The addresses a tile opens are built by static functions that use nothing but their
 * arguments.
 */
#include "velmo/aihub/mac_videos_view_model.h"

#include "platform/desktop/url_opener.h"
#include "platform/online_features.h"
#include "velmo/artists/mac_artist_video_service.h"
#include "velmo/library/mac_library.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace velmo {

// The artist names are read through m_services, since the parameter has been moved from by then;
// this relies on m_services being declared before m_libraryArtists.
MacVideosViewModel::MacVideosViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_libraryArtists(m_services.library.artistNames()),
      m_tiles(new ViewRowsModel({"name", "caption", "thumbnail", "hasVideo"}, this))
{
    connect(&m_services.library, &MacLibrary::tracksChanged, this, &MacVideosViewModel::libraryChanged);
    connect(&m_services.videos, &MacArtistVideoService::videosChanged, this, &MacVideosViewModel::updateTiles);
    connect(&m_services.videos, &MacArtistVideoService::isWorkingChanged, this, &MacVideosViewModel::isWorkingChanged);
    // Forwards the change to the screen; the switch starts no lookup from here.
    connect(&m_services.online, &OnlineFeatures::enabledChanged, this, &MacVideosViewModel::onlineChanged);
    // Fills the tiles from what the service already holds; a lookup waits for appeared().
    updateTiles();
}

MacVideosViewModel::~MacVideosViewModel() = default;

QStringList MacVideosViewModel::visibleArtists(const QStringList &artists, const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return artists;
    QStringList visible;
    for (const QString &name : artists) {
        if (name.contains(trimmed, Qt::CaseInsensitive))
            visible.append(name);
    }
    return visible;
}

std::optional<QUrl> MacVideosViewModel::watchAddress(const QUrl &host, const QString &videoID)
{
    static const QRegularExpression plainID(QStringLiteral("^[A-Za-z0-9_-]+$"));
    // "a_b-1" passes; "x&list=1" would add a parameter and is refused, as is an empty id, since
    // "+" needs one character.
    if (!host.isValid() || host.host().isEmpty() || !plainID.match(videoID).hasMatch())
        return std::nullopt;
    QUrl url = host;
    url.setPath(QStringLiteral("/watch"));
    url.setQuery(QStringLiteral("v=") + videoID);
    return url;
}

std::optional<QUrl> MacVideosViewModel::resultsAddress(const QUrl &host, const QString &artist)
{
    if (!host.isValid() || host.host().isEmpty())
        return std::nullopt;
    QUrl url = host;
    url.setPath(QStringLiteral("/results"));
    // Everything but the unreserved characters is encoded, "+" and "&" too,
    // so that a name never reads as another parameter or a space.
    url.setQuery(QStringLiteral("search_query=") + QString::fromLatin1(QUrl::toPercentEncoding(artist + kSearchSuffix)),
        QUrl::StrictMode);
    // Strict mode does not repair a malformed query but leaves the URL invalid, hence the second
    // check. "AC/DC" goes in as "AC%2FDC", followed by the encoded suffix.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

std::optional<QUrl> MacVideosViewModel::address(
    const QUrl &host, const QString &artist, const std::optional<MacArtistVideo> &video)
{
    // A video whose id is refused falls through to the search, so its tile still opens something.
    if (video) {
        if (std::optional<QUrl> watch = watchAddress(host, video->videoID))
            return watch;
    }
    return resultsAddress(host, artist);
}

bool MacVideosViewModel::isPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1String("..")) && !name.contains(QChar(0));
}

bool MacVideosViewModel::online() const
{
    return m_services.online.enabled();
}

void MacVideosViewModel::setArtist(const QString &artist)
{
    // Compares the text untrimmed, so an added space is a change and is signalled, though the
    // filter then shows the same tiles.
    if (artist == m_artist)
        return;
    m_artist = artist;
    Q_EMIT artistChanged();
    // Runs after the signal: a slot connected directly to artistChanged still sees the old rows.
    updateTiles();
}

bool MacVideosViewModel::isWorking() const
{
    return m_services.videos.isWorking();
}

void MacVideosViewModel::appeared()
{
    m_shown = true;
    m_services.videos.refresh(m_libraryArtists, m_services.online.enabled());
}

void MacVideosViewModel::disappeared()
{
    // Clears the flag alone; a lookup already under way is not stopped from here.
    m_shown = false;
}

void MacVideosViewModel::refresh()
{
    // Passes true where the other two calls pass the online switch's state, which leaves the
    // decision to the service.
    m_services.videos.refresh(m_libraryArtists, true);
}

void MacVideosViewModel::open(const QString &artist)
{
    // Without a cached video this opens the search page; without a usable host there is no address
    // and nothing opens.
    if (const std::optional<QUrl> url = address(m_services.videoHost, artist, m_services.videos.video(artist)))
        m_services.opener.open(*url);
}

void MacVideosViewModel::libraryChanged()
{
    QStringList artists = m_services.library.artistNames();
    // Track changes often leave the artists alone; stopping here spares a rebuild and a new
    // lookup. The comparison includes the order, so reordered names count as a change.
    if (artists == m_libraryArtists)
        return;
    m_libraryArtists = std::move(artists);
    updateTiles();
    // While hidden, the new list is only stored and appeared() passes it on later.
    if (m_shown)
        m_services.videos.refresh(m_libraryArtists, m_services.online.enabled());
}

void MacVideosViewModel::updateTiles()
{
    const QStringList visible = visibleArtists(m_libraryArtists, m_artist);
    const MacArtistVideoImageStore &store = m_services.videos.imageStore();
    QList<QVariantMap> rows;
    rows.reserve(visible.size());
    for (const QString &name : visible) {
        const std::optional<MacArtistVideo> video = m_services.videos.video(name);
        QString thumbnail;
        // The name is checked before it is joined to the store's folder; a refused name leaves the
        // thumbnail empty while the tile keeps its title and hasVideo.
        if (video && isPlainFileName(video->thumbnailFile)) {
            const QString path = store.filePath(video->thumbnailFile);
            if (!path.isEmpty())
                thumbnail = QUrl::fromLocalFile(path).toString();
        }
        // These keys must match the names given to ViewRowsModel in the constructor; change both
        // together.
        rows.append(
            {{QStringLiteral("name"), name}, {QStringLiteral("caption"), video ? video->title : kNoVideoCaption},
                {QStringLiteral("thumbnail"), thumbnail}, {QStringLiteral("hasVideo"), video.has_value()}});
    }
    m_tiles->setRows(std::move(rows));
}

} // namespace velmo
