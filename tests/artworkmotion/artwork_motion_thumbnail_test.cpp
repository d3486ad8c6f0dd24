// Thumbnails of covers and the visible-change analysis over images made here.
#include "tests/artworkmotion/artwork_motion_fixtures.h"
#include "tests/support/test_images.h"
#include "velmo/artworkmotion/artwork_motion_recipe.h"
#include "velmo/artworkmotion/artwork_motion_thumbnail.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace velmo;
using test::movingTriangle;
using test::objectRecipe;
using test::textureRecipe;

namespace {

// Encodes the image and reads it back through fromImageData, so the tests below go through the
// same decoding as a real cover instead of building pixels by hand.
ArtworkMotionThumbnail thumbnailOf(const QImage &image)
{
    const std::optional<ArtworkMotionThumbnail> thumbnail
        = ArtworkMotionThumbnail::fromImageData(test::encodedImage(image));
    // A function that returns a value cannot use the ASSERT macros, so the failure is recorded and
    // the test runs on. The stand-by thumbnail has side 1 and its 1 * 1 * 4 bytes, which keeps
    // later sampling within bounds.
    if (!thumbnail) {
        ADD_FAILURE() << "no thumbnail";
        return ArtworkMotionThumbnail(1, QByteArray(4, '\0'));
    }
    return *thumbnail;
}

// The default size equals the thumbnail's side of 96, so a test can set one cover pixel and count
// on it reaching one sample point.
QImage filled(QColor colour, QSize size = {96, 96})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Holds the sample points of exactly one column, rows 2 to 93 of 96: the 92
// points that must change for the analysis to say yes.
const ArtworkMotionRegion kBand {0, 0, 0.05, 1};

} // namespace

TEST(ArtworkMotionThumbnail, APortraitCoverGivesItsCentreSquare)
{
    // The centre square of 300 x 600 is rows 150 to 449, just the blue part. Squeezing the whole
    // cover instead would put y = 0.05 at row 30 and y = 0.95 at row 570, both red.
    QImage portrait(300, 600, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    // The unnamed painter is destroyed at the end of the statement, so painting has ended before
    // the image is encoded.
    QPainter(&portrait).fillRect(0, 150, 300, 300, Qt::blue);
    const ArtworkMotionThumbnail thumbnail = thumbnailOf(portrait);
    ASSERT_EQ(thumbnail.side(), 96);
    ASSERT_EQ(thumbnail.pixels().size(), 96 * 96 * 4);
    for (double y : {0.05, 0.5, 0.95}) {
        const ArtworkMotionThumbnail::Colour colour = thumbnail.color(0.5, y);
        EXPECT_LT(colour.red, 0.05) << y;
        EXPECT_GT(colour.blue, 0.95) << y;
    }
    // Opaque pixels: the alpha byte is full.
    EXPECT_EQ(static_cast<unsigned char>(thumbnail.pixels()[3]), 255);

    // A landscape cover the same way round.
    QImage landscape(600, 300, QImage::Format_RGB32);
    landscape.fill(Qt::red);
    QPainter(&landscape).fillRect(150, 0, 300, 300, Qt::green);
    // The centre square starts at column 150, so x = 0.02 is column 156, which is green. Measured
    // over the full width it would be column 12, which is red.
    EXPECT_GT(thumbnailOf(landscape).color(0.02, 0.5).green, 0.95);
}

TEST(ArtworkMotionThumbnail, TheImagesOrientationIsApplied)
{
    // Red on the left, blue on the right, marked to be shown turned a
    // quarter clockwise: red on top once turned.
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::red);
    // Once turned, the picture is 100 x 200 and its centre square is red above the middle and blue
    // below. Without the turn, both points sampled below would fall near column 60, in the red
    // half, and the blue check would fail.
    QPainter(&stored).fillRect(100, 0, 100, 100, Qt::blue);
    QByteArray jpeg = test::encodedImage(stored, "JPEG");
    // An Exif segment whose only entry is the orientation 6.
    const QByteArray exif("\xff\xe1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2a\x00\x00\x00\x08"
                          "\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
        36);
    // Offset 2 is just behind the two-byte start-of-image marker that opens a JPEG. The segment
    // has to stand before the image data to be read as part of the header.
    jpeg.insert(2, exif);

    const std::optional<ArtworkMotionThumbnail> thumbnail = ArtworkMotionThumbnail::fromImageData(jpeg);
    ASSERT_TRUE(thumbnail);
    // JPEG is lossy, so the colours are held to a threshold and not to exact values.
    EXPECT_GT(thumbnail->color(0.1, 0.1).red, 0.8);
    EXPECT_GT(thumbnail->color(0.1, 0.9).blue, 0.8);
}

TEST(ArtworkMotionThumbnail, DataOverTheLimitOrNoImageGivesNone)
{
    // Bytes after the image's end are ignored by the decoder, not by the limit.
    QByteArray padded = test::encodedImage(filled(Qt::blue, {20, 20}));
    // Fills up to exactly kMaxImageBytes, which is still accepted. The single byte appended next
    // is the first size refused, so the limit itself is inclusive.
    padded.append(QByteArray(ArtworkMotionThumbnail::kMaxImageBytes - padded.size(), '\0'));
    EXPECT_TRUE(ArtworkMotionThumbnail::fromImageData(padded));
    padded.append('\0');
    EXPECT_FALSE(ArtworkMotionThumbnail::fromImageData(padded));
    EXPECT_FALSE(ArtworkMotionThumbnail::fromImageData(QByteArray("not an image")));
    EXPECT_FALSE(ArtworkMotionThumbnail::fromImageData(QByteArray()));
}

TEST(ArtworkMotionThumbnail, ColourSamplingKeepsToThePixelGrid)
{
    // Two by two: red, green / blue, white.
    const QByteArray pixels("\xff\x00\x00\xff\x00\xff\x00\xff\x00\x00\xff\xff\xff\xff\xff\xff", 16);
    // Side 2 needs 2 * 2 * 4 = 16 bytes, row by row with four bytes to a pixel. A coordinate is
    // multiplied by the side and cut down to a whole pixel: 0.49 gives 0.98, column 0, while 0.5
    // gives column 1. Values outside the grid go to the nearest edge, so 1.0 gives 1 and -0.3
    // gives 0.
    const ArtworkMotionThumbnail thumbnail(2, pixels);
    const struct {
        double x, y;
        double red, green, blue;
    } cases[] = {
        {0.25, 0.25, 1, 0, 0},
        {0.5, 0.0, 0, 1, 0},
        {0.49, 0.99, 0, 0, 1},
        {1.0, 1.0, 1, 1, 1},
        {-0.3, 2.0, 0, 0, 1},
    };
    for (const auto &c : cases) {
        const ArtworkMotionThumbnail::Colour colour = thumbnail.color(c.x, c.y);
        // Exact comparison works here because each channel is either empty or full, which gives
        // exactly 0 or 1.
        EXPECT_EQ(colour.red, c.red) << c.x << ", " << c.y;
        EXPECT_EQ(colour.green, c.green) << c.x << ", " << c.y;
        EXPECT_EQ(colour.blue, c.blue) << c.x << ", " << c.y;
    }
}

TEST(ArtworkMotionVisibleChange, TexturesChangeWhatTheirEffectCanShow)
{
    QImage stripes(96, 96, QImage::Format_RGB32);
    // Stripes one pixel wide make each column differ from its neighbours, so even a small sideways
    // shift of the picture shows.
    for (int x = 0; x < 96; ++x)
        QPainter(&stripes).fillRect(x, 0, 1, 96, x % 2 ? Qt::black : Qt::white);
    QImage orangeWithABluePoint = filled(QColor(255, 128, 0));
    // The band is 0.05 * 96 = 4.8 pixels wide, so column 2 lies inside it, and row 50 is among its
    // sampled rows. One blue point leaves 91 of the 92 needed, and the answer turns to no.
    orangeWithABluePoint.setPixelColor(2, 50, Qt::blue);
    // Runs from 0.1 to 0.9 both ways. The area kept free in the third water case runs from 0.05 to
    // 0.95 and covers it whole, so no point is left to change.
    const ArtworkMotionRegion wide {0.1, 0.1, 0.8, 0.8};
    // The two light covers sit on either side of the 0.18 limit: 46 / 255 is about 0.1804 and 45 /
    // 255 about 0.1765. Only the green channel differs between them.
    const struct {
        const char *name;
        ArtworkMotionRecipe recipe;
        QImage image;
        bool visible;
    } cases[] = {
        {"water over one colour", textureRecipe(ArtworkMotionEffect::water, {wide}), filled(Qt::darkCyan), false},
        {"water over stripes", textureRecipe(ArtworkMotionEffect::water, {wide}), stripes, true},
        {"water over stripes it may not touch",
            textureRecipe(ArtworkMotionEffect::water, {wide}, {{0.05, 0.05, 0.9, 0.9}}), stripes, false},
        {"flame over orange, every point", textureRecipe(ArtworkMotionEffect::flame, {kBand}),
            filled(QColor(255, 128, 0)), true},
        {"flame over orange but one point", textureRecipe(ArtworkMotionEffect::flame, {kBand}), orangeWithABluePoint,
            false},
        {"flame over blue", textureRecipe(ArtworkMotionEffect::flame, {wide}), filled(Qt::blue), false},
        {"light over a brightest channel of 0.18", textureRecipe(ArtworkMotionEffect::light, {kBand}),
            filled(QColor(20, 46, 10)), true},
        {"light over a brightest channel under 0.18", textureRecipe(ArtworkMotionEffect::light, {kBand}),
            filled(QColor(20, 45, 10)), false},
        {"an invalid recipe", textureRecipe(ArtworkMotionEffect::water, {}), stripes, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.recipe.showsVisibleChange(thumbnailOf(c.image)), c.visible) << c.name;
}

TEST(ArtworkMotionVisibleChange, PiecesChangeWhatTheyCarryOverItsSurroundings)
{
    // A bright triangle on black, moving sideways by 0.08.
    ArtworkMotionLayer layer = movingTriangle();
    // A shift of 0.08 is 7.68 pixels of 96. Rotation and scale are zeroed so that the sideways
    // move alone decides the result.
    layer.translationX = 0.08;
    layer.rotation = 0;
    layer.scale = 0;
    QImage cover = filled(Qt::black);
    {
        // The inner block ends the painter before the cover is encoded.
        QPainter painter(&cover);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        // Divided by 96, the corners are (0.4, 0.5), (0.6, 0.5) and (0.5, 0.7). With no pen, the
        // outline adds nothing to the shape.
        painter.drawPolygon(QPolygonF({{38.4, 48}, {57.6, 48}, {48, 67.2}}));
    }
    EXPECT_TRUE(objectRecipe({layer}).showsVisibleChange(thumbnailOf(cover)));
    // The piece moves here too, but white over white leaves each point the colour it was.
    EXPECT_FALSE(objectRecipe({layer}).showsVisibleChange(thumbnailOf(filled(Qt::white))));
}
