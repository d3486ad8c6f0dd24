#pragma once

#include "tests/support/view_host.h"

#include <QPointF>
#include <QQuickItem>

namespace velmo::test {

// The view tests' window on a view: loads it like the snapshot program, finds
// items by objectName, clicks, drags, types and presses keys with QTest, and
// fails the test when a view could not render its effects or when a QML
// warning or binding loop is left unclaimed at its end (`takeWarnings`
// claims the expected ones).
class ViewHarness : public ViewHost {
public:
    using ViewHost::ViewHost;
    ~ViewHarness() override;

    // As ViewHost's, and a failure when the window renders in software.
    QQuickWindow *load(const QString &name, QSize size = {});
    QQuickWindow *loadUrl(const QUrl &url, const QVariantMap &properties = {}, bool window = false, QSize size = {});

    // The item of that objectName in the window; a failure when there is none.
    QQuickItem *find(const QString &objectName) const;
    // The same without a failure, for items that come and go (a popup's).
    QQuickItem *findIfAny(const QString &objectName) const;
    // The item, popup or dialog of that objectName, if any: popups are found
    // where they are declared, open or not.
    QObject *findObjectIfAny(const QString &objectName) const;
    // The item of that objectName in `root`'s item tree, `root` included.
    static QQuickItem *findUnder(QQuickItem *root, const QString &objectName);

    // Input at an item's centre, or at a point in its own coordinates.
    void click(QQuickItem *item);
    void click(const QString &objectName) { click(find(objectName)); }
    void drag(QQuickItem *item, QPointF from, QPointF to);
    // Keys go to the item with the active focus.
    void type(const QString &text);
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // Controls (and focusable text items) whose accessible name is empty:
    // "objectName (type)".
    QStringList controlsWithoutAccessibleName() const;
    // What Tab visits from the first focusable item, in order, one lap:
    // each item's objectName, else its accessible name.
    QStringList tabOrder() const;

private:
    QQuickWindow *checked(QQuickWindow *window);
};

} // namespace velmo::test
