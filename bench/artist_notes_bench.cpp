// The Artists grid over 10,000 artists with the artist notes behind its
// tiles: a notes.json of 5,000 entries, online features off, so every tile
// that comes into view asks the notes' worker and misses. Prints the scroll
// frame times from end to end (goal: p95 within 16.7 ms) and the worker's
// time per miss (goal: within 5 ms). Needs a display with OpenGL:
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/velmo_bench_artist_notes
#include "bench/large_library.h"
#include "bench/main_window_screen.h"
#include "platform/atomic_file.h"
#include "platform/json_coding.h"
#include "platform/online_features.h"
#include "velmo/artists/artist_notes_disk_cache.h"
#include "velmo/artists/artist_notes_service.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/mainwindow/main_window_view.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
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

namespace {

using namespace velmo;
using bench::findItem;
using bench::ms;
using bench::percentile;
using bench::waitFor;

constexpr int kArtists = 10000;
constexpr int kNotes = 5000;

// One artist per album: 10,000 of them.
QList<MacTrack> tenThousandArtists()
{
    QList<MacTrack> tracks = bench::makeLargeLibrary();
    for (int i = 0; i < tracks.size(); ++i) {
        VelmoTransferContract::TrackDescriptor &d = tracks[i].descriptor;
        d.artist = QStringLiteral("Artist %1").arg(i / bench::kLargeLibraryTracksPerAlbum);
        d.albumArtist = d.artist;
    }
    return tracks;
}

// Notes for the odd artists' keys, biographies only.
bool writeNotes(const QString &folder)
{
    QJsonObject notes;
    for (int i = 0; i < kNotes; ++i) {
        notes.insert(QStringLiteral("artist %1").arg(2 * i + 1),
            QJsonObject {{QStringLiteral("bio"), QStringLiteral("A biography of some length, ").repeated(8)}});
    }
    return AtomicFile::write(QDir(folder).filePath(ArtistNotesDiskCache::kNotesFileName), Json::compact(notes)).ok();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    if (!bench::hasOpenGLDisplay())
        return 2;

    bench::MainWindowScreen s;
    const QString folder = s.dir.filePath(QStringLiteral("ArtistNotes-v3"));
    if (!writeNotes(folder))
        return 1;

    // The worker's part of a miss: the first reads and parses notes.json,
    // the others find the key missing in what it keeps.
    {
        ArtistNotesDiskCache disk(folder);
        QElapsedTimer clock;
        clock.start();
        disk.info(QStringLiteral("artist 0"));
        out << "worker, first miss (reads notes.json): " << ms(clock.nsecsElapsed() / 1e6) << Qt::endl;
        QList<double> misses;
        for (int i = 0; i < 1000; ++i) {
            clock.restart();
            disk.info(QStringLiteral("artist %1").arg(2 * i));
            misses << clock.nsecsElapsed() / 1e6;
        }
        out << "worker, per miss: p50 " << ms(percentile(misses, 0.5)) << ", p95 " << ms(percentile(misses, 0.95))
            << Qt::endl;
    }

    s.library.setTracks(tenThousandArtists());
    OnlineFeatures online(s.defaults);
    online.setEnabled(false);
    ArtistNotesService notes(ArtistNotesService::Options {folder, {}, {}});
    ArtistPortraitStore portraits(&notes, nullptr);
    MainWindowModel model(s.modelServices());
    model.closeSettings();
    MainWindowView view(model, nullptr, nullptr, &s.artworkCache);
    view.setArtistPageServices({&online, &s.defaults, &notes, nullptr, &portraits});
    const std::unique_ptr<QQuickWindow> window = s.loadMainWindow(view);
    if (!window)
        return 1;
    int frames = 0;
    window->resize(1180, 760);
    if (!bench::showAndWaitForFirstFrame(*window, frames))
        return 1;
    model.selectSection(MacLibrarySection::artists);
    if (!waitFor([&] { return findItem(window->contentItem(), QStringLiteral("artist.Artist 0")); }, 10000)) {
        QTextStream(stderr) << "The Artists page never showed a tile." << Qt::endl;
        return 1;
    }
    out << "artists: " << view.pages()->artists()->count() << Qt::endl;
    waitFor([] { return false; }, 500);

    auto *grid = qobject_cast<QQuickItem *>(findItem(window->contentItem(), QStringLiteral("artists.grid")));
    if (!grid)
        return 1;
    // End to end: a tile row a frame.
    const double end = grid->property("contentHeight").toDouble() - grid->height();
    const double step = grid->property("cellHeight").toDouble();
    const QList<double> times = bench::scrollFrameTimes(*grid, frames, step, int(end / step) + 1);
    if (times.isEmpty())
        return 1;
    out << "scroll frames: " << bench::frameTimesText(times) << Qt::endl;
    return kArtists == view.pages()->artists()->count() ? 0 : 1;
}
