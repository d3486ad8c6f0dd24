// The application's start over a large library: the time until the main
// window's first frame and the resident memory three seconds later, over
// several launches on the current display.
#include "bench/large_library.h"
#include "velmo_mac_direct/library/mac_library_store.h"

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
    qint64 firstFrameMs = -1;
    qint64 residentKiB = -1;
};

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QProcessEnvironment environmentFor(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QStringLiteral(VELMO_APP_BINARY), {});
    if (!app.waitForStarted())
        return std::nullopt;
    Launch launch;
    QByteArray pending;
    const QDeadlineTimer deadline(120000);
    while (launch.residentKiB < 0 && !deadline.hasExpired() && app.state() == QProcess::Running) {
        app.waitForReadyRead(500);
        pending += app.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("first-frame-ms="))
                launch.firstFrameMs = line.mid(15).toLongLong();
            else if (line.startsWith("rss-kib="))
                launch.residentKiB = line.mid(8).toLongLong();
        }
    }
    if (app.state() == QProcess::Running) {
        ::kill(pid_t(app.processId()), SIGTERM);
        if (!app.waitForFinished(20000)) {
            app.kill();
            app.waitForFinished();
        }
    }
    if (launch.firstFrameMs < 0 || launch.residentKiB < 0)
        return std::nullopt;
    return launch;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Starts velmo_mac_direct over a library of 100,000 tracks kept in WORK_DIR and reports its first frame and "
        "resident memory."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(
        QStringLiteral("runs"), QStringLiteral("How many launches (5)."), QStringLiteral("N"), QStringLiteral("5"));
    parser.addOption(runsOption);
    parser.addPositionalArgument(QStringLiteral("WORK_DIR"), QStringLiteral("Where the library's home is kept."));
    parser.process(app);
    bool ok = false;
    const int runs = parser.value(runsOption).toInt(&ok);
    if (parser.positionalArguments().size() != 1 || !ok || runs < 1)
        parser.showHelp(2);

    const QString home = QDir(parser.positionalArguments().constFirst()).absoluteFilePath(QStringLiteral("home"));
    velmo::MacLibraryStore store(QDir(home).filePath(QStringLiteral(".local/share/app.velmo.mac")));
    if (!QFile::exists(store.indexPath())) {
        std::printf(
            "preparing a library of %d tracks in %s\n", velmo::bench::kLargeLibraryTrackCount, qUtf8Printable(home));
        std::fflush(stdout);
        if (!store.save(velmo::bench::makeLargeLibrary())) {
            std::fprintf(stderr, "could not write the library\n");
            return 1;
        }
    }

    const QProcessEnvironment environment = environmentFor(home);
    QList<qint64> frames;
    QList<qint64> memory;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<Launch> launch = launchOnce(environment);
        if (!launch) {
            std::fprintf(stderr, "run %d: the application reported no first frame\n", run);
            return 1;
        }
        std::printf("run %d: first-frame-ms=%lld rss-kib=%lld\n", run, static_cast<long long>(launch->firstFrameMs),
            static_cast<long long>(launch->residentKiB));
        std::fflush(stdout);
        frames << launch->firstFrameMs;
        memory << launch->residentKiB;
    }
    std::printf("median: first-frame-ms=%lld rss-kib=%lld\n", static_cast<long long>(median(frames)),
        static_cast<long long>(median(memory)));
    return 0;
}
