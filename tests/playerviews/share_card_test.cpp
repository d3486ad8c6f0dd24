// The share card: its time texts, its layout as a pure function of the
// texts' sizes, the fitting of title and artist, the badge's case mapping,
// and the rendered 1080 × 1920 picture.
#include "velmo/playerviews/mac_now_playing_share_card.h"
#include "velmo/playerviews/mac_now_playing_share_composer.h"
#include "velmo/playerviews/share_card_layout.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmo;

namespace {

// Tests that need a card start from this data. It sets no cover, so a render shows the placeholder
// unless artwork is added. The times read 1:23 elapsed and -2:42 left, and the two accents share
// no colour channel, so one pixel can tell which appearance was drawn.
MacNowPlayingShareCardData card(const QString &title, const QString &artist = QStringLiteral("Ava Lune"))
{
    MacNowPlayingShareCardData data;
    data.title = title;
    data.artist = artist;
    data.quality = QStringLiteral("Lossless \u00B7 FLAC \u00B7 96 kHz");
    data.elapsed = 83.4;
    data.duration = 245;
    // Red in the light appearance, green in the dark one.
    data.accent = {QColor(255, 0, 0), QColor(0, 255, 0)};
    return data;
}

// The bar heights come from the composer, as they do in the layout test below, so rendered and
// hand-measured cards carry the same bars.
MacNowPlayingShareCard standardCard(const MacNowPlayingShareCardData &data, bool includePlaybackTime = true)
{
    return MacNowPlayingShareCard(data, includePlaybackTime, MacNowPlayingShareComposer::standardEqualizerHeights());
}

// Compares the three channels separately and leaves alpha out. The tolerance absorbs small shifts
// from scaling and gradients, where an exact match would be brittle.
bool near(QColor actual, QColor expected, int tolerance)
{
    return std::abs(actual.red() - expected.red()) <= tolerance
        && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

} // namespace

// Seconds become a whole number before they are split, so 59.5 turns into 60 and reads 1:00, not
// 0:60. Minutes do not roll over into hours: 3725 is 62 × 60 + 5 and reads 62:05, unlike the queue
// rows, which show 1:02:05.
TEST(ShareCardTest, TimeTextsRoundHalvesAwayFromZeroAndNeverStop)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinity and a huge finite number part ways: infinity shows 0:00, while 1e300 is held at
    // 2^63 - 1 = 9223372036854775807 seconds, which is 153722867280912930 minutes and 7 seconds.
    // Converting such a double to a 64-bit integer without a cap would be undefined behaviour.
    const struct {
        double seconds;
        const char *text;
    } times[] = {
        {0, "0:00"},
        {0.4, "0:00"},
        {0.5, "0:01"},
        {59.5, "1:00"},
        {-0.5, "0:00"},
        {-3, "0:00"},
        {161.6, "2:42"},
        {3725, "62:05"},
        {std::nan(""), "0:00"},
        {inf, "0:00"},
        {-inf, "0:00"},
        // Past the 64-bit range: held at its largest whole number.
        {1e300, "153722867280912930:07"},
        {9.3e18, "153722867280912930:07"},
    };
    for (const auto &c : times)
        EXPECT_EQ(MacNowPlayingShareCard::timeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

    // The gap is 17 spaces whatever the lengths of the two times. The minus sign belongs to the
    // line, not to timeText, so nothing left still reads -0:00.
    const QString gap(17, QLatin1Char(' '));
    // The second time is what remains: 245 - 83.4 = 161.6, shown as 2:42. Elapsed time past the
    // end, 300 of 245, leaves zero, and a NaN elapsed time leaves zero too rather than the full
    // 4:05.
    const struct {
        double elapsed;
        double duration;
        QString line;
    } lines[] = {
        {83.4, 245, QStringLiteral("1:23") + gap + QStringLiteral("-2:42")},
        {300, 245, QStringLiteral("5:00") + gap + QStringLiteral("-0:00")},
        {0, 0, QStringLiteral("0:00") + gap + QStringLiteral("-0:00")},
        {std::nan(""), 245, QStringLiteral("0:00") + gap + QStringLiteral("-0:00")},
        {10, 1e300, QStringLiteral("0:10") + gap + QStringLiteral("-153722867280912930:07")},
    };
    for (const auto &c : lines) {
        MacNowPlayingShareCardData data = card(QStringLiteral("T"));
        data.elapsed = c.elapsed;
        data.duration = c.duration;
        EXPECT_EQ(standardCard(data).playbackTimeLine(), c.line) << c.elapsed << " " << c.duration;
    }
}

TEST(ShareCardTest, TheGapsShareWhatTheContentLeaves)
{
    // Plain numbers stand for the measured texts, so no font is involved and the expected
    // positions can be worked out by hand.
    ShareCardMeasures measures;
    measures.titleHeight = 92;
    measures.artistHeight = 47;
    measures.badge = QSizeF(400, 58);
    measures.timeLineHeight = 31;
    measures.footer = QSizeF(220, 39);
    measures.equalizerHeights = MacNowPlayingShareComposer::standardEqualizerHeights();

    // From top to bottom: gap, artwork, 44 and the 50 high bar row, gap, text block, gap, footer,
    // and 118 kept free below it. These sizes take 1232 of 1920, which leaves 688, or about 229.33
    // for each gap.
    const ShareCardLayout with = layOutShareCard(measures);
    // Fixed: 690 + 44 + 50, the text block (92 + 17 + 47 + 17 + 58 + 17 + 12 + 31), the footer and 118.
    const double even = (1920 - (690 + 94 + 291 + 39 + 118)) / 3.0;
    for (double gap : with.gaps)
        EXPECT_DOUBLE_EQ(gap, even);
    // Items are centred on the 1080 width, so the artwork starts at (1080 - 690) / 2 = 195. The
    // title's box is not its measured width but the canvas less 84 on both sides: 912.
    EXPECT_EQ(with.artwork, QRectF(195, even, 690, 690));
    EXPECT_DOUBLE_EQ(with.footer.bottom(), 1920 - 118);
    EXPECT_DOUBLE_EQ(with.footer.x(), (1080 - 220) / 2.0);
    EXPECT_EQ(with.title, QRectF(84, even + 784 + even, 912, 92));
    EXPECT_DOUBLE_EQ(with.badge.x(), 340);
    EXPECT_DOUBLE_EQ(with.timeLine.top(), with.badge.bottom() + 17 + 12);

    // The bars: 91 wide in all, 9 apart, centred on the row's middle.
    EXPECT_EQ(with.equalizer, QRectF(494.5, with.artwork.bottom() + 44, 91, 50));
    // An assertion, because the loop below indexes the bars. Five bars of 11 and four spaces of 9
    // make 91, hence the step of 20. Bars of different heights share a middle, not a base line.
    ASSERT_EQ(with.bars.size(), 5);
    const double heights[] = {20.16, 36.48, 48, 31.2, 16.32};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(with.bars[i].x(), 494.5 + i * 20);
        EXPECT_DOUBLE_EQ(with.bars[i].width(), 11);
        EXPECT_NEAR(with.bars[i].height(), heights[i], 1e-9);
        EXPECT_NEAR(with.bars[i].center().y(), with.equalizer.center().y(), 1e-9);
    }

    // No time line: its line, its 12 and the spacing before it go to the gaps.
    ShareCardMeasures without = measures;
    // An unset height means the card has no time line, so the spacing around it goes as well: 31 +
    // 12 + 17 = 60, which adds 20 to each gap.
    without.timeLineHeight.reset();
    const ShareCardLayout shorter = layOutShareCard(without);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(shorter.gaps[i], with.gaps[i] + (31 + 12 + 17) / 3.0);
    EXPECT_TRUE(shorter.timeLine.isEmpty());
    EXPECT_DOUBLE_EQ(shorter.footer.bottom(), 1920 - 118);

    // No bars: the row keeps its place.
    ShareCardMeasures noBars = measures;
    noBars.equalizerHeights.clear();
    const ShareCardLayout empty = layOutShareCard(noBars);
    EXPECT_TRUE(empty.bars.isEmpty());
    EXPECT_EQ(empty.title, with.title);
    EXPECT_DOUBLE_EQ(empty.equalizer.height(), 50);

    // Less room: a gap whose share is too small keeps its minimum.
    const struct {
        // The title's height is used to eat up the free space: 92 + 688 - 300 = 480 leaves 300.
        // The minimums are 134, 78 and 0 from the top. A gap held at its minimum leaves the
        // sharing and the rest is divided again, so one short gap can make the next one short.
        double titleHeight;
        std::array<double, 3> gaps;
    } tight[] = {
        // 300 left: 100 each is below 134; the other two share 166.
        {92 + (3 * even - 300), {134, 83, 83}},
        // 250 left: then 58 is below 78 as well.
        {92 + (3 * even - 250), {134, 78, 38}},
        // Nothing left: all at their minimums, overflowing both edges evenly.
        {92 + 3 * even + 100, {134, 78, 0}},
    };
    for (const auto &c : tight) {
        ShareCardMeasures m = measures;
        m.titleHeight = c.titleHeight;
        const ShareCardLayout layout = layOutShareCard(m);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(layout.gaps[i], c.gaps[i], 1e-9) << c.titleHeight << " gap " << i;
    }
    // The last case above again, now for positions. The title is 100 too tall and the minimums
    // need 212 more, so 312 does not fit and 156 goes over each edge: the artwork starts at -156 +
    // 134 = -22 and the footer ends at 1802 + 156 = 1958.
    ShareCardMeasures overfull = measures;
    overfull.titleHeight = 92 + 3 * even + 100;
    const ShareCardLayout spilled = layOutShareCard(overfull);
    const double over = 100 + 134 + 78; // beyond the canvas
    EXPECT_NEAR(spilled.artwork.top(), -over / 2 + 134, 1e-9);
    EXPECT_NEAR(spilled.footer.bottom(), 1920 - 118 + over / 2, 1e-9);
}

TEST(ShareCardTest, TitleAndArtistShrinkBeforeTheyAreCut)
{
    // The stages in order: one line, two lines at full size, two lines at a smaller scale, then a
    // cut. The last two titles are cut for different shapes of text: one offers no space to break
    // at, the other has one after each word.
    const struct {
        QString title;
        int lines;
        bool shrunk;
        bool truncated;
    } titles[] = {
        {QStringLiteral("Night Drive"), 1, false, false},
        {QStringLiteral("Harbour Lights at the End of the Long Summer"), 2, false, false},
        {QStringLiteral("Harbour Lights at the End of the Long Summer, Reprised Live"), 2, true, false},
        {QString(300, QLatin1Char('x')), 2, true, true},
        {QStringLiteral("Word ").repeated(60), 2, true, true},
    };
    for (const auto &c : titles) {
        const FittedText title = standardCard(card(c.title)).title();
        EXPECT_EQ(title.lines.size(), c.lines) << c.title.toStdString();
        EXPECT_EQ(title.scale < 1, c.shrunk) << c.title.toStdString() << " at " << title.scale;
        EXPECT_GE(title.scale, 0.65) << c.title.toStdString();
        EXPECT_EQ(title.truncated, c.truncated) << c.title.toStdString();
        // U+2026 is the ellipsis. Comparing for equality checks both ways: a cut title ends with
        // it, and a title that fits does not.
        EXPECT_EQ(title.lines.constLast().endsWith(QChar(0x2026)), c.truncated)
            << title.lines.constLast().toStdString();
        // A cut is accepted only once shrinking has reached its floor, so the font must stand at
        // 74 × 0.65 = 48.1 points.
        if (c.truncated) {
            EXPECT_DOUBLE_EQ(title.font.pointSizeF(), 74 * 0.65);
        }
    }

    // The artist has a single line and a higher floor, 0.70, so a long name shrinks where a title
    // would first wrap.
    const struct {
        QString artist;
        bool shrunk;
        bool truncated;
    } artists[] = {
        {QStringLiteral("Ava Lune"), false, false},
        {QStringLiteral("The Exceedingly Long Named Philharmonic Orchestra of the Night"), true, false},
        {QStringLiteral("Artist ").repeated(40), true, true},
    };
    for (const auto &c : artists) {
        const FittedText artist = standardCard(card(QStringLiteral("T"), c.artist)).artist();
        EXPECT_EQ(artist.lines.size(), 1) << c.artist.toStdString();
        EXPECT_EQ(artist.scale < 1, c.shrunk) << c.artist.toStdString() << " at " << artist.scale;
        EXPECT_GE(artist.scale, 0.70);
        EXPECT_EQ(artist.truncated, c.truncated) << c.artist.toStdString();
        EXPECT_EQ(artist.lines.constFirst().endsWith(QChar(0x2026)), c.truncated);
    }
}

TEST(ShareCardTest, TheBadgeUpperCasesTheSameInEveryLocale)
{
    // Turkish upper-cases i to a dotted capital, so a mapping that followed the locale would spoil
    // "mix". The default locale is shared by the whole process and has to be put back; the checks
    // in between are EXPECTs, which do not leave the test early and skip that.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    MacNowPlayingShareCardData data = card(QStringLiteral("T"));
    // One letter can become two: ß turns into SS, so six letters give a badge of seven.
    const struct {
        const char *quality;
        const char *badge;
    } cases[] = {
        {"lossless · flac · 44.1 kHz", "LOSSLESS · FLAC · 44.1 KHZ"},
        {"straße", "STRASSE"},
        {"mix", "MIX"},
        {"", ""},
    };
    for (const auto &c : cases) {
        data.quality = QString::fromUtf8(c.quality);
        EXPECT_EQ(standardCard(data).badgeText(), QString::fromUtf8(c.badge)) << c.quality;
    }
    QLocale::setDefault(before);
}

TEST(ShareCardTest, TheRenderedCardShowsItsCoverOrThePlaceholderInTheAskedAppearance)
{
    MacNowPlayingShareCardData data = card(QStringLiteral("Night Drive"));
    // A flat colour survives scaling, so it can be looked for at different points of the cover. At
    // 3:2, filling a 690 square makes the picture 1035 wide, and 345 of that falls outside.
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(QColor(230, 20, 30));
    data.artwork = red;
    const MacNowPlayingShareCard withCover = standardCard(data);
    // The argument asks for the dark appearance. The size is asserted next because the sample
    // points below are in the coordinates of the full canvas.
    const QImage image = withCover.render(true);
    ASSERT_EQ(image.size(), QSize(1080, 1920));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    const ShareCardLayout layout = withCover.layout();
    const QPoint centre = layout.artwork.center().toPoint();
    EXPECT_TRUE(near(image.pixelColor(centre), QColor(230, 20, 30), 2))
        << image.pixelColor(centre).name().toStdString();
    // A cover that is not square fills the square: red at its edges too.
    const QPoint leftEdge(int(layout.artwork.left()) + 6, centre.y());
    EXPECT_TRUE(near(image.pixelColor(leftEdge), QColor(230, 20, 30), 2));

    // The glow left of the centre, clear of content and rings, takes the
    // accent of the appearance drawn.
    const QColor darkGlow = image.pixelColor(200, int(layout.equalizer.center().y()));
    // The dark accent is pure green, so the glow should show in that channel alone; red near zero
    // means the light accent did not leak in. The light render below swaps the two.
    EXPECT_GT(darkGlow.green(), 25);
    EXPECT_LT(darkGlow.red(), 4);
    const QColor lightGlow = withCover.render(false).pixelColor(200, int(layout.equalizer.center().y()));
    EXPECT_GT(lightGlow.red(), 25);
    EXPECT_LT(lightGlow.green(), 4);

    // Without a cover: the placeholder's gradient, from the accent to a dark blue-black.
    data.artwork.reset();
    const QImage placeholder = standardCard(data).render(true);
    // The square comes from the card with the cover. It holds for this one too, since the texts
    // are the same and the cover is not among the layout's measures.
    const QRect square = layout.artwork.toRect();
    const QColor topLeft = placeholder.pixelColor(square.topLeft() + QPoint(12, 12));
    EXPECT_GT(topLeft.green(), 100);
    EXPECT_LT(topLeft.red(), 20);
    EXPECT_TRUE(near(placeholder.pixelColor(square.bottomRight() - QPoint(12, 12)), QColor(10, 18, 26), 6))
        << placeholder.pixelColor(square.bottomRight() - QPoint(12, 12)).name().toStdString();
    // The note glyph, light on the gradient, about the centre.
    int lightest = 0;
    // Looks at every second pixel of a 170 wide square and keeps only the lightest, which leaves
    // the glyph's shape and exact place open.
    for (int y = square.center().y() - 85; y < square.center().y() + 85; y += 2)
        for (int x = square.center().x() - 85; x < square.center().x() + 85; x += 2)
            lightest = std::max(lightest, placeholder.pixelColor(x, y).lightness());
    EXPECT_GT(lightest, 120);

    // A preview size scales the same drawing.
    EXPECT_EQ(standardCard(data).render(false, QSize(286, 508)).size(), QSize(286, 508));
}

TEST(ShareCardTest, TheWebAddressIsABareHostName)
{
    // Ruling out the colon excludes both a scheme and a port, and ruling out the slash excludes a
    // path. The composer's shared text ends with this string as it stands.
    const QString host = MacNowPlayingShareCard::productWebAddress();
    EXPECT_FALSE(host.isEmpty());
    EXPECT_FALSE(host.contains(QLatin1Char('/')));
    EXPECT_FALSE(host.contains(QLatin1Char(':')));
}
