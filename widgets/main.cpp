/*
 * Runs the widgets in one of three ways, chosen by the first argument. Without arguments it is the
 * desktop host, which stays in the event loop; with --timeline it prints a widget's timeline as
 * JSON; with --render it draws one entry into a PNG. Each way builds its own kind of application
 * object, so the arguments are sorted out before any exists. The exit status of the two tools is 0
 * for success and 2 for wrong arguments, and rendering adds 1 for a picture that could not be
 * drawn or saved.
 */
#include "platform/termination_signals.h"
#include "platform/user_defaults.h"
#include "widgets/widget_host.h"
#include "widgets/widget_placements.h"
#include "widgets/widget_providers.h"
#include "widgets/widget_renderer.h"

#include <QApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

// Statically linked QML plugins have to be named in the executable, or the linker may drop them
// and the QML imports fail.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_WidgetsPlugin)

using namespace velmo;

namespace {

int usage()
{
    std::fputs("usage: velmo-widgets\n"
               "       velmo-widgets --timeline KIND [FAMILY]\n"
               "       velmo-widgets --render KIND FAMILY [--snapshot|--placeholder] OUT.png\n"
               "KIND: NowPlaying, RecentlyAdded or Shelf; FAMILY: small, medium or large\n",
        stderr);
    return 2;
}

int printTimeline(const QStringList &arguments)
{
    // The option itself is already cut off: "--timeline Shelf" arrives here as one argument.
    if (arguments.size() < 1 || arguments.size() > 2)
        return usage();
    const std::optional<WidgetKind> kind = widgetKindFromId(arguments.at(0));
    if (!kind)
        return usage();
    // A family left out becomes the kind's default, while a family that is given but unknown stays
    // empty and ends in the usage text.
    const std::optional<WidgetFamily> family = arguments.size() == 2
        ? widgetFamilyFromId(arguments.at(1))
        : std::optional(widgetConfiguration(*kind).defaultFamily);
    if (!family)
        return usage();
    const QByteArray json = widgetTimelineJson(
        *kind, *family, requestWidgetTimeline(*kind, *family, WidgetRequest::timeline, Date::now()));
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    return 0;
}

int render(int argc, char *argv[], const QStringList &arguments)
{
    if (arguments.size() < 3 || arguments.size() > 4)
        return usage();
    const std::optional<WidgetKind> kind = widgetKindFromId(arguments.at(0));
    const std::optional<WidgetFamily> family = widgetFamilyFromId(arguments.at(1));
    WidgetRequest request = WidgetRequest::timeline;
    // With four arguments the third must be one of the two options, as in "Shelf small --snapshot
    // out.png"; with three it is already the output path.
    if (arguments.size() == 4) {
        if (arguments.at(2) == QLatin1String("--snapshot"))
            request = WidgetRequest::snapshot;
        else if (arguments.at(2) == QLatin1String("--placeholder"))
            request = WidgetRequest::placeholder;
        else
            return usage();
    }
    if (!kind || !family)
        return usage();
    // Drawn without a display, the same on every machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is picked while this object is constructed, so the variable has to be set
    // before it.
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    const WidgetTimeline timeline = requestWidgetTimeline(*kind, *family, request, Date::now());
    // Only the first entry is drawn, so the timeline must hold at least one; for a Shelf timeline
    // that is the album shown now, not the later ones.
    const QImage image = renderWidget(engine, *kind, *family, timeline.entries.constFirst());
    const QString path = arguments.constLast();
    if (image.isNull() || !image.save(path, "PNG")) {
        std::fprintf(stderr, "velmo-widgets: could not draw the widget into %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Small windows of painted layers: the software renderer draws them
    // alike on every machine, with or without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("--timeline")) {
        // Printing needs no window system, so the core application is enough and this works
        // without a display.
        QCoreApplication app(argc, argv);
        return printTimeline(arguments.mid(1));
    }
    if (!arguments.isEmpty() && arguments.constFirst() == QLatin1String("--render"))
        return render(argc, argv, arguments.mid(1));
    if (!arguments.isEmpty())
        return usage();

    QApplication::setDesktopFileName(QStringLiteral("app.velmo.widgets"));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmo-widgets"));
    // Otherwise closing the last window would end the process, though the host is meant to keep
    // running.
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnTerminationSignals();
    UserDefaults defaults(WidgetPlacements::standardFilePath());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Declared after the engine and the defaults it is given, so it is destroyed before them.
    WidgetHost host(engine, defaults);
    host.start();
    return app.exec();
}
