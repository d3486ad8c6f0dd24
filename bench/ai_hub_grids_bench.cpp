// The AI hub's two grids over a large library (bench::makeLargeLibrary: 2,500
// album artists in 10,000 albums): the Videos screen, a cached video for
// every artist, and the AI Radio screen with Gemini usable. For each, the
// first frame from the screen made to the swap of the frame that shows its
// first tile (goal: within 300 ms), and the frame times while it scrolls
// down 20 screens, each step to the frame that shows it (goal: p95 within
// 16.7 ms). Needs a display with OpenGL:
//   QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_ai_hub_grids
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "tests/support/ai_radio_world.h"
#include "tests/support/temp_home.h"
#include "tests/support/videos_world.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/mac_artist_video_service.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

#include <atomic>
#include <memory>

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AIHubPlugin)

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::waitFor;

constexpr int kScreens = 20;
constexpr double kStep = 120;

// Makes the screen in the shown window, waits for the frame that shows
// `firstTile`, then scrolls 20 screens; prints both. False, said on stderr,
// when something never showed.
bool measure(const QString &label, bench::MainWindowScreen &s, QQuickWindow &window, const int &frames, const QUrl &url,
    QObject *model, const QString &firstTile)
{
    QTextStream out(stdout);
    QQmlComponent component(&s.engine, url);
    // The first frame whose scene was taken after the screen was made, as
    // the render thread swaps it.
    const auto synced = std::make_shared<std::atomic<bool>>(false);
    const auto swapped = std::make_shared<std::atomic<bool>>(false);
    const auto armed = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection sync = QObject::connect(
        &window, &QQuickWindow::afterSynchronizing, &window,
        [synced, armed] {
            if (*armed)
                *synced = true;
        },
        Qt::DirectConnection);
    const QMetaObject::Connection swap = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [synced, swapped] {
            if (*synced)
                *swapped = true;
        },
        Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QObject> made(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    auto *screen = qobject_cast<QQuickItem *>(made.get());
    if (!screen) {
        QTextStream(stderr) << label << " could not be made: " << component.errorString() << Qt::endl;
        return false;
    }
    screen->setParentItem(window.contentItem());
    screen->setSize(window.size());
    const double own = clock.nsecsElapsed() / 1e6;
    *armed = true;
    if (!waitFor([&] { return *swapped && findItem(screen, firstTile); }, 30000)) {
        QTextStream(stderr) << label << ": " << firstTile << " never showed." << Qt::endl;
        return false;
    }
    out << label << " first frame: " << ms(clock.nsecsElapsed() / 1e6) << " (making the screen: " << ms(own) << ")"
        << Qt::endl;
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    waitFor([] { return false; }, 500);

    QQuickItem *scroll = findItem(screen, QStringLiteral("hubScreenFrame.scroll"));
    const double height = scroll->property("contentHeight").toDouble();
    out << "  content " << int(height) << " px tall" << Qt::endl;
    const int count = int(kScreens * scroll->height() / kStep);
    const QList<double> times = bench::scrollFrameTimes(*scroll, frames, kStep, count);
    if (times.isEmpty())
        return false;
    out << "  scrolling " << kScreens << " screens: " << bench::frameTimesText(times) << Qt::endl;

    // The renderer's floor: a frame of the same window where one pixel changed.
    QQmlComponent pixelComponent(&s.engine);
    pixelComponent.setData("import QtQuick\nRectangle { width: 1; height: 1; color: \"#02000000\" }", QUrl());
    std::unique_ptr<QQuickItem> pixel(qobject_cast<QQuickItem *>(pixelComponent.create()));
    pixel->setParentItem(window.contentItem());
    QList<double> floor;
    for (int i = 0; i < 40; ++i) {
        const int previous = frames;
        QElapsedTimer frame;
        frame.start();
        pixel->setOpacity(i % 2 ? 1.0 : 0.5);
        if (!waitFor([&] { return frames > previous; }, 5000))
            return false;
        floor << frame.nsecsElapsed() / 1e6;
    }
    out << "  the renderer's floor, one pixel changed: " << bench::frameTimesText(floor) << Qt::endl;
    pixel.reset();
    made.reset();
    waitFor([] { return false; }, 300);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;
    const test::ScopedTempHome home;

    bench::MainWindowScreen s;
    s.library.setTracks(bench::makeLargeLibrary());
    const QStringList artists = s.library.artistNames();
    out << "library: " << s.library.tracks().size() << " tracks, " << s.library.albums().size() << " albums, "
        << artists.size() << " album artists" << Qt::endl;

    QQuickWindow window;
    window.resize(1280, 800);
    int frames = 0;
    if (!bench::showAndWaitForFirstFrame(window, frames))
        return 1;

    // Every artist has a video; 48 thumbnails between them.
    QList<MacArtistVideo> cached;
    for (int i = 0; i < artists.size(); ++i) {
        MacArtistVideo video = test::VideosWorld::video(artists[i], i + 1);
        video.thumbnailFile = QStringLiteral("thumb-%1.jpg").arg(i % 48 + 1);
        cached << video;
    }
    test::VideosWorld videos(s.library, s.defaults, cached);
    if (!measure(QStringLiteral("Videos"), s, window, frames,
            QUrl(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacVideosView.qml")), &videos.view(),
            QStringLiteral("videoTile.") + artists.first()))
        return 1;
    out << "  lookups started: " << (videos.videos().isWorking() ? "yes" : "none") << Qt::endl;
    // Once more, the process's first shaders and glyphs made.
    if (!measure(QStringLiteral("Videos, made again"), s, window, frames,
            QUrl(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacVideosView.qml")), &videos.view(),
            QStringLiteral("videoTile.") + artists.first()))
        return 1;

    if (app.arguments().contains(QStringLiteral("--videos-only")))
        return 0;
    test::AIRadioWorld radio(s.library, s.defaults, s.artworkCache);
    radio.provide(s.engine);
    radio.useGemini();
    if (!measure(QStringLiteral("AI Radio"), s, window, frames,
            QUrl(QStringLiteral("qrc:/qt/qml/Velmo/AIHub/MacAIRadioView.qml")), &radio.view(),
            QStringLiteral("aiRadio.decade.60s")))
        return 1;
    return 0;
}
