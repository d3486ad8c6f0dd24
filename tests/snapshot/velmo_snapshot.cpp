// velmo_snapshot [--appearance light|dark|both] [--accent NAME] [--size WxH] NAME OUT_DIR
//
// Renders a window or page of the view catalogue over the fixture library,
// in a temporary home, to OUT_DIR/NAME-light.png and NAME-dark.png.
// Needs an OpenGL display (an X server with GLX, such as Xvfb): without
// one it says so and exits with status 2.
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_catalogue.h"
#include "tests/support/view_host.h"
#include "velmo/design/mac_accent.h"
#include "velmo/design/mac_theme.h"

#include <QCommandLineParser>
#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

using namespace velmo;

namespace {

// Kept apart from 1, which main returns for a bad argument or a failed render, so a calling script
// can tell a machine without OpenGL from a real failure.
constexpr int kNoDisplay = 2;

// Messages go to stderr because stdout carries the path of each picture written, which a script
// may read.
void complain(const QString &text)
{
    std::fprintf(stderr, "velmo_snapshot: %s\n", qUtf8Printable(text));
}

// Before Qt is started: a platform that can show OpenGL windows, with a
// display to show them on.
QString displayProblem()
{
    // The environment is read directly because Qt ends the process itself when QApplication cannot
    // reach its platform, which would leave no chance to return kNoDisplay.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // Only the start is compared, so "wayland-egl" passes while "offscreen" is refused. An empty
    // value leaves the choice to Qt and goes on to the display check.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb"))
        && !platform.startsWith(QLatin1String("wayland")))
        return QStringLiteral("the Qt platform \"%1\" cannot render OpenGL windows: use xcb with an X server "
                              "(DISPLAY), for example Xvfb")
            .arg(platform);
    // Either variable is enough, and one set to an empty string counts as missing. This applies to
    // an accepted platform too: "xcb" with both variables empty still ends here.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return QStringLiteral("no display: set DISPLAY to an X server with GLX, for example Xvfb");
    return {};
}

// Needs the QApplication to exist already, so main calls it well after displayProblem().
bool canMakeOpenGLContext()
{
    QOpenGLContext context;
    // A context can only be made current on a surface, and this one needs no window on the screen.
    QOffscreenSurface surface;
    surface.create();
    return context.create() && context.makeCurrent(&surface);
}

} // namespace

int main(int argc, char **argv)
{
    // Must stay ahead of the QApplication below, whose constructor would abort on a missing
    // display.
    if (const QString problem = displayProblem(); !problem.isEmpty()) {
        complain(problem);
        return kNoDisplay;
    }
    // Widgets too: the file dialogs fall back on Qt's widget dialog.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a Velmo window or page to PNG, light and dark."));
    parser.addHelpOption();
    const QCommandLineOption appearanceOption(QStringLiteral("appearance"),
        QStringLiteral("light, dark or both (default)."), QStringLiteral("appearance"), QStringLiteral("both"));
    const QCommandLineOption accentOption(QStringLiteral("accent"),
        QStringLiteral("The accent: peregrine (default), graphite, jade, coral or gold."), QStringLiteral("name"),
        QStringLiteral("peregrine"));
    const QCommandLineOption sizeOption(QStringLiteral("size"),
        QStringLiteral("The window's size, WxH (default: the view's own)."), QStringLiteral("WxH"));
    parser.addOptions({appearanceOption, accentOption, sizeOption});
    parser.addPositionalArgument(
        QStringLiteral("NAME"), QStringLiteral("The view: %1.").arg(test::viewNames().join(QStringLiteral(", "))));
    parser.addPositionalArgument(
        QStringLiteral("OUT_DIR"), QStringLiteral("Where NAME-light.png and NAME-dark.png go."));
    // Handles --help and unknown options by ending the program here, so the code below sees only
    // options that were declared above.
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 2) {
        complain(QStringLiteral("give a view name and an output folder (see --help)"));
        return 1;
    }
    const QString name = arguments[0];
    const QString outDir = arguments[1];
    if (!test::findView(name)) {
        complain(QStringLiteral("no view is named \"%1\"; known: %2").arg(name, test::viewNames().join(u", ")));
        return 1;
    }
    // Holds the pictures to take, in order. It is never empty past the checks below, which lets
    // first() be called on it later.
    QList<MacAppearance> appearances;
    const QString appearance = parser.value(appearanceOption);
    if (appearance == QLatin1String("both"))
        appearances = {MacAppearance::light, MacAppearance::dark};
    else if (const std::optional<MacAppearance> one = appearanceFromText(appearance);
             one && *one != MacAppearance::studio)
        appearances = {*one};
    else {
        // Reached for an unknown word and also for "studio", which appearanceFromText can return
        // but which this tool does not render.
        complain(QStringLiteral("--appearance is light, dark or both"));
        return 1;
    }
    const std::optional<MacAccent> accent = accentFromText(parser.value(accentOption));
    if (!accent) {
        complain(QStringLiteral("unknown accent \"%1\"").arg(parser.value(accentOption)));
        return 1;
    }
    // Stays invalid (-1 x -1) without --size, which is how load() is told that no size was asked
    // for.
    QSize size;
    if (parser.isSet(sizeOption)) {
        // One to five digits without a leading zero on each side: 1180x760 passes, 0x760 and
        // 01180x760 do not. The largest value is 99999, so toInt() below cannot overflow.
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$"))
                  .match(parser.value(sizeOption));
        if (!match.hasMatch()) {
            complain(QStringLiteral("--size is WxH, for example 1180x760"));
            return 1;
        }
        size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    }
    // Asked after the arguments are checked, so that a mistyped command gives status 1 even on a
    // machine without OpenGL.
    if (!canMakeOpenGLContext()) {
        complain(QStringLiteral("the display offers no OpenGL (GLX) context"));
        return kNoDisplay;
    }
    if (!QDir().mkpath(outDir)) {
        complain(QStringLiteral("cannot make the folder %1").arg(outDir));
        return 1;
    }

    // Declared before the host so that the host starts inside the temporary home, and is destroyed
    // before that home is.
    test::ScopedTempHome home;
    test::ViewHost host;
    if (!host.importFixtureLibrary()) {
        complain(QStringLiteral("the fixture library could not be imported"));
        return 1;
    }
    // Accent and first appearance are set before the view loads, so it is built with them instead
    // of changing over to them.
    host.theme().setAccentChoice(*accent);
    host.theme().setAppearance(appearances.first());
    QQuickWindow *window = host.load(name, size);
    if (!window) {
        complain(QStringLiteral("the view did not load:\n%1").arg(host.warnings().join(QLatin1Char('\n'))));
        return 1;
    }
    if (const QString problem = host.renderingProblem(); !problem.isEmpty()) {
        complain(problem);
        return kNoDisplay;
    }
    // The same loaded window serves each appearance in turn: with "both" it is grabbed light, then
    // switched and grabbed dark, without a reload.
    for (MacAppearance each : appearances) {
        host.theme().setAppearance(each);
        QTest::qWait(50); // the change reaches every binding and painted layer
        const QString path = QDir(outDir).filePath(QStringLiteral("%1-%2.png").arg(name, toText(each)));
        // The format follows from the .png suffix. Pictures saved before a failure stay in the
        // folder.
        if (!host.grab().save(path)) {
            complain(QStringLiteral("cannot write %1").arg(path));
            return 1;
        }
        std::printf("%s\n", qUtf8Printable(path));
        // A file dialog the view opened, beside it.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // The application's top-level widgets can be of other kinds or hidden; the cast gives
            // null for the former and isVisible() drops the latter.
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (!dialog || !dialog->isVisible())
                continue;
            // For a view named X in the light appearance this gives X-dialog-light.png, next to
            // X-light.png.
            const QString dialogPath
                = QDir(outDir).filePath(QStringLiteral("%1-dialog-%2.png").arg(name, toText(each)));
            if (!dialog->grab().save(dialogPath)) {
                complain(QStringLiteral("cannot write %1").arg(dialogPath));
                return 1;
            }
            std::printf("%s\n", qUtf8Printable(dialogPath));
        }
    }
    // Looked at last so that warnings raised while switching appearance count too. The pictures
    // are on disk by then, but the status is still 1.
    if (!host.warnings().isEmpty()) {
        complain(QStringLiteral("QML warnings:\n%1").arg(host.warnings().join(QLatin1Char('\n'))));
        return 1;
    }
    return 0;
}
