/*
 * Runs the velmo-widgets program as a separate process against input files the fixture writes,
 * then judges it by the images it saves and the text it prints. The first test renders each
 * configuration, family and request to its own PNG, and afterwards samples pixels in two of those
 * files, so the loop has to run before the colour checks. The second test checks only the printed
 * timeline and needs no image.
 */
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/widgets/widget_container_fixture.h"
#include "widgets/widget_kind.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Runs velmo-widgets; its standard output, or a failure.
QByteArray runWidgets(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMO_WIDGETS_PROGRAM), arguments);
    const bool finished = process.waitForFinished(60000);
    // EXPECT records a failure but doesn't return, so after a timeout or a bad exit code the
    // caller still gets whatever output there was and runs its own checks on it.
    EXPECT_TRUE(finished) << "velmo-widgets " << qPrintable(arguments.join(QLatin1Char(' '))) << " did not end";
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput();
}

// Pixels of the widget accent (give or take antialiasing) in `area`.
int accentPixels(const QImage &image, const QRect &area)
{
    int count = 0;
    // QRect's bottom and right are the last coordinates inside the rectangle, hence `<=`: a height
    // of 16 from 14 covers rows 14 to 29.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Each channel must be less than 24 away from its target, which admits red 87 to 133,
            // green 145 to 191 and blue 231 to 255.
            if (qAbs(colour.red() - 110) < 24 && qAbs(colour.green() - 168) < 24 && qAbs(colour.blue() - 254) < 24)
                ++count;
        }
    }
    return count;
}

using WidgetRenderTest = test::WidgetContainerTest;

} // namespace

TEST_F(WidgetRenderTest, EveryKindAndFamilyDrawsAtItsSize)
{
    write(QStringLiteral("cover.jpg"), test::solidImage(QSize(300, 200), QColor(200, 60, 40), "JPEG"));
    write(QStringLiteral("nowplaying.json"),
        R"({"title":"A Song","artist":"An Artist","isPlaying":true,"artworkFile":"cover.jpg","updated":1})");
    const QByteArray albums = R"([{"id":"a","title":"One","artist":"R","artworkFile":"cover.jpg"},)"
                              R"({"id":"b","title":"Two","artist":"R"}])";
    write(QStringLiteral("recent.json"), albums);
    write(QStringLiteral("shelf.json"), albums);

    for (const WidgetConfiguration &configuration : widgetConfigurations()) {
        for (WidgetFamily family : configuration.families) {
            for (const char *request : {"", "--snapshot", "--placeholder"}) {
                // The request is part of the file name, so the renderings of one family don't
                // overwrite each other.
                const QString name = QStringLiteral("%1-%2%3.png")
                                         .arg(configuration.id, widgetFamilyId(family), QLatin1String(request));
                SCOPED_TRACE(name.toStdString());
                const QString out = home.filePath(name);
                QStringList arguments {QStringLiteral("--render"), configuration.id, widgetFamilyId(family)};
                if (*request)
                    arguments.append(QLatin1String(request));
                runWidgets(arguments << out);
                const QImage image(out);
                // A file that is missing or can't be decoded loads as a null image of size 0 by 0,
                // so this check also catches a render that wrote nothing.
                EXPECT_EQ(image.size(), widgetFamilySize(family));
            }
        }
    }

    // Playing: the accent in the status row beside the cover.
    const QImage playing(home.filePath(QStringLiteral("NowPlaying-medium.png")));
    EXPECT_GT(accentPixels(playing, QRect(148, 14, 120, 16)), 10);
    // The cover drawn cropped to fill its square, the placeholder where an
    // album has none.
    const QImage recent(home.filePath(QStringLiteral("RecentlyAdded-medium.png")));
    // The sampled point is (54, 93). The cover's red is 200 before JPEG compression, so a
    // threshold is used rather than an exact colour.
    const QColor first = recent.pixelColor(16 + 38, 85 + 8);
    EXPECT_GT(first.red(), 150) << qPrintable(first.name());
}

TEST_F(WidgetRenderTest, TimelineCommandPrintsTheDisplay)
{
    write(
        QStringLiteral("nowplaying.json"), R"({"title":"A Song","artist":"An Artist","isPlaying":false,"updated":1})");
    const QByteArray json = runWidgets({QStringLiteral("--timeline"), QStringLiteral("NowPlaying")});
    // The expected strings include the space after the colon, so these checks depend on the JSON
    // layout as well as on the values.
    EXPECT_TRUE(json.contains(R"("statusText": "Paused")")) << json.constData();
    EXPECT_TRUE(json.contains(R"("title": "A Song")")) << json.constData();
    EXPECT_TRUE(json.contains(R"("policy": "never")")) << json.constData();
}
