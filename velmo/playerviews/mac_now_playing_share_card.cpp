/*
 * Draws a picture of the current track: artwork, glowing equalizer bars, texts, badge and footer
 * on a canvas of fixed size. `texts` builds the fonts, fits the strings and measures them,
 * `layOutShareCard` turns the measures into rectangles, and `paint` fills these from back to
 * front. `render` wraps that in an image of the wanted size. Measuring and rendering both use 72
 * dpi, so a painter passed straight to `paint` needs a device of that resolution too, or the text
 * will not match its boxes.
 */
#include "velmo/playerviews/mac_now_playing_share_card.h"

#include "velmo/design/symbol_table.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace velmo {

namespace {

// One pixel per point: fonts sized in points are measured and drawn in
// canvas pixels.
constexpr int kDotsPerMeterAt72Dpi = 2835;

QPaintDevice *measuringDevice()
{
    // 2835 dots per metre times 0.0254 is about 72 per inch. The image serves only as a resolution
    // to measure with, and being static it keeps the returned pointer valid.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
        image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
        return image;
    }();
    return &device;
}

struct CardFamilies {
    QString roundedMedium;
    QString roundedBold;
    QString monospaced;
};

QString loadedFamily(const QString &resource, const QString &fallback)
{
    const int id = QFontDatabase::addApplicationFont(resource);
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    // A font that fails to load has the id -1 and so an empty list, for which `value` gives the
    // fallback.
    return families.value(0, fallback);
}

// The bundled faces, loaded once.
const CardFamilies &cardFamilies()
{
    // Loaded at first use rather than at start-up, because QFontDatabase needs the application
    // object to exist.
    static const CardFamilies families {
        loadedFamily(QStringLiteral(":/velmo/sharecard/Quicksand-Medium.ttf"), QStringLiteral("Sans Serif")),
        loadedFamily(QStringLiteral(":/velmo/sharecard/Quicksand-Bold.ttf"), QStringLiteral("Sans Serif")),
        loadedFamily(QStringLiteral(":/velmo/sharecard/DejaVuSansMono.ttf"), QStringLiteral("Monospace")),
    };
    return families;
}

QFont cardFont(const QString &family, double size, QFont::Weight weight)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setWeight(weight);
    // Hinting can snap glyph advances to whole pixels, so text measured at canvas size could take
    // a different width once `render` scales the painter.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont symbolFont(double size)
{
    return cardFont(symbolFontFamily(), size, QFont::Normal);
}

QString symbolGlyph(const char *name)
{
    // A QChar is one UTF-16 unit, so a symbol's code point must not exceed U+FFFF. A name without
    // a code point shows the placeholder.
    return QString(QChar(symbolCodePoint(QString::fromLatin1(name)).value_or(kPlaceholderCodePoint)));
}

QColor withOpacity(QColor colour, double opacity)
{
    // Multiplied, not replaced: a colour with alpha 0.5 at opacity 0.34 ends up at 0.17.
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// Lengths in canvas pixels and font sizes in points, which are equal here. `texts` measures the
// badge with the same paddings and spacing that `paint` insets by, so a change reaches both.
constexpr double kBadgeTextSize = 24;
constexpr double kBadgePaddingX = 23;
constexpr double kBadgePaddingY = 14;
constexpr double kBadgeIconSpacing = 8;
constexpr double kTimeLineSize = 26;
constexpr double kFooterSize = 31;
constexpr double kFooterLetterSpacing = 3;
constexpr double kArtworkRadius = 28;
constexpr double kBarGlowRadius = 9;

// The accent glow under the bars: their shapes blurred (a Gaussian of half
// the radius), in `colour`; drawn at `origin`.
std::pair<QImage, QPointF> barGlow(const QList<QRectF> &bars, const QColor &colour)
{
    if (bars.isEmpty())
        return {};
    const double sigma = kBarGlowRadius / 2;
    // Sigma is 4.5, and a Gaussian is almost nothing past three sigmas. ceil(13.5) + 1 leaves 15
    // pixels on each side, so the glow fades out before the image ends.
    const int margin = int(std::ceil(3 * sigma)) + 1;
    // Uniting a null rectangle with a bar gives just the bar, so the bounds do not stretch to (0,
    // 0).
    QRectF bounds;
    for (const QRectF &bar : bars)
        bounds = bounds.united(bar);
    // Where the mask's top left corner lies on the canvas; the caller needs it to put the glow
    // back under the bars.
    const QPointF origin = bounds.topLeft() - QPointF(margin, margin);
    QImage mask(int(std::ceil(bounds.width())) + 2 * margin, int(std::ceil(bounds.height())) + 2 * margin,
        QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull())
        return {};
    mask.fill(Qt::transparent);
    {
        // The scope ends this painter before the pixels are read and written directly below.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        for (const QRectF &bar : bars) {
            const double radius = std::min(bar.width(), bar.height()) / 2;
            p.drawRoundedRect(bar.translated(-origin), radius, radius);
        }
    }
    // A separable Gaussian over the alpha channel.
    const int reach = int(std::ceil(3 * sigma));
    std::vector<float> kernel(2 * reach + 1);
    float sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[i + reach] = std::exp(-float(i * i) / float(2 * sigma * sigma));
    // With weights that sum to 1, the inside of a large solid area keeps its alpha and only the
    // edges soften.
    for (float &k : kernel)
        k /= sum;
    const int w = mask.width();
    const int h = mask.height();
    std::vector<float> alpha(size_t(w) * h);
    std::vector<float> pass(alpha.size());
    for (int y = 0; y < h; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x)
            alpha[size_t(y) * w + x] = float(qAlpha(line[x]));
    }
    // Rows first, then columns: 29 + 29 samples a pixel instead of 29 × 29 = 841. The result goes
    // to a second buffer, since blurring in place would read values already blurred.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float value = 0;
            for (int k = -reach; k <= reach; ++k)
                value += kernel[k + reach] * alpha[size_t(y) * w + std::clamp(x + k, 0, w - 1)];
            pass[size_t(y) * w + x] = value;
        }
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float value = 0;
            for (int k = -reach; k <= reach; ++k)
                value += kernel[k + reach] * pass[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
            const int a = std::clamp(int(std::lround(value)), 0, 255);
            // The format is premultiplied, so white at alpha `a` has `a` in every channel.
            line[x] = qRgba(a, a, a, a);
        }
    }
    QPainter tint(&mask);
    // SourceIn keeps the blurred alpha and takes the colour from the fill, multiplying in that
    // colour's own opacity.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(mask.rect(), colour);
    return {mask, origin};
}

} // namespace

// Fonts and strings exactly as they will be drawn, next to their measures, so that layout and
// painting cannot disagree.
struct MacNowPlayingShareCard::Texts {
    FittedText title;
    FittedText artist;
    QFont badgeFont;
    QString badgeText;
    double badgeIconWidth = 0;
    QFont timeFont;
    QFont footerFont;
    ShareCardMeasures measures;
};

MacNowPlayingShareCard::MacNowPlayingShareCard(
    MacNowPlayingShareCardData data, bool includePlaybackTime, QList<double> equalizerHeights)
    : m_data(std::move(data)),
      m_includePlaybackTime(includePlaybackTime),
      m_equalizerHeights(std::move(equalizerHeights))
{ }

QString MacNowPlayingShareCard::timeText(double seconds)
{
    // Past the 64-bit range: the largest whole number it holds.
    constexpr double kBeyond = 9223372036854775808.0; // 2^63
    // Rounding comes before the split into minutes, so 59.6 gives 1:00 and not 0:60. There is no
    // hours part: 3725 gives 62:05.
    const double rounded = std::round(seconds);
    qint64 whole = 0;
    // NaN, the infinities and anything rounding below 1 stay at 0. The cast itself is undefined
    // from 2^63 on, hence the cap.
    if (std::isfinite(rounded) && rounded >= 1)
        whole = rounded >= kBeyond ? std::numeric_limits<qint64>::max() : qint64(rounded);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QString MacNowPlayingShareCard::playbackTimeLine() const
{
    const double left = m_data.duration - m_data.elapsed;
    // Elapsed time past the duration shows -0:00; the comparison turns a NaN into 0 as well.
    return timeText(m_data.elapsed) + QString(17, QLatin1Char(' ')) + QLatin1Char('-') + timeText(left > 0 ? left : 0);
}

QString MacNowPlayingShareCard::badgeText() const
{
    // QString's case mapping is Unicode's default, never the locale's.
    return m_data.quality.toUpper();
}

FittedText MacNowPlayingShareCard::title() const
{
    return FittedText::fit(m_data.title, cardFont(cardFamilies().roundedBold, kTitleSize, QFont::Bold),
        kTitleLeastScale, 2, ShareCardLayout::kTextWidth, measuringDevice());
}

FittedText MacNowPlayingShareCard::artist() const
{
    return FittedText::fit(m_data.artist, cardFont(cardFamilies().roundedMedium, kArtistSize, QFont::Medium),
        kArtistLeastScale, 1, ShareCardLayout::kTextWidth, measuringDevice());
}

MacNowPlayingShareCard::Texts MacNowPlayingShareCard::texts() const
{
    const CardFamilies &families = cardFamilies();
    Texts t;
    t.title = title();
    t.artist = artist();

    // Quicksand has no semibold face: its bold stands in.
    t.badgeFont = cardFont(families.roundedBold, kBadgeTextSize, QFont::Bold);
    const QFontMetricsF badgeMetrics(t.badgeFont, measuringDevice());
    const QFontMetricsF iconMetrics(symbolFont(kBadgeTextSize), measuringDevice());
    t.badgeIconWidth = iconMetrics.horizontalAdvance(symbolGlyph("waveform"));
    // What the paddings, icon and gap leave of the text width; a longer quality is elided instead
    // of widening the badge.
    const double room = ShareCardLayout::kTextWidth - 2 * kBadgePaddingX - t.badgeIconWidth - kBadgeIconSpacing;
    t.badgeText = badgeMetrics.elidedText(badgeText(), Qt::ElideRight, room);
    // Without a quality the gap goes too, and the badge closes around the waveform alone.
    const double textWidth
        = t.badgeText.isEmpty() ? 0 : kBadgeIconSpacing + badgeMetrics.horizontalAdvance(t.badgeText);
    const double contentHeight = std::max(badgeMetrics.height(), iconMetrics.height());
    t.measures.badge = QSizeF(2 * kBadgePaddingX + t.badgeIconWidth + textWidth, contentHeight + 2 * kBadgePaddingY);

    t.timeFont = cardFont(families.monospaced, kTimeLineSize, QFont::Normal);
    // Otherwise the height keeps its default, and `paint` leaves the line out under the same
    // condition.
    if (m_includePlaybackTime)
        t.measures.timeLineHeight = QFontMetricsF(t.timeFont, measuringDevice()).lineSpacing();

    t.footerFont = cardFont(families.roundedMedium, kFooterSize, QFont::Medium);
    // Must come before the metrics are made: they copy the font, and later spacing would be
    // missing from the footer's width.
    t.footerFont.setLetterSpacing(QFont::AbsoluteSpacing, kFooterLetterSpacing);
    const QFontMetricsF footerMetrics(t.footerFont, measuringDevice());
    t.measures.footer = QSizeF(footerMetrics.horizontalAdvance(productWebAddress()), footerMetrics.lineSpacing());

    t.measures.titleHeight = t.title.height();
    t.measures.artistHeight = t.artist.height();
    t.measures.equalizerHeights = m_equalizerHeights;
    return t;
}

ShareCardLayout MacNowPlayingShareCard::layout() const
{
    return layOutShareCard(texts().measures);
}

void MacNowPlayingShareCard::paint(QPainter &painter, bool darkAppearance) const
{
    // Kept for the whole drawing rather than calling `layout`, which would fit and measure every
    // text a second time.
    const Texts t = texts();
    const ShareCardLayout layout = layOutShareCard(t.measures);
    const QColor accent = m_data.accent.resolved(darkAppearance);
    const QRectF canvas(0, 0, ShareCardLayout::kWidth, ShareCardLayout::kHeight);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Intersecting respects a clip the caller has already set; the outer save and restore undo
    // this one.
    painter.setClipRect(canvas, Qt::IntersectClip);
    painter.fillRect(canvas, Qt::black);

    QRadialGradient glow(canvas.center(), 720);
    // A gradient holds its first colour before the first stop, so the glow is even for 80 pixels
    // and then fades out at 720.
    glow.setColorAt(80.0 / 720.0, withOpacity(accent, 0.34));
    glow.setColorAt(1, withOpacity(accent, 0));
    painter.fillRect(canvas, glow);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.035), 2));
    for (const double diameter : {1120.0, 1300.0, 1480.0, 1660.0})
        painter.drawEllipse(QPointF(930, 700), diameter / 2, diameter / 2);

    // The artwork, filling its square, or the placeholder.
    QPainterPath artworkShape;
    artworkShape.addRoundedRect(layout.artwork, kArtworkRadius, kArtworkRadius);
    painter.save();
    painter.setClipPath(artworkShape, Qt::IntersectClip);
    if (m_data.artwork && !m_data.artwork->isNull()) {
        const QImage &image = *m_data.artwork;
        // The larger ratio makes the image cover the square, and the excess is cropped evenly. For
        // a square of 800, an image of 1600 × 1000 gives 0.8, so a 1000 × 1000 part starting at x
        // = 300 is drawn.
        const double scale = std::max(layout.artwork.width() / image.width(), layout.artwork.height() / image.height());
        const QSizeF shown(layout.artwork.width() / scale, layout.artwork.height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        painter.drawImage(layout.artwork, image, source);
    } else {
        QLinearGradient fill(layout.artwork.topLeft(), layout.artwork.bottomRight());
        fill.setColorAt(0, withOpacity(accent, 0.58));
        fill.setColorAt(1, QColor::fromRgbF(0.04f, 0.07f, 0.10f));
        painter.fillRect(layout.artwork, fill);
        painter.setFont(symbolFont(170));
        painter.setPen(withOpacity(Qt::white, 0.52));
        painter.drawText(layout.artwork, Qt::AlignCenter, symbolGlyph("music.note"));
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(Qt::white, 0.17), 2));
    // A 2 pixel pen reaches 1 pixel to either side of its path, so the inset keeps the outline
    // within the artwork, and the radius shrinks with it.
    painter.drawRoundedRect(layout.artwork.adjusted(1, 1, -1, -1), kArtworkRadius - 1, kArtworkRadius - 1);

    // The bars and their glow.
    const auto [glowImage, glowOrigin] = barGlow(layout.bars, withOpacity(accent, 0.70));
    if (!glowImage.isNull())
        painter.drawImage(glowOrigin, glowImage);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    for (const QRectF &bar : layout.bars) {
        // Half the shorter side rounds the ends fully, even for a bar lower than it is wide.
        // `barGlow` uses the same radius, so the glow follows the shape.
        const double radius = std::min(bar.width(), bar.height()) / 2;
        painter.drawRoundedRect(bar, radius, radius);
    }

    const auto drawLines = [&painter](const FittedText &text, const QRectF &box, const QColor &colour) {
        painter.setFont(text.font);
        painter.setPen(colour);
        for (qsizetype i = 0; i < text.lines.size(); ++i) {
            // Steps by the line height from `fit`, the one `FittedText::height` multiplies, so the
            // lines fill the height given to the layout.
            const QRectF line(box.x(), box.y() + i * text.lineHeight, box.width(), text.lineHeight);
            painter.drawText(line, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text.lines[i]);
        }
    };
    drawLines(t.title, layout.title, Qt::white);
    drawLines(t.artist, layout.artist, withOpacity(Qt::white, 0.76));

    // The badge: a capsule with the waveform and the quality.
    const QRectF badge = layout.badge;
    const double capsule = badge.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, 0.42));
    painter.drawRoundedRect(badge, capsule, capsule);
    const QRectF content = badge.adjusted(kBadgePaddingX, kBadgePaddingY, -kBadgePaddingX, -kBadgePaddingY);
    painter.setPen(accent);
    painter.setFont(symbolFont(kBadgeTextSize));
    painter.drawText(QRectF(content.x(), content.y(), t.badgeIconWidth, content.height()),
        Qt::AlignCenter | Qt::TextDontClip, symbolGlyph("waveform"));
    if (!t.badgeText.isEmpty()) {
        painter.setFont(t.badgeFont);
        // Starts after the icon and the gap, the same sum that `texts` counted into the badge's
        // width.
        painter.drawText(content.adjusted(t.badgeIconWidth + kBadgeIconSpacing, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, t.badgeText);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(accent, 0.55), 1.5));
    // Half the 1.5 pixel pen, so the border stays inside the capsule.
    painter.drawRoundedRect(badge.adjusted(0.75, 0.75, -0.75, -0.75), capsule - 0.75, capsule - 0.75);

    if (m_includePlaybackTime) {
        painter.setFont(t.timeFont);
        painter.setPen(withOpacity(Qt::white, 0.60));
        painter.drawText(layout.timeLine, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, playbackTimeLine());
    }

    painter.setFont(t.footerFont);
    painter.setPen(withOpacity(Qt::white, 0.67));
    painter.drawText(layout.footer, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, productWebAddress());
    painter.restore();
}

QImage MacNowPlayingShareCard::render(bool darkAppearance, QSize size) const
{
    // True when either side is 0 or negative. Callers also get a null image when the memory cannot
    // be had.
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    // Has to equal the measuring device's resolution and be set before the painter begins, or
    // point-sized text would outgrow or underfill its boxes.
    image.setDotsPerMeterX(kDotsPerMeterAt72Dpi);
    image.setDotsPerMeterY(kDotsPerMeterAt72Dpi);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Each axis scales on its own, so a size of other proportions stretches the card instead of
    // leaving margins.
    painter.scale(size.width() / ShareCardLayout::kWidth, size.height() / ShareCardLayout::kHeight);
    paint(painter, darkAppearance);
    return image;
}

QString MacNowPlayingShareCard::productWebAddress()
{
    // QStringLiteral works at compile time, so the macro must expand to a string literal.
    return QStringLiteral(VELMO_PRODUCT_WEB_ADDRESS);
}

} // namespace velmo
