// The application's start over libraries of 2,000, 20,000 and 100,000
// tracks: the time until the main window's first frame and the resident
// memory three seconds later, over several launches on the current display.
#include "bench/large_library.h"
#include "platform/app_paths.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "velmo/library/mac_library_store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <signal.h>

namespace {

struct Launch {
    // In all three fields -1 means that the line has not been seen. A launch without the first two
    // counts as failed, but a missing covers count is just printed as -1.
    qint64 firstFrameMs = -1;
    qint64 residentKiB = -1;
    qint64 coversHashed = -1;
};

// The list is taken by value so that sorting leaves the caller's order alone. It must not be
// empty, which holds because at least one run is required. An even count averages the middle two
// in whole numbers: 400 and 405 give 402.
qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A session bus of the benchmark's own, for a run outside a desktop session:
// without one the application's bus client starts one by forking the
// application, a cost no desktop start has.
class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        if (m_daemon.state() == QProcess::NotRunning)
            return;
        // The daemon is asked to end first and killed after 5 seconds, so the benchmark leaves no
        // bus behind when it returns.
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    // The bus's address, or nothing when it could not be started.
    std::optional<QString> start()
    {
        // With --nofork the started process is the daemon itself, so the destructor's terminate
        // reaches it. The address goes to descriptor 1, the standard output read below.
        m_daemon.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        const QDeadlineTimer deadline(10000);
        QByteArray printed;
        // The address may arrive in pieces, so reading goes on until its newline. The wait ends
        // early when 500 ms pass without output, and after 10 seconds in any case.
        while (!printed.contains('\n') && !deadline.hasExpired() && m_daemon.waitForReadyRead(500))
            printed += m_daemon.readAllStandardOutput();
        if (!printed.contains('\n'))
            return std::nullopt;
        return QString::fromUtf8(printed.left(printed.indexOf('\n')).trimmed());
    }

private:
    QProcess m_daemon;
};

QProcessEnvironment environmentFor(const QString &home, const std::optional<QString> &sessionBus)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without a private bus the address inherited from the desktop session stays as it is.
    if (sessionBus)
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), *sessionBus);
    // These folders keep the launches away from the user's own library and settings. The data and
    // config paths must match the ones measure writes to, or the application would start without
    // the prepared library.
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("VELMO_REPORT_STARTUP"), QStringLiteral("1"));
    return environment;
}

// Starts the application once and reads its two report lines; nothing when
// it ends or stays silent first.
std::optional<Launch> launchOnce(const QProcessEnvironment &environment)
{
    QProcess app;
    app.setProcessEnvironment(environment);
    // The report lines are read from standard error, and keeping the channels apart stops ordinary
    // output from breaking into them.
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(VELMO_APP_BINARY), {});
    if (!app.waitForStarted())
        return std::nullopt;
    Launch launch;
    QByteArray pending;
    const QDeadlineTimer deadline(120000);
    // The memory line ends the wait, so it has to be the last of the report. Otherwise the loop
    // stops after two minutes or when the application ends; a silent 500 ms only leads to another
    // round.
    while (launch.residentKiB < 0 && !deadline.hasExpired() && app.state() == QProcess::Running) {
        app.waitForReadyRead(500);
        pending += app.readAllStandardError();
        qsizetype end;
        // Only whole lines are parsed and an unfinished tail waits for the next read. Otherwise
        // "first-frame-ms=4" followed by "12" would count as 4 instead of 412. The numbers passed
        // to mid are the lengths of the prefixes, and other lines are dropped.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("first-frame-ms="))
                launch.firstFrameMs = line.mid(15).toLongLong();
            else if (line.startsWith("covers-hashed="))
                launch.coversHashed = line.mid(14).toLongLong();
            else if (line.startsWith("rss-kib="))
                launch.residentKiB = line.mid(8).toLongLong();
        }
    }
    if (app.state() == QProcess::Running) {
        ::kill(pid_t(app.processId()), SIGTERM);
        // Waiting for the end, by force after 20 seconds, keeps two launches from running over the
        // same home at once.
        if (!app.waitForFinished(20000)) {
            app.kill();
            app.waitForFinished();
        }
    }
    if (launch.firstFrameMs < 0 || launch.residentKiB < 0)
        return std::nullopt;
    return launch;
}

// The launches over a library of `trackCount` tracks, kept in its own home below `workDir`.
bool measure(const QDir &workDir, int trackCount, int runs, const std::optional<QString> &sessionBus)
{
    // Each size has its own home, for example "home-2000", so one library doesn't overwrite
    // another in the same work folder.
    const QString home = workDir.absoluteFilePath(trackCount == velmo::bench::kLargeLibraryTrackCount
            ? QStringLiteral("home")
            : QStringLiteral("home-%1").arg(trackCount));
    velmo::MacLibraryStore store(QDir(home).filePath(QStringLiteral(".local/share/app.velmo.mac")));
    // An existing index is reused, which saves the preparation on later calls. After a change to
    // the generated library, the old home has to be deleted for the change to show.
    if (!QFile::exists(store.indexPath())) {
        std::printf("preparing a library of %d tracks in %s\n", trackCount, qUtf8Printable(home));
        std::fflush(stdout);
        if (!store.save(velmo::bench::makeLargeLibrary(trackCount))) {
            std::fprintf(stderr, "could not write the library\n");
            return false;
        }
    }

    // Online features off: the launches' cover and metadata look-ups would
    // reach the real services. The welcome album counts as seeded, as in any
    // library that has been opened before.
    {
        velmo::UserDefaults defaults(QDir(home).filePath(QStringLiteral(".config/")
            + QString::fromLatin1(velmo::AppPaths::kBundleIdentifier) + QStringLiteral("/defaults.json")));
        // Both values are set on every call, so a home kept from earlier starts from the same
        // settings again.
        defaults.set(velmo::OnlineFeatures::kEnabledKey, false);
        defaults.set(QStringLiteral("mac.welcomeAlbumSeeded"), true);
        // The application is another process and can see these values only once they are on disk,
        // so a failed write ends the measurement.
        if (!defaults.synchronize()) {
            std::fprintf(stderr, "could not write the settings\n");
            return false;
        }
    }

    const QProcessEnvironment environment = environmentFor(home, sessionBus);
    QList<qint64> frames;
    QList<qint64> memory;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<Launch> launch = launchOnce(environment);
        // One failed launch gives up the whole size, so a median is not printed from fewer runs
        // than were asked for.
        if (!launch) {
            std::fprintf(stderr, "run %d: the application reported no first frame\n", run);
            return false;
        }
        // Run 1 may hash covers the preparation wrote without stamps; later
        // runs should hash none.
        std::printf("%d tracks, run %d: first-frame-ms=%lld rss-kib=%lld covers-hashed=%lld\n", trackCount, run,
            static_cast<long long>(launch->firstFrameMs), static_cast<long long>(launch->residentKiB),
            static_cast<long long>(launch->coversHashed));
        // Flushing shows each run as it ends, even when the output goes to a pipe or file.
        std::fflush(stdout);
        frames << launch->firstFrameMs;
        memory << launch->residentKiB;
    }
    std::printf("%d tracks, median: first-frame-ms=%lld rss-kib=%lld (%.0f MiB)\n", trackCount,
        static_cast<long long>(median(frames)), static_cast<long long>(median(memory)), median(memory) / 1024.0);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts velmo over libraries of several sizes kept in WORK_DIR and reports its first frame and "
                       "resident memory."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("How many launches (5)."), QStringLiteral("N"), QStringLiteral("5"));
    parser.addOption(runsOption);
    const QCommandLineOption tracksOption(QStringLiteral("tracks"),
        QStringLiteral("The library sizes, comma-separated (2000,20000,100000)."), QStringLiteral("N,…"),
        QStringLiteral("2000,20000,100000"));
    parser.addOption(tracksOption);
    parser.addPositionalArgument(QStringLiteral("WORK_DIR"), QStringLiteral("Where the library's home is kept."));
    parser.process(app);
    bool ok = false;
    const int runs = parser.value(runsOption).toInt(&ok);
    // showHelp ends the program with status 2, so the code below can rely on exactly one folder
    // and at least one run.
    if (parser.positionalArguments().size() != 1 || !ok || runs < 1)
        parser.showHelp(2);

    QList<int> sizes;
    // Empty parts are skipped, so "2000,,20000" gives two sizes. A lone comma gives none and is
    // caught after the loop.
    for (const QString &size : parser.value(tracksOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        sizes << size.toInt(&ok);
        if (!ok || sizes.last() < 1)
            parser.showHelp(2);
    }
    if (sizes.isEmpty())
        parser.showHelp(2);

    // Declared outside the branch below so that the daemon lives until main returns; its
    // destructor stops it, and the launches need it until then.
    PrivateSessionBus privateBus;
    std::optional<QString> sessionBus;
    // True for an empty variable as well as for an unset one.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        sessionBus = privateBus.start();
        if (!sessionBus) {
            std::fprintf(stderr, "could not start a session bus (dbus-daemon)\n");
            return 1;
        }
    }
    for (const int size : std::as_const(sizes)) {
        if (!measure(QDir(parser.positionalArguments().constFirst()), size, runs, sessionBus))
            return 1;
    }
    return 0;
}
