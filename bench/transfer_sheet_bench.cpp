// The send-to-phone sheet over a 100,000-track library with nothing
// selected, so that it offers every track: the sheet's first frame after it
// is asked for (goal: within 300 ms) and the frame times while its list
// scrolls (goal: p95 within 16.7 ms). Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_transfer_sheet
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "velmo/mainwindow/main_window_phone_link.h"
#include "velmo/mainwindow/main_window_view.h"
#include "velmo/phonelink/discovery_serving.h"
#include "velmo/phonelink/mac_remote_control_server.h"
#include "velmo/phonelink/transfer_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_PhoneLinkPlugin)

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::waitFor;

// A search that finds nothing and never ends: the bench measures the sheet.
class NoDiscovery final : public DiscoveryServing {
public:
    void start() override { }
    void stop() override { }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;

    bench::MainWindowScreen s;
    s.library.setTracks(bench::makeLargeLibrary());
    out << "library: " << s.library.tracks().size() << " tracks" << Qt::endl;
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    TransferModel transfer(std::make_unique<NoDiscovery>());
    MacRemoteControlServer::Options remoteOptions;
    remoteOptions.port = 0;
    MacRemoteControlServer remote(s.player, QStringLiteral("Bench"), s.publisher, remoteOptions);
    MainWindowPhoneLink phoneLink(model, {&transfer, &remote, nullptr, &s.artworkCache});
    MainWindowView view(model, nullptr);
    view.setPhoneLink(&phoneLink);
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1180, 760);
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    waitFor([] { return false; }, 1000);

    QElapsedTimer clock;
    clock.start();
    const int before = frames;
    model.showTransferSheet();
    if (!waitFor(
            [&] { return frames > before && findItem(window->contentItem(), QStringLiteral("transferSheet.send")); },
            10000)) {
        QTextStream(stderr) << "The send sheet never showed." << Qt::endl;
        return 1;
    }
    out << "send sheet first frame: " << ms(clock.nsecsElapsed() / 1e6) << " (goal 300 ms)" << Qt::endl;
    auto *list = qobject_cast<QQuickItem *>(findItem(window->contentItem(), QStringLiteral("transferSheet.rows")));
    if (!list) {
        QTextStream(stderr) << "The send sheet has no list." << Qt::endl;
        return 1;
    }
    out << "rows: " << list->property("count").toInt() << Qt::endl;
    waitFor([] { return false; }, 500);
    const QList<double> times = bench::scrollFrameTimes(*list, frames, 90);
    if (times.isEmpty())
        return 1;
    out << "scroll frames: " << bench::frameTimesText(times) << " (goal p95 16.7 ms)" << Qt::endl;
    return 0;
}
