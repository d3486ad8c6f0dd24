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

#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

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

    // What the platform delivers while something is dragged over `at`, and
    // dropped there when `drop`.
    void dragOver(const QPoint &at, const QString &text, bool drop)
    {
        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(harness.window(), &move);
        if (drop) {
            QDropEvent dropped(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(harness.window(), &dropped);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(harness.window(), &leave);
        }
    }

    // Presses on the section `from` and moves past the threshold, which
    // starts the platform's drag; while it runs, `during` acts as the
    // platform would, then the drag is cancelled. True when the drag began
    // and ran `during`.
    bool dragSection(const QString &from, std::function<void()> during)
    {
        const QPoint start = centre(QStringLiteral("analytics.section.") + from);
        // The platform's drag follows the real pointer: over the section.
        QCursor::setPos(harness.window()->screen(), harness.window()->mapToGlobal(start));
        bool ran = false;
        QTimer::singleShot(200, harness.window(), [&] {
            ran = true;
            during();
            QDrag::cancel();
        });
        QTest::mousePress(harness.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(harness.window(), start + QPoint(0, 6 * step), 5);
        QTest::mouseRelease(harness.window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 24));
        return QTest::qWaitFor([&] { return ran; }, 5000);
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
        dragOver(centre(QStringLiteral("analytics.section.tracks")), QStringLiteral("metrics"), false);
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

    dragOver(centre(QStringLiteral("analytics.section.tracks")), QStringLiteral("listeningPulse"), true);
    dragOver(centre(QStringLiteral("analytics.section.metrics")), QStringLiteral("tracks"), true);
    EXPECT_EQ(model().order()->order(), after);
    EXPECT_EQ(harness.defaults().stringValue(MacAnalyticsViewModel::kOrderKey), stored);
}
