#pragma once

#include "tests/support/fake_http_server.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace velmo::test {

// The iTunes Search service, MusicBrainz and the Cover Art Archive on one
// loopback fake, answering from tables the test fills: album searches by
// their exact term, artists' albums by the artist's name, release groups by
// the exact query. Images live under "/img/NAME/…" and
// "/release-group/ID/front-…"; every image exists unless listed missing.
struct FakeCatalogue {
    struct Album {
        QString title;
        QString artist;
        std::optional<int> year;
        // Names the image's folder; the title when empty.
        QString image;
    };
    struct Group {
        QString id;
        QString title;
        QString artist;
        QString firstReleaseDate;
    };

    QHash<QString, QList<Album>> albumsByTerm;
    QHash<QString, QList<Album>> albumsByArtist;
    QHash<QString, QList<Group>> groupsByQuery;
    // Paths answered 404.
    QSet<QByteArray> missingImages;
    // Delays by kind of request [ms]: "albums", "artist", "lookup",
    // "musicbrainz", "image"; or by a path.
    QHash<QString, int> delays;
    // The body of every image.
    QByteArray imageBody;

    // Installs the catalogue as the server's handler; the catalogue must not
    // change while requests arrive.
    void serveOn(FakeHttpServer &server) const;
    FakeHttpResponse answer(const RecordedRequest &request) const;

    // The path of an iTunes album's 600-pixel image.
    static QByteArray fullImagePath(const Album &album);
};

// What each recorded request asked, one line each: "albums TERM",
// "artist NAME", "lookup ID", "musicbrainz QUERY", "image PATH".
QStringList describeRequests(const QList<RecordedRequest> &requests);

} // namespace velmo::test
