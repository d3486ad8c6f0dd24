/*
 * Turns the configured address strings into the URLs that the service clients use. The constructor
 * passes the service strings through serviceAddress, while the Last.fm web host and the contact
 * stay plain text, kept as given. ofBuild feeds it the build's macros, and serviceURL later joins
 * one of the stored bases with a request path.
 */
#include "velmo/online/online_endpoints.h"

#include "platform/network_session.h"

namespace velmo {

OnlineEndpoints::OnlineEndpoints(const Addresses &addresses)
    : m_iTunesSearch(serviceAddress(addresses.iTunesSearch)),
      m_musicBrainz(serviceAddress(addresses.musicBrainz)),
      m_coverArtArchive(serviceAddress(addresses.coverArtArchive)),
      m_lrclib(serviceAddress(addresses.lrclib)),
      m_lastFMProxy(serviceAddress(addresses.lastFMProxy)),
      m_lastFMWebHost(addresses.lastFMWebHost),
      m_contact(addresses.contact),
      m_acoustID(serviceAddress(addresses.acoustID)),
      m_videoWebHost(serviceAddress(addresses.videoWebHost)),
      m_videoImageHost(serviceAddress(addresses.videoImageHost)),
      m_gemini(serviceAddress(addresses.gemini)),
      m_deezer(serviceAddress(addresses.deezer)),
      m_wikipedia(serviceAddress(addresses.wikipedia)),
      m_news(serviceAddress(addresses.news))
{
    // An unset address must stay empty: giving it the path "/" would make isEmpty() false, and the
    // service would look configured.
    if (!m_iTunesSearch.isEmpty() && !m_iTunesSearch.path().endsWith(QLatin1Char('/')))
        m_iTunesSearch.setPath(m_iTunesSearch.path() + QLatin1Char('/'));
}

OnlineEndpoints OnlineEndpoints::ofBuild()
{
    // The values are matched to the fields of Addresses by position. Nearly identical strings
    // compile in any order, so a new field needs its macro at the same place here.
    return OnlineEndpoints({
        QStringLiteral(VELMO_ITUNES_SEARCH_URL),
        QStringLiteral(VELMO_MUSICBRAINZ_URL),
        QStringLiteral(VELMO_COVER_ART_ARCHIVE_URL),
        QStringLiteral(VELMO_LRCLIB_URL),
        QStringLiteral(VELMO_LASTFM_PROXY_URL),
        QStringLiteral(VELMO_LASTFM_WEB_HOST),
        QStringLiteral(VELMO_CONTACT_ADDRESS),
        QStringLiteral(VELMO_ACOUSTID_BASE_ADDRESS),
        QStringLiteral(VELMO_VIDEO_WEB_HOST_URL),
        QStringLiteral(VELMO_VIDEO_IMAGE_HOST_URL),
        QStringLiteral(VELMO_GEMINI_URL),
        QStringLiteral(VELMO_DEEZER_URL),
        QStringLiteral(VELMO_WIKIPEDIA_URL),
        QStringLiteral(VELMO_NEWS_URL),
    });
}

QUrl serviceURL(const QUrl &base, const QString &path)
{
    if (base.isEmpty())
        return {};
    QString text = base.toString(QUrl::FullyEncoded);
    if (path.startsWith(QLatin1Char('/')) && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // Strict parsing does not repair the text, so `path` must arrive already percent-encoded, as
    // the base is.
    const QUrl url(text + path, QUrl::StrictMode);
    return isWebAddress(url) ? url : QUrl();
}

} // namespace velmo
