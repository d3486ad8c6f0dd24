// The Shelf page of the main window over 16 albums with real covers: steps
// right 15 times and back, each glide waited out, and prints the frames of
// a glide, the frame times while gliding (goal: p95 within 16.7 ms, none
// over 50 ms; a frame's time runs from the animations' advance to its swap,
// and the times between swaps follow) and the frames drawn in one second
// at rest (goal: none).
// Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_shelf
#include "bench/main_window_screen.h"
#include "platform/bookmark.h"
#include "velmo/browse/artwork_image_provider.h"
#include "velmo/browse/mac_artwork_image_cache.h"
#include "velmo/browse/shelf_page_model.h"
#include "velmo/library/content_hash.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/QQmlExtensionPlugin>

#include <algorithm>
#include <optional>

// Generates a small library in memory, loads the real main window over it and drives the Shelf
// page through its model, one step at a time. Two window signals record frames as they happen: one
// notes when a frame starts, the other its swap and how long it took. Those lists are shared with
// the render thread, so one mutex guards each access to them. The main loop marks the swap count
// before a step, waits until the glide settles, then takes the frames from that mark on as the
// glide's own. The totals are printed only after the last glide, followed by the count at rest.
Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)

namespace {

using namespace velmo;
using bench::ms;
using bench::percentile;
using bench::waitFor;

constexpr int kAlbums = 16;

// A 1000 × 1000 JPEG cover of its own colours.
QByteArray cover(int album)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 1000, 1000);
    // The remainder keeps the hue within 0 to 359, which fromHsv needs: album 10 gives 370, so hue
    // 10.
    sky.setColorAt(0, QColor::fromHsv((album * 37) % 360, 160, 230));
    sky.setColorAt(1, QColor::fromHsv((album * 37 + 140) % 360, 200, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        painter.setBrush(QColor::fromHsv((album * 53 + i * 29) % 360, 120, 250, 140));
        // Centres fall between 80 and 919 on both axes and radii grow from 40 to 139, so a large
        // circle can run past the edge, where it is clipped.
        painter.drawEllipse(
            QPointF(80 + (i * 173 + album * 41) % 840, 80 + (i * 251 + album * 67) % 840), 40 + i * 9, 40 + i * 9);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 88);
    return bytes;
}

// Three tracks for each album, 48 in all. The cover is drawn and encoded once per album and its
// bytes are shared by the three tracks.
QList<MacTrack> library()
{
    QList<MacTrack> tracks;
    for (int album = 0; album < kAlbums; ++album) {
        const QByteArray art = cover(album);
        for (int number = 1; number <= 3; ++number) {
            VelmoTransferContract::TrackDescriptor d;
            d.artist = QStringLiteral("Artist %1").arg(album + 1);
            d.albumArtist = d.artist;
            // Padded to two digits so that text order is number order: Album 02 sorts before Album
            // 10.
            d.album = QStringLiteral("Album %1").arg(album + 1, 2, 10, QLatin1Char('0'));
            d.title = QStringLiteral("Song %1").arg(number);
            d.trackNumber = number;
            d.year = 1990 + album;
            d.durationSeconds = 200;
            d.fileName = QStringLiteral("%1.flac").arg(d.title);
            d.byteCount = 30000000;
            d.sampleRateHz = 44100;
            d.isLossless = true;
            // Different for every track, as number stays below 10: album 2 with number 3 hashes
            // the text 23.
            d.contentSHA256 = sha256HexOfData(QByteArray::number(album * 10 + number));
            // Computed once the fields above are filled in; the library ID below is the same
            // value.
            d.id = d.computedIdentifier();
            MacTrack track;
            track.descriptor = d;
            track.libraryID = d.id;
            Bookmark bookmark;
            bookmark.path = QStringLiteral("/home/someone/Music/%1/%2").arg(d.album, d.fileName);
            bookmark.mount = {QStringLiteral("/home"), QStringLiteral("ext4:0:/")};
            track.bookmark = bookmark.toData();
            track.artworkData = art;
            track.dateAdded = Date::fromReference(700000000.0 + album);
            tracks << track;
        }
    }
    return tracks;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    // Exit code 2 tells a missing display from a failed run, which returns 1.
    if (!bench::hasOpenGLDisplay())
        return 2;

    bench::MainWindowScreen s;
    MacArtworkImageCache &cache = s.artworkCache;
    s.library.setTracks(library());
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr, nullptr, &cache);
    const std::unique_ptr<QQuickWindow> mainWindow = s.loadMainWindow(view);
    if (!mainWindow)
        return 1;
    QQuickWindow *window = mainWindow.get();
    QElapsedTimer clock;
    clock.start();
    // A frame's time: from the animations' advance that starts it to its
    // swap (the render thread's, taken there), without the wait for the
    // next vertical blank between frames.
    QMutex lock;
    // swaps and work grow together, one entry each per swap, so one index names the same frame in
    // both. started is empty between a swap and the next advance.
    QList<double> swaps;
    QList<double> work;
    std::optional<double> started;
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [&] {
        const QMutexLocker locked(&lock);
        // Only the first advance since the last swap counts; another one before the swap doesn't
        // restart the time.
        if (!started)
            started = clock.nsecsElapsed() / 1e6;
    });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const QMutexLocker locked(&lock);
            const double now = clock.nsecsElapsed() / 1e6;
            swaps << now;
            // A swap with no advance noted before it is entered as 0, which keeps both lists the
            // same length.
            work << (started ? now - *started : 0.0);
            started.reset();
        },
        Qt::DirectConnection);
    // Takes the lock itself, and QMutex is not recursive: code that already holds the lock must
    // read swaps.size() directly, as the end of the glide loop does.
    const auto swapCount = [&] {
        const QMutexLocker locked(&lock);
        return swaps.size();
    };
    window->resize(1180, 860);
    window->show();
    ShelfPageModel &shelf = *view.pages()->shelf();
    if (!waitFor([&] { return swapCount() > 0 && shelf.coverSide() > 0; }, 30000)) {
        QTextStream(stderr) << "The Shelf never drew a frame." << Qt::endl;
        return 1;
    }
    out << "albums: " << shelf.albumCount() << ", cover side " << shelf.coverSide() << " pt" << Qt::endl;
    // The covers decoded and shown.
    waitFor([] { return false; }, 2000);

    QList<double> times;
    QList<double> intervals;
    QList<int> framesPerGlide;
    for (const int delta : {1, -1}) {
        for (int step = 0; step < kAlbums - 1; ++step) {
            // The index that the next swap will get, so the glide's frames start here.
            const qsizetype first = swapCount();
            shelf.step(delta);
            if (!waitFor([&] { return !shelf.gliding(); }, 10000)) {
                QTextStream(stderr) << "A glide never settled." << Qt::endl;
                return 1;
            }
            // The frame that shows the settled row.
            const qsizetype settledAt = swapCount();
            // The result is ignored on purpose: if no further frame comes within 200 ms, the glide
            // is counted with the frames it has.
            waitFor([&] { return swapCount() > settledAt; }, 200);
            // Taken only after the waits, since the swap handler needs the lock to record frames
            // during them.
            const QMutexLocker locked(&lock);
            for (qsizetype i = first; i < swaps.size(); ++i) {
                times << work[i];
                // The glide's first frame has no interval, as that would include the pause since
                // the glide before. Frames 5 to 8 give four times but three intervals.
                if (i > first)
                    intervals << swaps[i] - swaps[i - 1];
            }
            framesPerGlide << int(swaps.size() - first);
        }
    }
    out << "position after 15 right and 15 left: " << shelf.position() << Qt::endl;
    out << "frames per glide: median " << percentile(QList<double>(framesPerGlide.begin(), framesPerGlide.end()), 0.5)
        << ", min " << *std::min_element(framesPerGlide.begin(), framesPerGlide.end()) << ", max "
        << *std::max_element(framesPerGlide.begin(), framesPerGlide.end()) << " (" << framesPerGlide.size()
        << " glides)" << Qt::endl;
    out << "glide frames: p50 " << ms(percentile(times, 0.5)) << ", p95 " << ms(percentile(times, 0.95)) << ", max "
        << ms(*std::max_element(times.begin(), times.end())) << " (" << times.size() << " frames)" << Qt::endl;
    out << "  between frames: p50 " << ms(percentile(intervals, 0.5)) << ", p95 " << ms(percentile(intervals, 0.95))
        << ", max " << ms(*std::max_element(intervals.begin(), intervals.end())) << Qt::endl;

    // Lets late frames of the last glide pass before the count at rest begins.
    waitFor([] { return false; }, 300);
    const qsizetype before = swapCount();
    waitFor([] { return false; }, 1000);
    out << "frames at rest in 1 s: " << swapCount() - before << Qt::endl;
    return 0;
}
