#pragma once

#include <QString>

#include <optional>

namespace velmo {

// A "velmox://" link as the application routes it. Links are parsed and built
// as text: a URL class would lower-case the host and rewrite escapes.
struct MacDeepLink {
    enum class Route { nowPlaying, library, shelf, search, addMusic, album, artist, playlist };

    Route route = Route::library;
    // The decoded identifier of `album`, `artist` and `playlist`.
    QString identifier;

    friend bool operator==(const MacDeepLink &, const MacDeepLink &) = default;

    // Nothing for another scheme, a link without a host, an unknown host or a
    // payload route without a payload.
    static std::optional<MacDeepLink> parse(const QString &url);
};

// "velmox://" + host + "/" + the identifier's UTF-8 bytes percent-encoded
// except letters, digits and "-._~".
QString deepLinkURL(const QString &host, const QString &identifier);
QString albumDeepLinkURL(const QString &albumKey);
// The payload of a link to `expectedHost`: the path without its leading
// slashes, percent-decoded, or as written when it does not decode.
std::optional<QString> deepLinkIdentifier(const QString &url, const QString &expectedHost);

inline const QString nowPlayingDeepLinkURL = QStringLiteral("velmox://now-playing");
inline const QString libraryDeepLinkURL = QStringLiteral("velmox://library");
inline const QString shelfDeepLinkURL = QStringLiteral("velmox://shelf");

} // namespace velmo
