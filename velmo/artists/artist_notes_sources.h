#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class NetworkSession;
class OnlineEndpoints;

// The two public sources of the artist notes: Deezer's artist search gives
// a photo, the English-language Wikipedia a biography (its page summary,
// else its search). Each answer must be about the artist asked for. Every
// failure, rejection or time-out is an absent answer; nothing is retried.
// Keeps no state; used from the main thread (the network session's).
class ArtistNotesSources {
public:
    static constexpr int kTimeoutMs = 8000;
    // Shorter extracts are no biography.
    static constexpr qsizetype kMinimumExtract = 41;

    // Both must outlive the sources.
    ArtistNotesSources(NetworkSession &session, const OnlineEndpoints &endpoints);

    // "Velmo/1.0 (" and the product's web address, ")".
    static QByteArray userAgent();
    // Whether the bytes hold an image a reader can decode.
    static bool holdsImage(const QByteArray &bytes);

    // The body of an HTTP 2xx answer to a GET of an http(s) address.
    QCoro::Task<std::optional<QByteArray>> fetchData(QUrl url) const;
    // fetchData, parsed as JSON.
    QCoro::Task<std::optional<QJsonDocument>> fetchJSON(QUrl url) const;

    // The picture of the first artist Deezer finds, when it is the artist
    // asked for, as served.
    QCoro::Task<std::optional<QByteArray>> fetchDeezerPhoto(QString artist) const;
    // The lead paragraph of the artist's page summary; failing that, of the
    // search's best page about the musician.
    QCoro::Task<std::optional<QString>> fetchWikipediaBiography(QString artist) const;
    QCoro::Task<std::optional<QString>> searchWikipediaBiography(QString artist) const;

    // The summary's address for an artist: the trimmed name with "_" for
    // blanks, one path segment (a "/" is encoded too). Empty when that
    // makes no address.
    QUrl summaryURL(const QString &artist) const;
    // Whether a page (its title without a trailing qualifier in brackets)
    // names the artist and its description or extract says it is about a
    // musician.
    static bool isMusicianPage(
        const QString &artist, const QString &title, const std::optional<QString> &description, const QString &extract);

private:
    NetworkSession &m_session;
    const OnlineEndpoints &m_endpoints;
};

} // namespace velmo
