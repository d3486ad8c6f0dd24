// The analytics page on the private Xvfb over the real player and library:
// a section dragged over another takes its place and the order is stored; a
// drag that ends anywhere leaves nothing behind, so plain text dragged in
// from another program later moves nothing.
#include "platform/user_defaults.h"
#include "tests/support/analytics_views.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/hub/mac_analytics_view_model.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

class AnalyticsViewTest : public test::TempHomeTest {
protected:
    test::ViewHarness harness;

    void TearDown() override { delete harness.window(); }

    MacAnalyticsViewModel &model()
    {
        return *harness.find(QStringLiteral("analytics"))->property("model").value<MacAnalyticsViewModel *>();
    }

    QPoint centre(const QString &objectName)
    {
        QQuickItem *item = harness.find(objectName);
        return item ? item->mapToScene(QPointF(item->width() / 2, std::min(item->height() / 2, 60.0))).toPoint()
                    : QPoint();
    }

    // Drags the section `from` through the platform; `during` acts while
    // the drag runs. True when the drag began and ran `during`.
    bool dragSection(const QString &from, const std::function<void()> &during)
    {
        return harness.platformDrag(
            centre(QStringLiteral("analytics.section.") + from), [&] { return !model().order()->dragged().isEmpty(); },
            during);
    }

    // The sections from the top of the page down.
    QStringList shownOrder()
    {
        QList<std::pair<qreal, QString>> placed;
        for (const QString &section : allRawValues<MacAnalyticsDashboardSection>())
            placed.append({harness.find(QStringLiteral("analytics.section.") + section)->y(), section});
        std::sort(placed.begin(), placed.end());
        QStringList order;
        for (const auto &[y, section] : placed)
            order << section;
        return order;
    }
};

} // namespace

// The stored order shows at once; "metrics" dragged over "tracks" takes its
// place, and the new order is stored whole.
TEST_F(AnalyticsViewTest, ASectionDraggedOverAnotherTakesItsPlace)
{
    harness.defaults().set(MacAnalyticsViewModel::kOrderKey,
        QStringLiteral("listeningPulse,tracks,metrics,activity,artists,libraryReach"));
    ASSERT_TRUE(harness.load(QStringLiteral("analytics")));
    const QStringList stored {"listeningPulse", "tracks", "metrics", "activity", "artists", "libraryReach"};
    EXPECT_EQ(model().order()->order(), stored);
    VELMO_TRY_COMPARE(shownOrder(), stored, 5000);

    QString draggedDuring;
    ASSERT_TRUE(dragSection(QStringLiteral("metrics"), [&] {
        draggedDuring = model().order()->dragged();
        harness.dragTextOver(centre(QStringLiteral("analytics.section.tracks")), QStringLiteral("metrics"), false);
    }));
    EXPECT_EQ(draggedDuring, "metrics");
    const QStringList moved {"listeningPulse", "metrics", "tracks", "activity", "artists", "libraryReach"};
    EXPECT_EQ(model().order()->order(), moved);
    EXPECT_EQ(harness.defaults().stringValue(MacAnalyticsViewModel::kOrderKey), moved.join(u','));
    VELMO_TRY_COMPARE(model().order()->dragged(), QString(), 5000);
    VELMO_TRY_COMPARE(shownOrder(), moved, 5000);
}

// A drag let go outside the page clears what was dragged: plain text from
// another program, dropped on a section afterwards, moves nothing and
// stores nothing.
TEST_F(AnalyticsViewTest, ADragEndedOutsideLeavesNothingToReorder)
{
    ASSERT_TRUE(harness.load(QStringLiteral("analytics")));
    QString draggedDuring;
    ASSERT_TRUE(dragSection(QStringLiteral("listeningPulse"), [&] { draggedDuring = model().order()->dragged(); }));
    EXPECT_EQ(draggedDuring, "listeningPulse");
    VELMO_TRY_COMPARE(model().order()->dragged(), QString(), 5000);
    const QStringList after = model().order()->order();
    const auto stored = harness.defaults().stringValue(MacAnalyticsViewModel::kOrderKey);

    harness.dragTextOver(centre(QStringLiteral("analytics.section.tracks")), QStringLiteral("listeningPulse"), true);
    harness.dragTextOver(centre(QStringLiteral("analytics.section.metrics")), QStringLiteral("tracks"), true);
    EXPECT_EQ(model().order()->order(), after);
    EXPECT_EQ(harness.defaults().stringValue(MacAnalyticsViewModel::kOrderKey), stored);
}
