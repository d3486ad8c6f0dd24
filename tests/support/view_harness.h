#pragma once

#include "tests/support/view_host.h"

#include <QPointF>
#include <QQuickItem>

#include <functional>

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
    // One still in the window wins over one a Loader or view has just let go
    // (out of the window, not yet deleted).
    QQuickItem *find(const QString &objectName) const;
    // The same without a failure, for items that come and go (a popup's).
    QQuickItem *findIfAny(const QString &objectName) const;
    // The item, popup or dialog of that objectName, if any: popups are found
    // where they are declared, open or not.
    QObject *findObjectIfAny(const QString &objectName) const;
    // The item of that objectName in `root`'s item tree, `root` included.
    static QQuickItem *findUnder(QQuickItem *root, const QString &objectName);

    // Waits until a click at `item`'s centre would land where the test sees
    // it: the item shown in its window with a size, its centre inside the
    // window, no layout pending there and its place unchanged across a
    // frame (no transition moving it). False when it never settles.
    static bool settle(QQuickItem *item, int timeoutMs = 5000);
    // Input at a settled item's centre (in the item's own window), or at a
    // point in its own coordinates; a failure when it never settles.
    static void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    void click(const QString &objectName) { click(find(objectName)); }
    static void doubleClick(QQuickItem *item);
    void drag(QQuickItem *item, QPointF from, QPointF to);
    // A drag through the platform, begun by pressing at `start` (in the
    // window) and moving past the threshold. The platform's drag loop holds
    // the test until it is cancelled: once `running` says the drag is under
    // way, `during` acts as the platform would, then the drag is cancelled.
    // False when the drag never ran.
    bool platformDrag(QPoint start, const std::function<bool()> &running, const std::function<void()> &during);
    // What the platform delivers while `text` is dragged over `at` (in the
    // window), dropped there when `drop`, else leaving again.
    void dragTextOver(QPoint at, const QString &text, bool drop = false);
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
