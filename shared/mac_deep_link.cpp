/*
 * Builds and parses the application's links as plain text. Building percent-encodes the
 * identifier's UTF-8 bytes; parsing cuts a link into scheme, host and still encoded path, looks
 * the host up in a table of routes and, for a route with a payload, decodes the path. Cutting
 * comes before decoding, so an encoded "/", "?" or "#" inside an identifier survives the round
 * trip.
 */
#include "shared/mac_deep_link.h"

#include <QByteArray>
#include <QStringDecoder>

#include <array>

namespace velmo {

namespace {

// Compared case-sensitively. The ready-made links in the header spell the scheme out themselves,
// so a change here has to be made there too.
const QString kScheme = QStringLiteral("velmox");

// The scheme, host and encoded path of a link; nothing when it has no
// "scheme://" form.
struct LinkParts {
    QString scheme;
    QString host;
    QString path;
};

std::optional<LinkParts> split(const QString &url)
{
    const qsizetype colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    LinkParts parts;
    parts.scheme = url.left(colon);
    const QStringView rest = QStringView(url).mid(colon + 1);
    // "velmox:album" ends here with a scheme and an empty host, which both callers refuse.
    if (!rest.startsWith(QLatin1String("//")))
        return parts;
    const QStringView afterSlashes = rest.mid(2);
    qsizetype end = 0;
    while (end < afterSlashes.size() && afterSlashes[end] != QLatin1Char('/') && afterSlashes[end] != QLatin1Char('?')
        && afterSlashes[end] != QLatin1Char('#'))
        ++end;
    parts.host = afterSlashes.left(end).toString();
    qsizetype pathEnd = end;
    while (pathEnd < afterSlashes.size() && afterSlashes[pathEnd] != QLatin1Char('?')
        && afterSlashes[pathEnd] != QLatin1Char('#'))
        ++pathEnd;
    parts.path = afterSlashes.mid(end, pathEnd - end).toString();
    return parts;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-escapes as UTF-8 bytes; nothing when an escape is malformed or the
// bytes are not UTF-8.
std::optional<QString> percentDecoded(const QString &text)
{
    const QByteArray written = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(written.size());
    for (qsizetype i = 0; i < written.size(); ++i) {
        if (written[i] != '%') {
            bytes.append(written[i]);
            continue;
        }
        // Both digits must be there: in "%4" the index 0 + 2 reaches the size 2 and fails, while
        // "%41" passes and gives 0x41, "A".
        if (i + 2 >= written.size())
            return std::nullopt;
        const int high = hexValue(written[i + 1]);
        const int low = hexValue(written[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless, so a character cut off at the end counts as an error instead of being held for a
    // next call. The decoding runs on the assignment to QString; hasError() means something only
    // after it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool isUnreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

} // namespace

QString deepLinkURL(const QString &host, const QString &identifier)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString encoded;
    for (const char byte : identifier.toUtf8()) {
        if (isUnreserved(byte)) {
            encoded.append(QLatin1Char(byte));
        } else {
            // Unsigned, because a negative char would index outside kHex. The two UTF-8 bytes of
            // "é", 0xC3 and 0xA9, become "%C3%A9".
            const auto value = static_cast<unsigned char>(byte);
            encoded.append(QLatin1Char('%'));
            encoded.append(QLatin1Char(kHex[value >> 4]));
            encoded.append(QLatin1Char(kHex[value & 0xF]));
        }
    }
    return kScheme + QStringLiteral("://") + host + QLatin1Char('/') + encoded;
}

QString albumDeepLinkURL(const QString &albumKey)
{
    return deepLinkURL(QStringLiteral("album"), albumKey);
}

std::optional<QString> deepLinkIdentifier(const QString &url, const QString &expectedHost)
{
    const std::optional<LinkParts> parts = split(url);
    if (!parts || parts->scheme != kScheme || parts->host.isEmpty() || parts->host != expectedHost)
        return std::nullopt;
    // Slashes are stripped before decoding: an identifier "/x" is written as "%2Fx" and keeps its
    // own slash.
    qsizetype start = 0;
    while (start < parts->path.size() && parts->path[start] == QLatin1Char('/'))
        ++start;
    const QString payload = parts->path.mid(start);
    if (payload.isEmpty())
        return std::nullopt;
    // A payload such as "100%" has no complete escape and is returned unchanged.
    return percentDecoded(payload).value_or(payload);
}

std::optional<MacDeepLink> MacDeepLink::parse(const QString &url)
{
    const std::optional<LinkParts> parts = split(url);
    if (!parts || parts->scheme != kScheme || parts->host.isEmpty())
        return std::nullopt;
    struct Host {
        const char *name;
        Route route;
        bool payload;
    };
    static constexpr std::array<Host, 8> kHosts {
        {{"now-playing", Route::nowPlaying, false}, {"library", Route::library, false}, {"shelf", Route::shelf, false},
            {"search", Route::search, false}, {"add-music", Route::addMusic, false}, {"album", Route::album, true},
            {"artist", Route::artist, true}, {"playlist", Route::playlist, true}}};
    for (const Host &host : kHosts) {
        if (parts->host != QLatin1String(host.name))
            continue;
        if (!host.payload)
            return MacDeepLink {host.route, {}};
        const std::optional<QString> identifier = deepLinkIdentifier(url, parts->host);
        if (!identifier)
            return std::nullopt;
        return MacDeepLink {host.route, *identifier};
    }
    return std::nullopt;
}

} // namespace velmo
