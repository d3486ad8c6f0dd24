/*
 * Finds items by name in a view harness and clicks those that may lie outside a hub screen's
 * visible part. A press scrolls, lets the layout settle, and clicks only if the item's middle then
 * lies within the scroll area.
 */
#include "tests/support/hub_screen_driver.h"

#include "tests/support/view_harness.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace velmo::test {

QQuickItem *shownItem(const ViewHarness &harness, const QString &name)
{
    QQuickItem *item = harness.findIfAny(name);
    return item && item->isVisible() ? item : nullptr;
}

bool pressInHubScreen(ViewHarness &harness, const QString &name)
{
    QQuickItem *item = harness.findIfAny(name);
    QQuickItem *scroll = harness.findIfAny(QStringLiteral("hubScreenFrame.scroll"));
    if (!item || !scroll)
        return false;
    auto *content = scroll->property("contentItem").value<QQuickItem *>();
    const auto inView = [&] {
        const qreal middle = item->mapToItem(scroll, QPointF(0, item->height() / 2)).y();
        return middle > 0 && middle < scroll->height();
    };
    // The first pass scrolls even if the item is in view; up to two more follow while layout moves
    // it out.
    for (int attempt = 0; attempt < 3 && (attempt == 0 || !inView()); ++attempt) {
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal least = -scroll->property("topMargin").toReal();
        // Content shorter than the view would put `most` below `least`, which `std::clamp` does
        // not allow. With a margin of 20, content 300 and height 500, -200 is raised to -20.
        const qreal most = std::max(least, scroll->property("contentHeight").toReal() - scroll->height());
        scroll->setProperty("contentY", std::clamp(top - 160, least, most));
        QTest::qWait(20);
    }
    if (!inView())
        return false;
    harness.click(item);
    return true;
}

} // namespace velmo::test
