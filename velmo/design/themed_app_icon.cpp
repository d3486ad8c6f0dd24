/*
 * Chooses the window icon and draws the themed variant. applyThemedAppIcon() reads the accent and
 * the switch, themedAppIcon() loads the accent's image, and renderThemedAppIcon() clips it to the
 * rounded square. A switch that is off or an image that cannot be read leads to the standard icon.
 */
#include "velmo/design/themed_app_icon.h"

#include "platform/user_defaults.h"
#include "velmo/design/mac_theme.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace velmo {

namespace {
constexpr int kIconSize = 1024;
constexpr int kInset = 96;
constexpr int kCornerRadius = 184;
} // namespace

QImage renderThemedAppIcon(const QImage &source)
{
    if (source.isNull())
        return source;
    QImage icon(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory could not be allocated; the source then goes out
    // unclipped.
    if (icon.isNull())
        return source;
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The square spans 1024 - 2 * 96 = 832 pixels a side, from 96 to 928; the source is stretched
    // to fill it.
    const QRectF inside(kInset, kInset, kIconSize - 2 * kInset, kIconSize - 2 * kInset);
    QPainterPath clip;
    clip.addRoundedRect(inside, kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    painter.drawImage(inside, source);
    return icon;
}

QString themedAppIconFolder()
{
    return QStringLiteral(":/qt/qml/Velmo/Design/icons");
}

QIcon standardAppIcon()
{
    return QIcon(QDir(themedAppIconFolder()).filePath(QStringLiteral("velmo.svg")));
}

QIcon themedAppIcon(MacAccent accent, bool matchesTheme, const QString &folder)
{
    if (!matchesTheme)
        return standardAppIcon();
    const QString path = QDir(folder).filePath(QStringLiteral("AccentIcon-%1.svg").arg(themedIconColourWord(accent)));
    QImageReader reader(path);
    // Has the SVG rasterised at the full icon size.
    reader.setScaledSize(QSize(kIconSize, kIconSize));
    const QImage image = QFileInfo::exists(path) ? reader.read() : QImage();
    if (image.isNull())
        return standardAppIcon();
    return QIcon(QPixmap::fromImage(renderThemedAppIcon(image)));
}

void applyThemedAppIcon(const MacTheme &theme, const UserDefaults &defaults)
{
    // A switch that was never set counts as off.
    QGuiApplication::setWindowIcon(
        themedAppIcon(theme.accentChoice(), defaults.boolValue(kAppIconMatchesThemeKey).value_or(false)));
}

} // namespace velmo
