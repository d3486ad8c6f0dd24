// The analytics components in a window on the private Xvfb: what a metric
// tile runs, says and shows.
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/hub/mac_analytics_drawing.h"
#include "velmo/hub/mac_hub_palette.h"

#include <QAccessible>
#include <QJSValue>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace velmo {
namespace {

class AnalyticsComponentsTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;

    void TearDown() override { delete harness.window(); }

    // "pulse=1,reach=2": the tiles' actions run, by the kind of the tile.
    QString opened() const
    {
        const QVariantMap counts = harness.find(QStringLiteral("analyticsComponents"))->property("opened").toMap();
        QStringList runs;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            runs << it.key() + QLatin1Char('=') + it.value().toString();
        return runs.join(QLatin1Char(','));
    }

    QQuickItem *part(const char *tile, const char *name) const
    {
        return test::ViewHarness::findUnder(harness.find(QString::fromLatin1(tile)), QString::fromLatin1(name));
    }
};

QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(item);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// A click runs the tile's own action once; its accessible name reads the
// caption and the figure; its picture follows its visual.
TEST_F(AnalyticsComponentsTest, ATileRunsItsActionNamesItsFigureAndDrawsItsVisual)
{
    ASSERT_NE(harness.load(QStringLiteral("analytics-components")), nullptr);
    const struct {
        const char *tile;
        const char *kind;
        const char *name;
        const char *picture;
    } cases[] = {
        {"sample.tile.pulse", "pulse", "Total plays, 1,234. Open details", "MacAnalyticsMiniPulse"},
        {"sample.tile.records", "records", "Songs heard, 312. Open details", "MacAnalyticsRecordStack"},
        {"sample.tile.constellation", "constellation", "Artists heard, 3. Open details", "MacAnalyticsConstellation"},
        {"sample.tile.reach", "reach", "Library reach, 42%. Open details", "MacAnalyticsReachDial"},
    };
    QStringList expected;
    for (const auto &entry : cases) {
        QQuickItem *tile = harness.find(QString::fromLatin1(entry.tile));
        ASSERT_NE(tile, nullptr);
        harness.click(tile);
        expected << QString::fromLatin1(entry.kind) + QStringLiteral("=1");
        expected.sort();
        EXPECT_EQ(opened(), expected.join(QLatin1Char(','))) << entry.tile;
        EXPECT_EQ(accessibleName(part(entry.tile, "metricTile.button")), QString::fromUtf8(entry.name));
        auto *picture = part(entry.tile, "metricTile.picture")->property("item").value<QQuickItem *>();
        ASSERT_NE(picture, nullptr) << entry.tile;
        EXPECT_TRUE(QString::fromLatin1(picture->metaObject()->className()).startsWith(QLatin1String(entry.picture)))
            << picture->metaObject()->className();
        EXPECT_EQ(picture->size(), QSizeF(92, 76));
    }
}

// A figure keeps its size when it fits, shrinks down to 72 % when it does not,
// and only then is cut short.
TEST_F(AnalyticsComponentsTest, AFigureShrinksBeforeItIsCut)
{
    ASSERT_NE(harness.load(QStringLiteral("analytics-components")), nullptr);
    const struct {
        const char *tile;
        int smallest;
        int largest;
        bool cut;
    } cases[] = {
        {"sample.tile.pulse", 38, 38, false},
        {"sample.tile.wide", 28, 37, false},
        {"sample.tile.long", 28, 28, true},
    };
    for (const auto &entry : cases) {
        QQuickItem *value = part(entry.tile, "metricTile.value");
        ASSERT_NE(value, nullptr);
        const int size = value->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
        EXPECT_GE(size, entry.smallest) << entry.tile;
        EXPECT_LE(size, entry.largest) << entry.tile;
        EXPECT_EQ(value->property("truncated").toBool(), entry.cut) << entry.tile;
    }
}

// Counts, points and colours written in QML reach the drawings as numbers,
// points and colours.
TEST_F(AnalyticsComponentsTest, ValuesWrittenInQmlReachTheDrawings)
{
    ASSERT_NE(harness.load(QStringLiteral("analytics-components")), nullptr);
    const auto marks = [&](const QString &name) {
        const QList<MacAnalyticsDrawing *> drawings = harness.find(name)->findChildren<MacAnalyticsDrawing *>();
        if (drawings.size() != 1) {
            ADD_FAILURE() << drawings.size() << " drawings in " << name.toStdString();
            return QList<AnalyticsMark> {};
        }
        return drawings.first()->marks();
    };
    // [0, 5], four zeros, [7] and a fortnight: one line each but for [7].
    const QList<qsizetype> lines {1, 1, 0, 1};
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(marks(QStringLiteral("sample.miniPulse.%1").arg(i)).size(), lines[i]) << i;
    const QList<AnalyticsMark> rising = marks(QStringLiteral("sample.miniPulse.0"));
    ASSERT_EQ(rising.size(), 1);
    EXPECT_LT(rising[0].points.last().y(), rising[0].points.first().y());

    // Counts 0, 3 and 40 over the tile's seven stars.
    const QList<int> lit {1, 3, 7};
    for (int i = 0; i < lit.size(); ++i) {
        const QList<AnalyticsMark> stars = marks(QStringLiteral("sample.constellation.%1").arg(i));
        ASSERT_EQ(stars.size(), 8) << "the lines and seven stars";
        int bright = 0;
        for (const AnalyticsMark &star : stars.mid(1))
            bright += star.colour.alphaF() > 0.9f ? 1 : 0;
        EXPECT_EQ(bright, lit[i]) << i;
    }

    // No tint, red, red and blue, green and two more.
    const QList<QColor> first {Qt::transparent, MacHubPalette::red(), MacHubPalette::red(), MacHubPalette::green()};
    for (int i = 0; i < first.size(); ++i) {
        const QList<AnalyticsMark> wash = marks(QStringLiteral("sample.glass.%1").arg(i));
        ASSERT_EQ(wash.size(), 1);
        EXPECT_EQ(wash[0].stops.first().second, withOpacity(first[i], 0.18)) << i;
    }
}

} // namespace
} // namespace velmo
