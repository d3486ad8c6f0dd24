#include "velmo/online/online_endpoints.h"

using namespace velmo;

// Only https addresses are kept, and plain http on a loopback host; the
// iTunes address always ends in "/".
TEST(OnlineEndpointsTest, OnlySecureOrLoopbackAddresses)
{
    struct Case {
        const char *text;
        bool kept;
    };
    for (const Case &c :
        {Case {"https://musicbrainz.org", true}, Case {"http://127.0.0.1:8080", true}, Case {"http://[::1]:8080", true},
            Case {"http://localhost:8080", true}, Case {"http://musicbrainz.org", false},
            Case {"HTTP://musicbrainz.org", false}, Case {"ftp://127.0.0.1", false}, Case {"file:///etc/passwd", false},
            Case {"https://", false}, Case {"https://user:secret@musicbrainz.org", false}, Case {"", false}}) {
        SCOPED_TRACE(c.text);
        const OnlineEndpoints endpoints({{}, QString::fromUtf8(c.text), {}, {}, {}, {}, {}, {}});
        EXPECT_EQ(!endpoints.musicBrainz().isEmpty(), c.kept);
    }

    const OnlineEndpoints build = OnlineEndpoints::ofBuild();
    for (const QUrl &url : {build.iTunesSearch(), build.musicBrainz(), build.coverArtArchive(), build.lrclib(),
             build.acoustID(), build.gemini(), build.deezer(), build.wikipedia(), build.videoWebHost(),
             build.videoImageHost(), build.news()}) {
        SCOPED_TRACE(url.toString().toStdString());
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    }
    EXPECT_TRUE(build.iTunesSearch().path().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(build.contact().isEmpty());

    const OnlineEndpoints plain({QStringLiteral("https://itunes.example.invalid"),
        QStringLiteral("http://musicbrainz.org"), {}, {}, {}, QStringLiteral("www.last.fm"), QStringLiteral("me"), {}});
    EXPECT_EQ(plain.iTunesSearch(), QUrl(QStringLiteral("https://itunes.example.invalid/")));
    EXPECT_TRUE(plain.musicBrainz().isEmpty());
    EXPECT_EQ(serviceURL(plain.iTunesSearch(), QStringLiteral("search?term=a")),
        QUrl(QStringLiteral("https://itunes.example.invalid/search?term=a")));
    EXPECT_TRUE(serviceURL(plain.musicBrainz(), QStringLiteral("/ws/2/release-group")).isEmpty());
}
