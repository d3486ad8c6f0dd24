// The web-picture provider's addresses and its decode at the size shown.
#include "tests/support/test_images.h"
#include "velmo/tools/remote_image_provider.h"

#include <gtest/gtest.h>

using namespace velmo;

// Only http and https addresses become sources, and a source's id gives its
// address back exactly; ids that are not ours give no address.
TEST(RemoteImageProvider, SourcesCarryWebAddressesOnly)
{
    const QUrl thumbnail(QStringLiteral("https://is1.example.com/img/Mix%20(Live)/200x200bb.jpg?a=1&b=%2F"));
    const QString source = RemoteImageProvider::source(thumbnail);
    ASSERT_TRUE(source.startsWith(QStringLiteral("image://remote/")));
    EXPECT_FALSE(source.mid(15).contains(QLatin1Char('/')));
    EXPECT_EQ(RemoteImageProvider::address(source.mid(15)), thumbnail);
    EXPECT_EQ(
        RemoteImageProvider::address(RemoteImageProvider::source(QUrl(QStringLiteral("http://127.0.0.1:8/x"))).mid(15)),
        QUrl(QStringLiteral("http://127.0.0.1:8/x")));

    for (const char *address : {"file:///etc/passwd", "ftp://example.com/a.jpg", "data:image/png;base64,AAAA",
             "/img/relative.jpg", "https://"}) {
        EXPECT_EQ(RemoteImageProvider::source(QUrl(QString::fromLatin1(address))), QString()) << address;
    }
    EXPECT_FALSE(RemoteImageProvider::address(QStringLiteral("not base64 at all!")).isValid());
}

// Decoded to cover the size shown, never larger than the picture; bytes that
// are no picture give no image.
TEST(RemoteImageProvider, DecodesAtTheSizeShown)
{
    const QByteArray wide = test::solidImage({400, 200}, Qt::blue);
    struct Case {
        QSize asked;
        QSize decoded;
    };
    const Case cases[] = {
        {{100, 100}, {200, 100}},
        {{0, 50}, {100, 50}},
        {{800, 800}, {400, 200}},
        {{}, {400, 200}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteImageProvider::decoded(wide, c.asked).size(), c.decoded)
            << c.asked.width() << "x" << c.asked.height();
    EXPECT_TRUE(RemoteImageProvider::decoded(QByteArray("<html>not found</html>"), {100, 100}).isNull());
}
