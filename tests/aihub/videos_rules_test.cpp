// The Videos screen's rules: the filter, the addresses a tile opens, and
// which thumbnail names stay in the cache folder.
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/mac_artist_video.h"

#include <gtest/gtest.h>

using namespace velmo;
using Model = MacVideosViewModel;

TEST(VideosRules, TheFilterIgnoresCaseAndBlankEnds)
{
    const QStringList artists {
        QStringLiteral("Artist One"), QStringLiteral("OWL City"), QStringLiteral("The Night Owls")};
    // The typed text is trimmed to "owl" and looked for anywhere in a name, so "OWL City" and "The
    // Night Owls" both match. The result keeps the order of the input list.
    EXPECT_EQ(Model::visibleArtists(artists, QStringLiteral(" owl ")),
        QStringList({QStringLiteral("OWL City"), QStringLiteral("The Night Owls")}));
    // Spaces and a line break trim to nothing, which counts as no filter: the whole list comes
    // back, not an empty one.
    EXPECT_EQ(Model::visibleArtists(artists, QStringLiteral(" \n ")), artists);
    EXPECT_TRUE(Model::visibleArtists(artists, QStringLiteral("zebra")).isEmpty());
}

TEST(VideosRules, ATileOpensThePlainWatchPageElseTheEncodedSearch)
{
    const QUrl host(QStringLiteral("https://video.example"));
    // The encoded words that follow the artist in a search address, so the cases below differ just
    // in the artist part.
    const QString search = QStringLiteral("%20official%20music%20video%20live%20performance%20interview");
    const struct {
        const char *artist;
        const char *videoID; // nullptr: no cached video
        QString opened;
    } cases[] = {
        {"Artist One", "dQw4w9WgXcQ_-", QStringLiteral("https://video.example/watch?v=dQw4w9WgXcQ_-")},
        {"Artist One", nullptr, QStringLiteral("https://video.example/results?search_query=Artist%20One") + search},
        {"A", "x&list=y", QStringLiteral("https://video.example/results?search_query=A") + search},
        {"A", "../../x", QStringLiteral("https://video.example/results?search_query=A") + search},
        {"A", "", QStringLiteral("https://video.example/results?search_query=A") + search},
        {"Simon & Garfunkel + Co#1", nullptr,
            QStringLiteral("https://video.example/results?search_query=Simon%20%26%20Garfunkel%20%2B%20Co%231")
                + search},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.artist);
        std::optional<MacArtistVideo> video;
        // An empty id still makes a video, unlike nullptr. That keeps "no cached video" and "a
        // cached video with an unusable id" apart, though both must end in the search.
        if (c.videoID)
            video = MacArtistVideo {QString::fromUtf8(c.artist), QString::fromUtf8(c.videoID), {}, {}, {}};
        const std::optional<QUrl> url = Model::address(host, QString::fromUtf8(c.artist), video);
        ASSERT_TRUE(url.has_value());
        // The default toString() form would turn %20 back into a space, so the encoding could not
        // be compared.
        EXPECT_EQ(url->toString(QUrl::FullyEncoded), c.opened);
    }
    // Without a host there is no address at all, rather than a relative one.
    EXPECT_EQ(Model::address(QUrl(), QStringLiteral("A"), std::nullopt), std::nullopt);
}

TEST(VideosRules, OnlyPlainThumbnailNamesAreRead)
{
    for (const char *name : {"thumb.jpg", "a-b_c.jpeg"})
        EXPECT_TRUE(Model::isPlainFileName(QString::fromUtf8(name))) << name;
    // Two dots in a row are refused even inside a name, as in "a..jpg", and a backslash counts as
    // a separator like the slash.
    for (const char *name : {"", "..", "../thumb.jpg", "a/b.jpg", "a\\b.jpg", "a..jpg", "/etc/passwd"})
        EXPECT_FALSE(Model::isPlainFileName(QString::fromUtf8(name))) << name;
}
