// The widgets' snapshot writer over a 2,000-album library with 1,200-pixel
// covers: the main thread's time per publishLibraryWidgets (goal at most
// 10 ms), and the worker's time for a first batch and for a repeat with one
// cover changed (goal at most 1 s).
#include "velmo/integration/mac_widget_bridge.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace velmo;

namespace {

constexpr int kAlbums = 2000;
constexpr int kCoverSide = 1200;

// Does nothing on a reload request, so the timings hold only the bridge's own work.
class SilentReloader final : public WidgetTimelineReloader {
public:
    void reloadTimelines(const QString &) override { }
};

QByteArray cover(int seed)
{
    // A gradient per album: each cover's bytes differ, as a library's do.
    QImage image(kCoverSide, kCoverSide, QImage::Format_RGB32);
    // The remainders keep saturation at 90 to 239 and value at 120 to 239, inside the 0 to 255
    // that fromHsv accepts. Seed 1234 gives hue 298, saturation 124 and value 154, fading to hue
    // 58.
    const QColor from = QColor::fromHsv(seed * 37 % 360, 90 + seed % 150, 120 + seed % 120);
    const QColor to = QColor::fromHsv((seed * 37 + 120) % 360, 200, 80);
    for (int y = 0; y < kCoverSide; ++y) {
        const double t = double(y) / kCoverSide;
        const QRgb row = qRgb(int(from.red() * (1 - t) + to.red() * t), int(from.green() * (1 - t) + to.green() * t),
            int(from.blue() * (1 - t) + to.blue() * t));
        // Format_RGB32 stores one QRgb per pixel, so the count is in pixels, not bytes.
        std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), kCoverSide, row);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

MacAlbum album(int index, QByteArray artwork)
{
    MacTrack track;
    track.libraryID = QStringLiteral("track-%1").arg(index);
    track.descriptor.title = QStringLiteral("Song %1").arg(index);
    track.descriptor.artist = QStringLiteral("Artist %1").arg(index % 300);
    track.descriptor.album = QStringLiteral("Album %1").arg(index);
    track.artworkData = std::move(artwork);
    track.dateAdded = Date::fromReference(700000000 + index * 60);
    // The key joins artist and album in lower case with U+001F between them; index 1234 gives
    // "artist 34" and "album 1234", as artists repeat every 300 albums.
    return {QStringLiteral("artist %1\u001falbum %2").arg(index % 300).arg(index), track.descriptor.album,
        track.descriptor.artist, {track}};
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the QGuiApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    // Declared before the bridge so that it is destroyed after it: the folder is still there while
    // the bridge shuts down.
    QTemporaryDir container;
    out << "Making " << kAlbums << " covers of " << kCoverSide << " px…" << Qt::endl;
    QList<MacAlbum> albums;
    for (int i = 0; i < kAlbums; ++i)
        albums.append(album(i, cover(i)));

    MacWidgetBridge bridge(std::make_unique<SilentReloader>(),
        MacWidgetPersistence([&]() -> std::optional<QString> { return container.path(); }));
    // The timer runs on through both readings, so the worker figure includes the main thread's
    // time. Waiting for the writes keeps one batch's work out of the next measurement.
    const auto run = [&](const char *name) {
        QElapsedTimer timer;
        timer.start();
        bridge.publishLibraryWidgets(albums);
        const double mainMs = timer.nsecsElapsed() / 1e6;
        bridge.waitForWrites();
        const double totalMs = timer.nsecsElapsed() / 1e6;
        out << name << ": main thread " << mainMs << " ms (goal <= 10), worker " << totalMs << " ms" << Qt::endl;
    };
    run("first batch");
    // Seed 2001 moves this cover's starting hue from 298 to 237, so its bytes change while the
    // album's key and texts stay the same.
    albums[1234].tracks[0].artworkData = cover(kAlbums + 1);
    run("repeat, one cover changed (goal <= 1000 ms)");
    return 0;
}
