/*
 * Checks both directions of the app's velmox links: parsing a text into a route with a payload,
 * and building a link from an identifier. The first test fixes what the parser accepts, refuses
 * and decodes. The second compares built links with their exact text, then feeds them back through
 * the parser and deepLinkIdentifier, so encoding and decoding must stay in step.
 */
#include "shared/mac_deep_link.h"

#include <gtest/gtest.h>

using namespace velmo;
using Route = MacDeepLink::Route;

// Links as text: the route and payload each one gives, or none.
TEST(DeepLinks, ParseOnTheTextExactly)
{
    struct Case {
        const char *link;
        std::optional<MacDeepLink> expected;
    };
    // Without a payload the result holds an empty string, as for the routes that take none.
    const auto route = [](Route r, const char *payload = "") {
        return std::optional(MacDeepLink {r, QString::fromUtf8(payload)});
    };
    // Scheme and host must match in case. Queries and fragments are cut off, and routes without a
    // payload ignore the path. For a payload, leading slashes are dropped and later ones kept:
    // "//a" gives "a", "/a/b" gives "a/b". Nothing left means no link.
    const Case cases[] = {
        {"velmox://now-playing", route(Route::nowPlaying)},
        {"velmox://now-playing/anything?x=1", route(Route::nowPlaying)},
        {"velmox://library/", route(Route::library)},
        {"velmox://shelf", route(Route::shelf)},
        {"velmox://search#top", route(Route::search)},
        {"velmox://add-music", route(Route::addMusic)},
        {"velmox://album", std::nullopt},
        {"velmox://album/", std::nullopt},
        {"velmox://album///", std::nullopt},
        {"velmox://album//a", route(Route::album, "a")},
        {"velmox://album/a%2Fb", route(Route::album, "a/b")},
        {"velmox://album/a/b", route(Route::album, "a/b")},
        {"velmox://album/a%1Fb?ignored",
            route(Route::album,
                "a\x1f"
                "b")},
        // Not UTF-8 once decoded, or not an escape: taken as written.
        {"velmox://album/%E0%A4", route(Route::album, "%E0%A4")},
        {"velmox://artist/100%", route(Route::artist, "100%")},
        {"velmox://artist/Caf%C3%A9", route(Route::artist, "Café")},
        {"velmox://playlist/not-a-uuid", route(Route::playlist, "not-a-uuid")},
        {"velmox:shelf", std::nullopt},
        {"velmox://Shelf", std::nullopt},
        {"velmox://settings", std::nullopt},
        {"VELMOX://shelf", std::nullopt},
        {"https://shelf", std::nullopt},
        {"velmox://", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MacDeepLink::parse(QString::fromUtf8(c.link)), c.expected) << c.link;
}

// Built links encode all but the unreserved characters and read back as the
// identifier they were built from.
TEST(DeepLinks, BuildersEncodeAndTheParserReadsBack)
{
    EXPECT_EQ(deepLinkURL(QStringLiteral("artist"), QStringLiteral("A/B & C")),
        QStringLiteral("velmox://artist/A%2FB%20%26%20C"));
    // The literal is split because a hex escape takes in every hex digit after it: "\x1fb" would
    // be read as one character.
    EXPECT_EQ(albumDeepLinkURL(QStringLiteral("a\x1f"
                                              "b")),
        QStringLiteral("velmox://album/a%1Fb"));
    EXPECT_EQ(albumDeepLinkURL(QString()), QStringLiteral("velmox://album/"));
    // An empty identifier still builds a link, but one the parser refuses.
    EXPECT_FALSE(MacDeepLink::parse(albumDeepLinkURL(QString())));
    EXPECT_EQ(MacDeepLink::parse(shelfDeepLinkURL), (MacDeepLink {Route::shelf, {}}));

    // "/leading" comes back whole because its slash is written as %2F, and only unencoded leading
    // slashes are dropped. "50% off" shows that the percent sign is itself encoded.
    const QStringList identifiers {QStringLiteral("/leading"), QStringLiteral("50% off"),
        QStringLiteral("Björk\x1f"
                       "Début"),
        QStringLiteral("a/b/c"), QStringLiteral("~-._")};
    const std::pair<const char *, Route> hosts[] {
        {"album", Route::album}, {"artist", Route::artist}, {"playlist", Route::playlist}};
    for (const auto &[host, route] : hosts) {
        for (const QString &identifier : identifiers) {
            const QString link = deepLinkURL(QString::fromLatin1(host), identifier);
            EXPECT_EQ(deepLinkIdentifier(link, QString::fromLatin1(host)), identifier) << qPrintable(link);
            EXPECT_EQ(MacDeepLink::parse(link), (MacDeepLink {route, identifier})) << qPrintable(link);
        }
    }
    // An identifier is given only when the link's host is the one asked for.
    EXPECT_FALSE(deepLinkIdentifier(QStringLiteral("velmox://album/x"), QStringLiteral("artist")));
}
