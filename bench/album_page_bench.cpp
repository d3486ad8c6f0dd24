// The album page of the main window over a library of 100,000 generated
// tracks, one album of them 300 tracks long with a 1200 × 1200 cover: the
// page's first frame after the album is opened (goal: within 200 ms), the
// frame times while its list scrolls (goal: p95 within 16.7 ms), a click on
// row 150 to the frame that shows its companion (within 33 ms) and a
// favourite toggled to its frame (within 16.7 ms, without a reset of the
// list). Each figure runs from the change to the swap of the first frame
// whose scene was taken after it, timed on the render thread. Beside them,
// the renderer's floor: a frame of the same window where one pixel changed,
// with the page shown and with it hidden. Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_album_page
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "platform/bookmark.h"
#include "velmo/detail/mac_album_companion_registry.h"
#include "velmo/detail/mac_album_detail_model.h"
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

Q_IMPORT_QML_PLUGIN(Velmo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_AppleMusicPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtistsPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_BrowsePlugin)
Q_IMPORT_QML_PLUGIN(Velmo_ArtworkMotionPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_DetailPlugin)

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::percentile;
using bench::waitFor;

constexpr int kLongAlbumTracks = 300;

// A 1200 × 1200 JPEG cover with some detail in it.
QByteArray largeCover()
{
    QImage image(1200, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1200, 1200);
    gradient.setColorAt(0, QColor(0x2b, 0x3a, 0x55));
    gradient.setColorAt(1, QColor(0xd8, 0x7a, 0x4a));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 40; ++i)
        painter.fillRect(QRect(i * 29, (i * 53) % 1100, 80, 80), QColor::fromHsv(i * 9, 160, 220));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// The album of 300 tracks, each a copy of a generated one with its own
// identity.
QList<MacTrack> longAlbum(const MacTrack &model)
{
    const QByteArray cover = largeCover();
    QList<MacTrack> tracks;
    for (int i = 0; i < kLongAlbumTracks; ++i) {
        MacTrack track = model;
        auto &d = track.descriptor;
        d.artist = QStringLiteral("The Long Players");
        d.albumArtist = d.artist;
        d.album = QStringLiteral("Three Hundred Songs");
        d.title = QStringLiteral("Movement %1").arg(i + 1);
        d.trackNumber = i + 1;
        d.durationSeconds = 120 + i % 200;
        d.fileName = QStringLiteral("%1 %2.flac").arg(i + 1, 3, 10, QLatin1Char('0')).arg(d.title);
        d.contentSHA256 = sha256HexOfData("long album " + QByteArray::number(i));
        d.id = d.computedIdentifier();
        track.libraryID = d.id;
        Bookmark bookmark;
        bookmark.path = QStringLiteral("/home/someone/Music/%1/%2").arg(d.album, d.fileName);
        bookmark.mount = {QStringLiteral("/home"), QStringLiteral("ext4:9f1c2d3e-4b5a-6789-abcd-ef0123456789:/")};
        track.bookmark = bookmark.toData();
        track.artworkData = cover;
        tracks << track;
    }
    return tracks;
}

// What the companion's frame shows: a fresh model per "mode|libraryID".
class BenchCompanion : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString key MEMBER key CONSTANT)

public:
    QString key;
};

// The window's frames as the render thread makes them: when each one's
// scene was taken from the items and when it was swapped. A change made on
// the GUI thread before a synchronization is in that frame; the GUI thread
// may notice the swap much later.
class FrameClock {
public:
    explicit FrameClock(QQuickWindow &window)
    {
        m_clock.start();
        QObject::connect(
            &window, &QQuickWindow::afterSynchronizing, &window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                m_synced = m_clock.nsecsElapsed();
            },
            Qt::DirectConnection);
        QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                const QMutexLocker lock(&m_mutex);
                m_frames.append({m_synced, m_clock.nsecsElapsed()});
            },
            Qt::DirectConnection);
    }

    qint64 now() const { return m_clock.nsecsElapsed(); }

    // Milliseconds from `start` to the swap of the first frame synchronized
    // after it; none before that frame.
    std::optional<double> frameAfter(qint64 start) const
    {
        const QMutexLocker lock(&m_mutex);
        for (const Frame &frame : m_frames) {
            if (frame.synced > start)
                return double(frame.swapped - start) / 1e6;
        }
        return std::nullopt;
    }

    // Runs the event loop until that frame, and `also`; its time, or none
    // after `timeoutMs`.
    template<typename Also> std::optional<double> waitForFrameAfter(qint64 start, Also also, int timeoutMs = 5000) const
    {
        if (!waitFor([&] { return frameAfter(start).has_value() && also(); }, timeoutMs))
            return std::nullopt;
        return frameAfter(start);
    }
    std::optional<double> waitForFrameAfter(qint64 start) const
    {
        return waitForFrameAfter(start, [] { return true; });
    }

private:
    struct Frame {
        qint64 synced;
        qint64 swapped;
    };
    QElapsedTimer m_clock;
    mutable QMutex m_mutex;
    qint64 m_synced = -1;
    QList<Frame> m_frames;
};

// Frames of the same window where one pixel in its corner changes: what the
// renderer spends on a frame whatever changed in it.
QList<double> floorFrameTimes(QQmlEngine &engine, QQuickWindow &window, const FrameClock &frames, int count = 60)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nRectangle { width: 1; height: 1; color: \"#02000000\" }", QUrl());
    std::unique_ptr<QQuickItem> pixel(qobject_cast<QQuickItem *>(component.create()));
    if (!pixel)
        return {};
    pixel->setParentItem(window.contentItem());
    waitFor([] { return false; }, 200);
    QList<double> times;
    for (int i = 0; i < count; ++i) {
        const qint64 start = frames.now();
        pixel->setOpacity(i % 2 ? 1.0 : 0.5);
        const std::optional<double> time = frames.waitForFrameAfter(start);
        if (!time)
            return {};
        times << *time;
    }
    return times;
}

// Scrolls `list` by `step` points `count` times (back to the top at its
// end), each step to the frame that shows it.
QList<double> scrollFrameTimes(QQuickItem &list, const FrameClock &frames, double step = 156, int count = 300)
{
    QList<double> times;
    const double end = list.property("contentHeight").toDouble() - list.height();
    for (int i = 0; i < count; ++i) {
        const qint64 start = frames.now();
        const double next = list.property("contentY").toDouble() + step;
        list.setProperty("contentY", next > end ? 0.0 : next);
        const std::optional<double> time = frames.waitForFrameAfter(start);
        if (!time)
            return {};
        times << *time;
    }
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;

    bench::MainWindowScreen s;
    QList<MacTrack> tracks = bench::makeLargeLibrary(bench::kLargeLibraryTrackCount - kLongAlbumTracks);
    tracks << longAlbum(tracks.first());
    s.library.setTracks(tracks);
    out << "library: " << s.library.tracks().size() << " tracks in " << s.library.albums().size() << " albums"
        << Qt::endl;
    MacAlbum album;
    for (const MacAlbum &each : s.library.albums()) {
        if (each.tracks.size() == kLongAlbumTracks)
            album = each;
    }

    MacAlbumCompanionRegistry companions;
    companions.registerCompanion(MacAlbumCompanionMode::lyrics, QStringLiteral("Lyrics"),
        QUrl(QStringLiteral("qrc:/velmo/bench/BenchCompanion.qml")), [](const MacAlbumCompanionSubject &subject) {
            auto model = std::make_unique<BenchCompanion>();
            model->key = QStringLiteral("lyrics|") + subject.track.libraryID;
            return model;
        });
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr, nullptr, &s.artworkCache);
    view.setAlbumCompanions(&companions);
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1280, 800);
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    const FrameClock clock(*window);
    waitFor([] { return false; }, 1000);

    // The page's first frame, from the album opened.
    qint64 start = clock.now();
    model.openAlbum(album);
    const double openOwn = double(clock.now() - start) / 1e6;
    const std::optional<double> firstFrame = clock.waitForFrameAfter(
        start, [&] { return findItem(window->contentItem(), QStringLiteral("albumTrack.0")) != nullptr; }, 10000);
    if (!firstFrame) {
        QTextStream(stderr) << "The album page never showed a row." << Qt::endl;
        return 1;
    }
    out << "album page first frame: " << ms(*firstFrame) << Qt::endl;
    out << "  the window's and page's own part: " << ms(openOwn) << Qt::endl;
    MacAlbumDetailModel &page = *view.albumPage();
    out << "rows: " << page.tracks()->count() << Qt::endl;
    auto *list = findItem(window->contentItem(), QStringLiteral("albumPage.list"));
    waitFor([] { return false; }, 500);

    // Scrolling: three rows a frame, each step to the frame that shows it.
    const QList<double> times = scrollFrameTimes(*list, clock);
    if (times.isEmpty()) {
        QTextStream(stderr) << "No frame followed the scroll." << Qt::endl;
        return 1;
    }
    out << "scroll frames: " << bench::frameTimesText(times) << Qt::endl;

    // A click on row 150 to the frame that shows its companion.
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 150), Q_ARG(int, 1));
    waitFor([] { return false; }, 300);
    const QString wanted = QStringLiteral("lyrics|") + album.tracks[150].libraryID;
    const auto companionShows = [&] {
        QQuickItem *shown = findItem(window->contentItem(), QStringLiteral("benchCompanion"));
        return shown && shown->property("key").toString() == wanted;
    };
    start = clock.now();
    page.clickRow(150);
    const double clickOwn = double(clock.now() - start) / 1e6;
    const std::optional<double> click = clock.waitForFrameAfter(start, companionShows);
    if (!click) {
        QTextStream(stderr) << "The companion of row 150 never showed." << Qt::endl;
        return 1;
    }
    out << "click on row 150 to its companion's frame: " << ms(*click) << Qt::endl;
    out << "  the window's and page's own part: " << ms(clickOwn) << Qt::endl;
    waitFor([] { return false; }, 300);

    // A favourite toggled, to the frame that shows its heart.
    int resets = 0;
    QObject::connect(page.tracks(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QList<double> toggles;
    QList<double> own;
    for (int i = 0; i < 10; ++i) {
        start = clock.now();
        s.library.toggleFavorite(album.tracks[150 + i % 3]);
        own << double(clock.now() - start) / 1e6;
        const std::optional<double> toggle = clock.waitForFrameAfter(start);
        if (!toggle)
            break;
        toggles << *toggle;
        waitFor([] { return false; }, 50);
    }
    if (toggles.isEmpty())
        return 1;
    out << "favourite toggle to its frame: median " << ms(percentile(toggles, 0.5)) << ", max "
        << ms(*std::max_element(toggles.begin(), toggles.end())) << Qt::endl;
    out << "  the library's, window's and page's own part: median " << ms(percentile(own, 0.5)) << Qt::endl;
    out << "model resets: " << resets << Qt::endl;

    // The renderer's floor: every frame draws the whole window again.
    waitFor([] { return false; }, 300);
    const QList<double> floorShown = floorFrameTimes(s.engine, *window, clock);
    QQuickItem *pageItem = findItem(window->contentItem(), QStringLiteral("albumPage"));
    if (floorShown.isEmpty() || !pageItem)
        return 1;
    pageItem->setVisible(false);
    const QList<double> floorHidden = floorFrameTimes(s.engine, *window, clock);
    pageItem->setVisible(true);
    if (floorHidden.isEmpty())
        return 1;
    out << "floor, one pixel changed, page shown: " << bench::frameTimesText(floorShown) << Qt::endl;
    out << "floor, one pixel changed, page hidden: " << bench::frameTimesText(floorHidden) << Qt::endl;
    return 0;
}

#include "album_page_bench.moc"
