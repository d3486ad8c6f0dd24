#include "tests/support/view_harness.h"

#include <QAccessible>
#include <QCursor>
#include <QDrag>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlListReference>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmo::test {

namespace {

// The name a screen reader reads: Accessible.name, else the one the controls
// take for themselves once a screen reader runs (a button's text, a text
// field's placeholder), which they leave empty until then.
QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(item);
    const QString name = interface ? interface->text(QAccessible::Name) : QString();
    if (!name.isEmpty())
        return name;
    if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickLabel"))
        return item->property("text").toString();
    if (item->inherits("QQuickTextField") || item->inherits("QQuickTextArea"))
        return item->property("placeholderText").toString();
    return {};
}

bool isControl(const QQuickItem *item)
{
    return item->isVisible() && item->isEnabled()
        && (item->inherits("QQuickControl") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")
            || item->activeFocusOnTab());
}

void collectControls(QQuickItem *item, QList<QQuickItem *> &controls)
{
    if (!item->isVisible())
        return;
    if (isControl(item))
        controls << item;
    for (QQuickItem *child : item->childItems())
        collectControls(child, controls);
}

QQuickItem *findInItemTree(QQuickItem *item, const QString &objectName)
{
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findInItemTree(child, objectName))
            return found;
    }
    return nullptr;
}

// Popups and dialogs are no items: an item holds them among its resources.
QObject *findInResources(QQuickItem *item, const QString &objectName)
{
    const QQmlListReference resources(item, "resources");
    for (qsizetype i = 0; i < resources.count(); ++i) {
        QObject *resource = resources.at(i);
        if (resource && resource->objectName() == objectName)
            return resource;
    }
    for (QQuickItem *child : item->childItems()) {
        if (QObject *found = findInResources(child, objectName))
            return found;
    }
    return nullptr;
}

// "objectName (QQuickButton)": the C++ type under the QML one.
QString describe(QQuickItem *item)
{
    const QMetaObject *type = item->metaObject();
    while (type->superClass() && QLatin1String(type->className()).contains(QLatin1String("_QML")))
        type = type->superClass();
    return QStringLiteral("%1 (%2)").arg(item->objectName(), QString::fromLatin1(type->className()));
}

} // namespace

ViewHarness::~ViewHarness()
{
    const QStringList left = warnings();
    EXPECT_TRUE(left.isEmpty()) << "QML warnings:\n" << left.join(QLatin1Char('\n')).toStdString();
}

QQuickWindow *ViewHarness::load(const QString &name, QSize size)
{
    return checked(ViewHost::load(name, size));
}

QQuickWindow *ViewHarness::loadUrl(const QUrl &url, const QVariantMap &properties, bool window, QSize size)
{
    return checked(ViewHost::loadUrl(url, properties, window, size));
}

QQuickWindow *ViewHarness::checked(QQuickWindow *window)
{
    if (!window) {
        ADD_FAILURE() << "The view did not load:\n" << warnings().join(QLatin1Char('\n')).toStdString();
        return nullptr;
    }
    const QString problem = renderingProblem();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Other view tests share the X server, which has no window manager: one
    // of their windows may take the focus while this one waits for it.
    const bool active = QTest::qWaitFor(
        [window] {
            if (!window->isActive())
                window->requestActivate();
            return window->isActive();
        },
        5000);
    EXPECT_TRUE(active) << "the window never became active";
    return window;
}

QQuickItem *ViewHarness::find(const QString &objectName) const
{
    QQuickItem *item = findIfAny(objectName);
    if (!item)
        ADD_FAILURE() << "No item named \"" << objectName.toStdString() << "\"";
    return item;
}

QQuickItem *ViewHarness::findIfAny(const QString &objectName) const
{
    QQuickItem *root = window() ? window()->contentItem() : nullptr;
    if (!root)
        return nullptr;
    // A Loader's or a view's old item stays a QObject child until its
    // deferred deletion, out of the window: the one shown comes first.
    QQuickItem *detached = nullptr;
    for (QQuickItem *item : root->findChildren<QQuickItem *>(objectName)) {
        if (item->window() == window())
            return item;
        if (!detached)
            detached = item;
    }
    // Items a Window declares and a view's delegates are not QObject
    // children of the content item: they are found in the item tree.
    if (QQuickItem *item = findInItemTree(root, objectName))
        return item;
    return detached;
}

QObject *ViewHarness::findObjectIfAny(const QString &objectName) const
{
    if (!window())
        return nullptr;
    if (QQuickItem *item = findIfAny(objectName))
        return item;
    if (QObject *owned = window()->findChild<QObject *>(objectName))
        return owned;
    return findInResources(window()->contentItem(), objectName);
}

QQuickItem *ViewHarness::findUnder(QQuickItem *root, const QString &objectName)
{
    return root ? findInItemTree(root, objectName) : nullptr;
}

bool ViewHarness::settle(QQuickItem *item, int timeoutMs)
{
    QPointer<QQuickItem> watched(item);
    QQuickWindow *window = item ? item->window() : nullptr;
    if (!window)
        return false;
    // Each frame advances the running animations before this signal.
    auto frames = std::make_shared<int>(0);
    const QMetaObject::Connection counting = QObject::connect(
        window, &QQuickWindow::afterAnimating, window, [frames] { ++*frames; }, Qt::DirectConnection);
    QRectF last;
    int framesThen = 0;
    QElapsedTimer stillFor;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (!watched || watched->window() != window)
                return false;
            const QRectF place = watched->mapRectToScene(QRectF(0, 0, watched->width(), watched->height()));
            const bool shown = watched->isVisible() && !place.isEmpty()
                && QRectF(QPointF(0, 0), window->size()).contains(place.center());
            if (!shown || place != last) {
                last = shown ? place : QRectF();
                framesThen = *frames;
                stillFor.start();
                return false;
            }
            // Two frames, each after the layouts' turn: the first may show
            // what was synced before the last look. A window that draws
            // nothing has nothing moving, once no layout waits for a frame.
            if (*frames >= framesThen + 2)
                return true;
            return stillFor.elapsed() >= 100 && !QQuickTest::qIsPolishScheduled(window);
        },
        timeoutMs);
    QObject::disconnect(counting);
    return settled;
}

namespace {

// The item's centre in its window, once it has settled there.
std::optional<QPoint> settledCentre(QQuickItem *item)
{
    if (!item)
        return std::nullopt;
    if (!ViewHarness::settle(item)) {
        ADD_FAILURE() << "\"" << item->objectName().toStdString() << "\" never settled in its window to be clicked";
        return std::nullopt;
    }
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

void ViewHarness::click(QQuickItem *item, Qt::MouseButton button)
{
    if (const std::optional<QPoint> centre = settledCentre(item))
        QTest::mouseClick(item->window(), button, Qt::NoModifier, *centre);
}

void ViewHarness::doubleClick(QQuickItem *item)
{
    if (const std::optional<QPoint> centre = settledCentre(item))
        QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, *centre);
}

void ViewHarness::drag(QQuickItem *item, QPointF from, QPointF to)
{
    if (!item)
        return;
    if (!settle(item)) {
        ADD_FAILURE() << "\"" << item->objectName().toStdString() << "\" never settled in its window to be dragged";
        return;
    }
    QQuickWindow *window = item->window();
    const QPointF start = item->mapToScene(from);
    const QPointF end = item->mapToScene(to);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start.toPoint());
    // Steps past the drag threshold, as a hand moves.
    constexpr int kSteps = 12;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(window, (start + (end - start) * step / kSteps).toPoint(), 5);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end.toPoint());
}

bool ViewHarness::platformDrag(QPoint start, const std::function<bool()> &running, const std::function<void()> &during)
{
    // The platform's drag follows the real pointer.
    QCursor::setPos(window()->screen(), window()->mapToGlobal(start));
    bool ran = false;
    // A busy machine can start the drag late: look until it runs, so the
    // cancel never comes before the drag loop it must end.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ran || !running())
            return;
        ran = true;
        poll.stop();
        during();
        QDrag::cancel();
    });
    poll.start();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window(), start + QPoint(0, 6 * step), 5);
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 24));
    const bool began = QTest::qWaitFor([&] { return ran; }, 5000);
    poll.stop();
    return began;
}

void ViewHarness::dragTextOver(QPoint at, const QString &text, bool drop)
{
    QMimeData mime;
    mime.setText(text);
    QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &move);
    if (drop) {
        QDropEvent dropped(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &dropped);
    } else {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window(), &leave);
    }
}

void ViewHarness::type(const QString &text)
{
    // QTest types strings into widgets only: a window gets them key by key.
    for (const QChar character : text)
        QTest::keyClick(window(), character.toLatin1());
}

void ViewHarness::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // Window shortcuts only fire in the focus window; a busy machine can
    // leave it inactive for a moment after a resize, and a closed dialog can
    // keep the focus while the window still counts as active through it.
    if (QGuiApplication::focusWindow() != window()) {
        window()->requestActivate();
        // A missed press fails the caller.
        (void)QTest::qWaitFor([this] { return QGuiApplication::focusWindow() == window(); }, 5000);
    }
    QTest::keyClick(window(), key, modifiers);
}

QStringList ViewHarness::controlsWithoutAccessibleName() const
{
    QList<QQuickItem *> controls;
    if (window())
        collectControls(window()->contentItem(), controls);
    QStringList unnamed;
    for (QQuickItem *control : controls) {
        if (accessibleName(control).isEmpty())
            unnamed << describe(control);
    }
    return unnamed;
}

QStringList ViewHarness::tabOrder() const
{
    QStringList order;
    if (!window())
        return order;
    QQuickItem *first = window()->contentItem()->nextItemInFocusChain(true);
    QQuickItem *item = first;
    while (item && item != window()->contentItem()) {
        order << (item->objectName().isEmpty() ? accessibleName(item) : item->objectName());
        item = item->nextItemInFocusChain(true);
        if (item == first || order.size() > 1000)
            break;
    }
    return order;
}

} // namespace velmo::test
