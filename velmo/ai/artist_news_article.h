#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

namespace velmo {

// One headline of an artist's news: the headline without its publisher's
// ending, the publisher, the https link into the news site, and when it was
// published.
struct ArtistNewsArticle {
    QString headline;
    QString publisher;
    QUrl url;
    QDateTime published;

    friend bool operator==(const ArtistNewsArticle &, const ArtistNewsArticle &) = default;
};

// What the news of one artist came to: the lead headline, the summary (or
// the headline list standing in for one) and at most three articles, newest
// first.
struct ArtistNewsResult {
    QString headline;
    QString summary;
    QList<ArtistNewsArticle> articles;

    friend bool operator==(const ArtistNewsResult &, const ArtistNewsResult &) = default;
};

} // namespace velmo
