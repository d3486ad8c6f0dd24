// The album grouping window's model over a 100,000-track library in 10,000
// albums: opening it for one album (goal: under 100 ms), each keystroke
// while an album title is typed (goal: under 16 ms), and its part of a
// library edit (the list following the library's new tracks, after the
// library's own album derivation that its pages need anyway).
#include "bench/large_library.h"
#include "platform/text_folding.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/tools/album_grouping_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <memory>

using namespace velmo;

namespace {

QString ms(double milliseconds)
{
    return QString::number(milliseconds, 'f', 2) + QStringLiteral(" ms");
}

double percentile(QList<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[qsizetype(p * double(values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    MacLibrary library(std::make_shared<MacLibraryStore>(folder.path()));
    library.setTracks(bench::makeLargeLibrary());
    out << "library: " << library.tracks().size() << " tracks in " << library.albums().size() << " albums" << Qt::endl;
    // The locale's collator is made once per process, before any window.
    Text::fold(QStringLiteral("warm"), Text::currentLocaleName());

    const QList<MacTrack> &tracks = library.tracks();
    const QList<MacTrack> seeds = tracks.mid(50000, bench::kLargeLibraryTracksPerAlbum);
    QList<double> opens;
    std::unique_ptr<AlbumGroupingModel> model;
    for (int i = 0; i < 5; ++i) {
        model.reset();
        QElapsedTimer clock;
        clock.start();
        model = std::make_unique<AlbumGroupingModel>(seeds, library);
        opens << clock.nsecsElapsed() / 1e6;
    }
    out << "open: first " << ms(opens.first()) << ", median " << ms(percentile(opens, 0.5)) << " ("
        << model->visibleTracks()->rowCount() << " rows; goal < 100 ms)" << Qt::endl;

    // Typing another album's title, one character at a time, from an empty
    // field.
    const QString typed = QStringLiteral("Album number 7321");
    model->setAlbum(QString());
    QList<double> keys;
    for (qsizetype n = 1; n <= typed.size(); ++n) {
        QElapsedTimer clock;
        clock.start();
        model->setAlbum(typed.left(n));
        keys << clock.nsecsElapsed() / 1e6;
    }
    out << "keystroke: median " << ms(percentile(keys, 0.5)) << ", max "
        << ms(*std::max_element(keys.begin(), keys.end())) << " (" << model->visibleTracks()->rowCount()
        << " rows listed; goal < 16 ms)" << Qt::endl;

    // A library edit: one track's album changed; the library's own work
    // unheard, then the model alone hears it.
    QList<double> edits;
    for (int i = 0; i < 5; ++i) {
        QList<MacTrack> edited = library.tracks();
        MacTrack &track = edited[20000 + i];
        track.metadataOverride = MacTrack::MetadataOverride {track.descriptor.title, track.descriptor.artist,
            QStringLiteral("Edited %1").arg(i), std::nullopt, std::nullopt};
        {
            const QSignalBlocker quiet(library);
            library.setTracks(std::move(edited));
            // The library's pages derive its albums on every change anyway.
            library.albums();
        }
        QElapsedTimer clock;
        clock.start();
        Q_EMIT library.tracksChanged();
        edits << clock.nsecsElapsed() / 1e6;
    }
    out << "library edit (the model's part): median " << ms(percentile(edits, 0.5)) << ", max "
        << ms(*std::max_element(edits.begin(), edits.end())) << Qt::endl;
    return 0;
}
