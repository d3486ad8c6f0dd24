/*
 * Renders one timeline entry to an image by loading the widget's QML in a window of its own,
 * waiting for a frame and grabbing it.
 */
#include "widgets/widget_renderer.h"

#include <QEventLoop>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

namespace velmo {

QImage renderWidget(QQmlEngine &engine, WidgetKind kind, WidgetFamily family, const WidgetTimelineEntry &entry)
{
    QQuickView view(&engine, nullptr);
    view.setFlags(Qt::FramelessWindowHint);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({
        {QStringLiteral("kind"), widgetConfiguration(kind).id},
        {QStringLiteral("display"), entry.display},
    });
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Widgets/WidgetContent.qml")));
    if (view.status() != QQuickView::Ready || !view.rootObject())
        return {};
    view.resize(widgetFamilySize(family));
    QEventLoop loop;
    bool drawn = false;
    // Connected before show, so the first frame cannot be missed.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    // Without a frame the wait ends after 10 seconds with drawn still false. With the loop as
    // context, the timer lapses if rendering finishes earlier.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    view.show();
    loop.exec();
    if (!drawn)
        return {};
    return view.grabWindow();
}

} // namespace velmo
