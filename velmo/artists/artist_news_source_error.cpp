/*
 * Turns a kind of news failure into the sentence the user reads; toError wraps that same sentence,
 * so rewording it here also changes the Error's text.
 */
#include "velmo/artists/artist_news_source_error.h"

namespace velmo {

QString ArtistNewsSourceError::description() const
{
    switch (kind) {
    case Case::http:
        // 429 is HTTP's "Too Many Requests"; another status, such as 503, gets the general
        // sentence below.
        if (status == 429)
            return QStringLiteral("The news source is receiving too many requests. Please try again later.");
        return QStringLiteral("The news source is temporarily unavailable. Please try again later.");
    case Case::invalidArtist:
        return QStringLiteral("Enter an artist name to search for news.");
    case Case::invalidFeed:
        return QStringLiteral("The news source returned an unreadable feed. Please try again later.");
    case Case::responseTooLarge:
        return QStringLiteral("The news feed was too large to read. Please try again later.");
    }
    return {};
}

} // namespace velmo
