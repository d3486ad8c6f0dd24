// The AI track catalogue over a large generated library: every tenth album
// live, play counts, last plays, favourites, stored credits and playlists.
//
//   velmo_bench_catalogue [--tracks N] [--query TEXT]
//
// Prints the milliseconds of each step measured on its own (the filter, the
// rows, the ranking, the rendering), then the whole catalogue as the AI
// service builds it with the longest stretch the main thread was held, and
// the prompt fitting with the rows that fit of the rows built. Goals at
// 100,000 tracks: the catalogue within 2 s for "a rainy sunday mix" and 3 s
// for "only live recordings", the fit within 0.5 s, and the main thread never
// held over 50 ms at a stretch.
#include "bench/large_library.h"
#include "platform/user_defaults.h"
#include "velmo/ai/ai_service.h"
#include "velmo/ai/apple_ai_request.h"
#include "velmo/ai/mix_track_requirements.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/music_library.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <optional>

using namespace velmo;

namespace {

// Processor time of the calling thread [ms].
double threadMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2) : QString();
}

double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Runs `task` on the event loop and reports the longest gap between ticks
// of a 1 ms timer, i.e. the longest stretch the main thread was held (on a
// busy machine that includes waits for a processor), and the main thread's
// own processor time meanwhile.
template<typename T>
std::pair<T, double> awaitTimed(QCoro::Task<T> task, double &heldMilliseconds, double &mainThreadMilliseconds)
{
    const double mainThreadStart = threadMilliseconds();
    std::optional<T> result;
    QEventLoop loop;
    auto keep = [](QCoro::Task<T> running, std::optional<T> &out, QEventLoop &done) -> QCoro::Task<> {
        T value = co_await std::move(running);
        out = std::move(value);
        done.quit();
    };
    QElapsedTimer sinceTick;
    heldMilliseconds = 0;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        heldMilliseconds = std::max(heldMilliseconds, millisecondsOf(sinceTick));
        sinceTick.restart();
    });
    QElapsedTimer whole;
    whole.start();
    sinceTick.start();
    ticks.start();
    QCoro::Task<> running = keep(std::move(task), result, loop);
    if (!result)
        loop.exec();
    const double elapsed = millisecondsOf(whole);
    heldMilliseconds = std::max(heldMilliseconds, millisecondsOf(sinceTick));
    mainThreadMilliseconds = threadMilliseconds() - mainThreadStart;
    return {std::move(*result), elapsed};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption tracksOption(QStringLiteral("tracks"), QStringLiteral("Library size."),
        QStringLiteral("N"), QString::number(bench::kLargeLibraryTrackCount));
    const QCommandLineOption queryOption(QStringLiteral("query"), QStringLiteral("The request."),
        QStringLiteral("TEXT"), QStringLiteral("a rainy sunday mix"));
    parser.addOptions({tracksOption, queryOption});
    parser.process(app);
    const int trackCount = parser.value(tracksOption).toInt();
    const QString query = parser.value(queryOption);

    QTemporaryDir home;
    QList<MacTrack> records = bench::makeLargeLibrary(trackCount);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const qsizetype album = i / bench::kLargeLibraryTracksPerAlbum;
        if (album % 10 == 3)
            records[i].descriptor.album = QStringLiteral("Live at the Hall %1").arg(album);
        if (i % 7 == 0)
            records[i].descriptor.title += QStringLiteral(" (Rainy Sunday Version)");
    }
    MacLibrary source(std::make_shared<MacLibraryStore>(home.filePath(QStringLiteral("library"))));
    source.setTracks(records);

    UserDefaults defaults(home.filePath(QStringLiteral("defaults.json")));
    QVariantMap playCounts;
    QVariantMap lastPlayed;
    QSet<QString> favourites;
    TrackDetailsMap details;
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString &id = records[i].libraryID;
        if (i % 2 == 0)
            playCounts.insert(id, qint64(i % 97));
        if (i % 4 == 0)
            lastPlayed.insert(id, now - 86400.0 * double(i % 900));
        if (i % 20 == 0)
            favourites.insert(id);
        if (i % 5 == 0)
            details.insert(id,
                TrackDetails {QStringLiteral("Indie Rock"), {QStringLiteral("A. Writer")},
                    {QStringLiteral("P. Roducer")}, QStringLiteral("1999-05-01")});
    }
    defaults.set(MusicLibrary::kPlayCountsKey, playCounts);
    defaults.set(MusicLibrary::kLastPlayedKey, lastPlayed);
    source.setFavoriteIDs(favourites);

    MusicLibrary model(source, defaults, home.filePath(QStringLiteral("model")));
    model.setDetails(details);
    QList<Playlist> playlists;
    for (int p = 0; p < 20; ++p) {
        Playlist playlist;
        playlist.id = QUuid::createUuid();
        playlist.name = QStringLiteral("Playlist %1").arg(p);
        for (qsizetype i = p; i < model.tracks().size() && playlist.tracks.size() < 500; i += 97)
            playlist.tracks.append(model.tracks()[i]);
        playlists.append(playlist);
    }
    model.setUserPlaylists(playlists);
    // Built once before timing, as a running application has them.
    (void)model.tracks();
    (void)model.albums();
    (void)model.playlists();

    const QSet<MixTrackRequirement> requirements = MixTrackRequirements::requirements(query);
    QElapsedTimer timer;
    timer.start();
    const AIService::LibrarySnapshot snapshot = AIService::LibrarySnapshot::of(model);
    const double snapshotTime = millisecondsOf(timer);
    timer.restart();
    const QList<Track> eligible = AIService::eligibleTracks(snapshot.tracks, requirements, std::nullopt, {}, {});
    const double filterTime = millisecondsOf(timer);
    timer.restart();
    const QList<AIService::CatalogueRow> rows = AIService::catalogueRows(eligible, snapshot);
    const double rowsTime = millisecondsOf(timer);
    timer.restart();
    QList<AICatalogueSelection::Candidate> candidates;
    for (qsizetype i = 0; i < rows.size(); ++i)
        candidates.append(AIService::catalogueCandidate(rows[i], i));
    (void)AICatalogueSelection::rank(candidates, query);
    const double rankTime = millisecondsOf(timer);
    timer.restart();
    (void)AIService::makeTrackCatalogue(rows, query);
    const double renderTime = millisecondsOf(timer) - rankTime;

    AIService service(model);
    double held = 0;
    double mainThread = 0;
    const auto [catalogue, catalogueTime]
        = awaitTimed(service.trackCatalogue({}, {}, query, requirements, std::nullopt), held, mainThread);

    const AppleAIRequest::Prompt prompt
        = AppleAIRequest::Prompt::make(QStringLiteral("Pick tracks for the request from the catalogue."),
            QStringLiteral("Request: ") + query, catalogue.text);
    double fitHeld = 0;
    double fitMainThread = 0;
    const auto [fitted, fitTime]
        = awaitTimed(AppleAIRequest::perform(prompt, AppleAIRequest::kPromptBudget - 1500, CancellationToken()),
            fitHeld, fitMainThread);

    std::printf("tracks %d, query \"%s\", eligible %lld, load average %s\n", trackCount, qPrintable(query),
        static_cast<long long>(eligible.size()), qPrintable(loadAverage()));
    std::printf("snapshot (main thread) %.1f ms\n", snapshotTime);
    std::printf("filter %.1f ms, rows %.1f ms, ranking %.1f ms, rendering %.1f ms\n", filterTime, rowsTime, rankTime,
        renderTime);
    std::printf("catalogue %.1f ms (goal 2000 ms, 3000 ms for live), main thread held at most %.1f ms (goal 50), "
                "its processor time meanwhile (mostly the 1 ms probe) %.1f ms\n",
        catalogueTime, held, mainThread);
    std::printf("fit %.1f ms (goal 500), main thread held at most %.1f ms (own %.1f ms), rows fitted %lld of %lld\n",
        fitTime, fitHeld, fitMainThread, fitted.ok() ? static_cast<long long>(fitted.value().rowCount) : -1LL,
        static_cast<long long>(catalogue.map.size()));
    return 0;
}
