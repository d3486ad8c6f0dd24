#pragma once

#include "tests/support/view_harness.h"

#include <QQuickItem>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

namespace velmo::test {

// Scrolls the settings window's list of cards until the item of that
// objectName stands near its top.
inline void revealSetting(ViewHarness &harness, const QString &name)
{
    QQuickItem *list = harness.find(QStringLiteral("settings.cards"));
    QQuickItem *item = harness.find(name);
    ASSERT_TRUE(list && item);
    auto *content = list->property("contentItem").value<QQuickItem *>();
    list->setProperty("contentY", content->mapFromItem(item, QPointF(0, 0)).y() - 120);
    QTest::qWait(50);
}

} // namespace velmo::test
