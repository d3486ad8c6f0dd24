#include "velmo/design/themed_app_icon.h"

#include <QTemporaryDir>

using namespace velmo;

// The source drawn into the rounded square of a transparent 1024 canvas.
TEST(ThemedAppIcon, RendersIntoATransparentRoundedSquare)
{
    QImage source(512, 512, QImage::Format_RGB32);
    source.fill(QColor(38, 120, 95));
    const QImage icon = renderThemedAppIcon(source);
    ASSERT_EQ(icon.size(), QSize(1024, 1024));
    EXPECT_EQ(icon.pixelColor(50, 50).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(110, 110).alpha(), 0); // outside the rounded corner
    EXPECT_EQ(icon.pixelColor(512, 512), QColor(38, 120, 95));
    EXPECT_EQ(icon.pixelColor(100, 512), QColor(38, 120, 95)); // inside the inset edge
    EXPECT_TRUE(renderThemedAppIcon(QImage()).isNull());
}

// The switch on gives the accent's image; off, or an image that is missing,
// gives the application's own icon.
TEST(ThemedAppIcon, TheSwitchAndTheImagesDecide)
{
    ASSERT_FALSE(standardAppIcon().isNull());
    const auto image = [](const QIcon &icon) { return icon.pixmap(1024).toImage(); };

    for (MacAccent accent : kAllAccents) {
        SCOPED_TRACE(toText(accent).toStdString());
        const QImage themed = image(themedAppIcon(accent, true));
        ASSERT_EQ(themed.size(), QSize(1024, 1024));
        EXPECT_EQ(themed.pixelColor(50, 50).alpha(), 0);
        EXPECT_EQ(themed.pixelColor(512, 160).alpha(), 255);
    }
    EXPECT_NE(image(themedAppIcon(MacAccent::peregrine, true)), image(standardAppIcon()));
    EXPECT_EQ(image(themedAppIcon(MacAccent::jade, false)), image(standardAppIcon()));
    QTemporaryDir empty;
    EXPECT_EQ(image(themedAppIcon(MacAccent::jade, true, empty.path())), image(standardAppIcon()));
}
