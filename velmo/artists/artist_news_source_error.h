#pragma once

#include "platform/result.h"

#include <QString>

namespace velmo {

// What went wrong with the news source, with the sentence the user sees.
struct ArtistNewsSourceError {
    enum class Case { http, invalidArtist, invalidFeed, responseTooLarge };

    Case kind = Case::invalidFeed;
    // http: the answer's status.
    int status = 0;

    static ArtistNewsSourceError http(int status) { return {Case::http, status}; }
    static ArtistNewsSourceError invalidArtist() { return {Case::invalidArtist, 0}; }
    static ArtistNewsSourceError invalidFeed() { return {Case::invalidFeed, 0}; }
    static ArtistNewsSourceError responseTooLarge() { return {Case::responseTooLarge, 0}; }

    QString description() const;
    Error toError() const { return Error::failure(description()); }
    friend bool operator==(const ArtistNewsSourceError &, const ArtistNewsSourceError &) = default;
};

} // namespace velmo
