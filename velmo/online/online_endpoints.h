#pragma once

#include <QString>
#include <QUrl>

namespace velmo {

// Where the online services of the application live. The application uses
// this build's public https addresses; tests give their fake's. An address is
// kept only when it is https, or http on a loopback host; any other leaves
// the service unset (an empty address), and its clients send nothing.
class OnlineEndpoints {
public:
    struct Addresses {
        QString iTunesSearch; // ends in "/": "search" and "lookup" follow it
        QString musicBrainz;
        QString coverArtArchive;
        QString lrclib;
        QString lastFMProxy; // empty: this build has no proxy
        QString lastFMWebHost; // a host name, not an address
        QString contact; // carried in the User-Agent of some services
        QString acoustID; // fingerprint lookups go to its "/v2/lookup"
        QString videoWebHost; // the video service's pages: "/results"
        QString videoImageHost; // its thumbnails: "/vi/<id>/hq720.jpg"
        QString gemini; // the Gemini API: "/v1beta/models/…" follows it
        QString deezer; // the artist search, "/search/artist"
        QString wikipedia; // the English-language Wikipedia: page summaries and search
        QString news; // the news search site: "/rss/search", its articles under "/rss/articles/"
    };

    explicit OnlineEndpoints(const Addresses &addresses);
    // The addresses compiled into this build.
    static OnlineEndpoints ofBuild();

    const QUrl &iTunesSearch() const { return m_iTunesSearch; }
    const QUrl &musicBrainz() const { return m_musicBrainz; }
    const QUrl &coverArtArchive() const { return m_coverArtArchive; }
    const QUrl &lrclib() const { return m_lrclib; }
    const QUrl &lastFMProxy() const { return m_lastFMProxy; }
    const QString &lastFMWebHost() const { return m_lastFMWebHost; }
    const QString &contact() const { return m_contact; }
    const QUrl &acoustID() const { return m_acoustID; }
    const QUrl &videoWebHost() const { return m_videoWebHost; }
    const QUrl &videoImageHost() const { return m_videoImageHost; }
    const QUrl &gemini() const { return m_gemini; }
    const QUrl &deezer() const { return m_deezer; }
    const QUrl &wikipedia() const { return m_wikipedia; }
    const QUrl &news() const { return m_news; }

private:
    QUrl m_iTunesSearch;
    QUrl m_musicBrainz;
    QUrl m_coverArtArchive;
    QUrl m_lrclib;
    QUrl m_lastFMProxy;
    QString m_lastFMWebHost;
    QString m_contact;
    QUrl m_acoustID;
    QUrl m_videoWebHost;
    QUrl m_videoImageHost;
    QUrl m_gemini;
    QUrl m_deezer;
    QUrl m_wikipedia;
    QUrl m_news;
};

// `base` followed by `path`, as text; an empty address when `base` is empty
// or the result is not an http(s) address.
QUrl serviceURL(const QUrl &base, const QString &path);

} // namespace velmo
