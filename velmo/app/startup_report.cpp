#include "velmo/app/startup_report.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>
#include <QTimer>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <ctime>

namespace velmo {

namespace {

// Milliseconds since the process started: its start time in /proc (clock
// ticks since boot) against the boot-time clock.
qint64 millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold blanks, start two
    // characters after its closing parenthesis; the start time is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    constexpr int kStartTimeField = 22 - 3;
    if (fields.size() <= kStartTimeField)
        return -1;
    const double startSeconds = fields[kStartTimeField].toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64((double(now.tv_sec) + now.tv_nsec / 1e9 - startSeconds) * 1000.0);
}

qint64 residentKibibytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

void reportStartupWhenAsked(QQuickWindow &window, std::function<qint64()> coversHashed)
{
    if (qgetenv("VELMO_REPORT_STARTUP") != "1")
        return;
    auto reported = std::make_shared<std::atomic_bool>(false);
    // Direct: the render thread swaps, and the time is taken there.
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [reported, coversHashed = std::move(coversHashed)] {
            if (reported->exchange(true))
                return;
            std::fprintf(stderr, "first-frame-ms=%lld\n", static_cast<long long>(millisecondsSinceProcessStart()));
            std::fflush(stderr);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [coversHashed] {
                    QTimer::singleShot(3000, [coversHashed] {
                        std::fprintf(stderr, "covers-hashed=%lld\n", static_cast<long long>(coversHashed()));
                        std::fprintf(stderr, "rss-kib=%lld\n", static_cast<long long>(residentKibibytes()));
                        std::fflush(stderr);
                    });
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

} // namespace velmo
