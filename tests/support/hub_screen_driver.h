#pragma once

#include <QString>

class QQuickItem;

namespace velmo::test {

class ViewHarness;

// The named item when it exists and is visible, else null.
QQuickItem *shownItem(const ViewHarness &harness, const QString &name);

// Scrolls the named item of a hub screen into view (again while the screen's
// column is still being laid out) and clicks it; false when it never came
// into view.
bool pressInHubScreen(ViewHarness &harness, const QString &name);

} // namespace velmo::test
