// velmo_bench_artwork [--budget-mib N]
//
// Under an X display with OpenGL (Xvfb): a grid of artwork tiles under the
// persistent header over 10,000 albums with 1,000 distinct 600 × 600 JPEG
// covers. Prints the time to the first screenful of covers, the frame times
// while scrolling 20 screens steadily, the decodes on and off the main
// thread, and the cache's peak bytes against its budget.
#include "platform/desktop/desktop_appearance.h"
#include "platform/user_defaults.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/artwork_tile_model.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/design/mac_theme.h"
#include "velmo/design/theme.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <cstdio>

// Shows a scrolling grid of covers in a real window and measures how quickly they appear and how
// evenly the grid moves. The covers are made in memory and handed to a tile model, whose images
// reach QML through a provider backed by one cache with a fixed budget. The run first waits for a
// filled screen, then lets every swapped frame trigger the next scroll step, and finally reads the
// cache's counters once things have settled. The figures are only printed: the exit code is 1 if
// the QML does not load and 2 without a display.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)

using namespace velmo;

namespace {

constexpr int kAlbums = 10000;
constexpr int kCovers = 1000;
constexpr int kScreens = 20;
constexpr int kFramesPerScreen = 30;

// Runs on several pool threads at once, so it works on local objects only. The colours repeat
// every 360 numbers and the circle's radius every 200, so a whole design returns only after 1,800,
// beyond the 1,000 made here. Covers 0 and 360 share their colours, but have radii of 60 and 220.
QByteArray makeCover(int number)
{
    QImage image(600, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 600, 600);
    gradient.setColorAt(0, QColor::fromHsv(number * 37 % 360, 170, 210));
    gradient.setColorAt(1, QColor::fromHsv(number * 113 % 360, 140, 70));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 160), 6));
    painter.drawEllipse(QPointF(300, 300), 60 + number % 200, 60 + number % 200);
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

// Walks the item tree depth first and keeps the tiles that overlap the viewport. Tiles that exist
// but lie outside it are left out, so they cannot hold up the wait for the first screenful.
QList<QQuickItem *> visibleTiles(QQuickItem *item, QQuickItem *viewport)
{
    QList<QQuickItem *> found;
    if (item->objectName() == QLatin1String("tile") && item->isVisible()) {
        const QRectF inView = item->mapRectToItem(viewport, item->boundingRect());
        if (inView.intersects(viewport->boundingRect()))
            found << item;
    }
    for (QQuickItem *child : item->childItems())
        found << visibleTiles(child, viewport);
    return found;
}

// Takes its own copy to sort, so the caller's frame times keep their order. It picks the nearest
// rank without interpolating: for 599 values p95 gives 0.95 × 598 + 0.5 = 568.6, hence index 568.
// An empty list gives 0.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[index];
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before the application is made, because Qt ends the process when the xcb platform
    // cannot reach a display.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr,
            "velmo_bench_artwork: no display: run it under Xvfb (xvfb-run -a -s \"-screen 0 "
            "1920x1200x24\")\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir home;
    // The home and XDG folders are redirected before the application and the settings exist, so
    // that paths looked up later lead into the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toUtf8());
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption budgetOption(QStringLiteral("budget-mib"),
        QStringLiteral("The cache's budget in MiB (default 64, below what 1,000 covers take)."), QStringLiteral("N"),
        QStringLiteral("64"));
    parser.addOption(budgetOption);
    parser.addHelpOption();
    parser.process(app);
    // Text that is not a number reads as 0 and is raised to 1 MiB. The value is widened before the
    // shift, as 2,048 MiB would no longer fit an int; the default of 64 becomes 67,108,864 bytes.
    const qsizetype budget = qsizetype(std::max(1, parser.value(budgetOption).toInt())) << 20;

    QElapsedTimer timer;
    timer.start();
    QList<int> numbers(kCovers);
    std::iota(numbers.begin(), numbers.end(), 0);
    // Blocks until all covers are made and keeps the order of the numbers, so covers[i] is cover
    // i.
    const QList<QByteArray> covers = QtConcurrent::blockingMapped(numbers, makeCover);
    std::printf("covers: %d distinct 600x600 JPEGs made in %lld ms\n", kCovers, timer.elapsed());

    UserDefaults defaults(UserDefaults::standardFilePath());
    MacTheme macTheme(defaults);
    DesktopAppearance desktop;
    Theme theme(macTheme, desktop, QStringLiteral("DejaVu Sans"));
    // Declared before the tile model, the engine and the view, which therefore go first when main
    // ends.
    MacArtworkImageCache cache(budget);
    QList<ArtworkTileModel::Tile> list;
    list.reserve(kAlbums);
    for (int i = 0; i < kAlbums; ++i) {
        const QString title = QStringLiteral("Album %1").arg(i + 1);
        // Each cover serves ten albums: Album 1, Album 1001 and so on up to Album 9001 use cover
        // 0. The byte arrays are implicitly shared, so the JPEG data is not copied for each album.
        list.append({title, title, title, covers[i % kCovers]});
    }
    ArtworkTileModel tiles(cache);
    tiles.setTiles(std::move(list));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The theme, the image provider and the tiles must be in place before setSource, since the QML
    // may use them as soon as it loads.
    Theme::provide(engine, theme);
    ArtworkImageProvider::install(engine, cache);
    QQuickView view(&engine, nullptr);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("tiles"), QVariant::fromValue(&tiles)}});
    view.resize(1180, 760);

    timer.restart();
    view.setSource(QUrl(QStringLiteral("qrc:/velmo/bench/artwork_grid.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError &error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    // -1 means no frame yet; later swaps leave the first time untouched.
    qint64 firstFrame = -1;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (firstFrame < 0)
            firstFrame = timer.elapsed();
    });
    auto *grid = qvariant_cast<QQuickItem *>(view.rootObject()->property("grid"));
    const auto screenfulShown = [&] {
        const QList<QQuickItem *> shown = visibleTiles(grid, grid);
        // all_of holds for an empty list, so without the isEmpty test the wait would end before
        // any tile exists.
        return !shown.isEmpty() && std::all_of(shown.begin(), shown.end(), [](QQuickItem *tile) {
            return tile->property("showsImage").toBool();
        });
    };
    // Gives up after 30 seconds without failing; the time printed is then about 30,000 ms.
    while (!screenfulShown() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstScreenful = timer.elapsed();
    std::printf("first frame: %lld ms after loading began\n", firstFrame);
    std::printf("first screenful of covers: %lld ms after loading began, %lld ms after the first frame (%lld tiles)\n",
        firstScreenful, firstScreenful - firstFrame, qlonglong(visibleTiles(grid, grid).size()));

    // Steady scrolling: each frame moves the grid by 1/30 of its height.
    const double step = grid->height() / kFramesPerScreen;
    // 600 steps of 1/30 of the grid's height make 20 heights.
    const int frames = kScreens * kFramesPerScreen;
    std::vector<double> frameTimes;
    QElapsedTimer frameClock;
    int moved = 0;
    QEventLoop loop;
    // With the loop as context the handler runs on the main thread even if the swap is signalled
    // from a render thread. It needs that, since it moves the grid and changes plain variables.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &loop, [&] {
        if (frameClock.isValid())
            frameTimes.push_back(double(frameClock.nsecsElapsed()) / 1e6);
        frameClock.restart();
        // The first swap has no interval before it, so this is reached at swap 601 with 600
        // intervals; 599 remain after the first is dropped below.
        if (moved == frames) {
            loop.quit();
            return;
        }
        ++moved;
        grid->setProperty("contentY", grid->property("contentY").toDouble() + step);
    });
    // An idle window swaps no frames, so one is requested to start the chain.
    view.update();
    // Ends the loop after two minutes if the swaps stop coming; the figures then cover the frames
    // measured so far.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    // The first interval includes the start of the scroll.
    if (!frameTimes.empty())
        frameTimes.erase(frameTimes.begin());
    std::printf("scrolling %d screens: %zu frames, p50 %.1f ms, p95 %.1f ms, max %.1f ms\n", kScreens,
        frameTimes.size(), percentile(frameTimes, 0.5), percentile(frameTimes, 0.95),
        frameTimes.empty() ? 0.0 : *std::max_element(frameTimes.begin(), frameTimes.end()));
    // Let the last decodes land.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::printf("decodes: %d off the main thread, %d on it\n", cache.decodeCount() - cache.mainThreadDecodeCount(),
        cache.mainThreadDecodeCount());
    std::printf("covers hashed: %d\n", tiles.keys().digestCount());
    std::printf("peak cache: %.1f MiB of a %.1f MiB budget\n", double(cache.peakBytes()) / (1 << 20),
        double(budget) / (1 << 20));
    return 0;
}
