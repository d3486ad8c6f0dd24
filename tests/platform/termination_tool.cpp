// Quits on SIGTERM after `grace-ms` while a pool thread reads FILE (on a file
// system that never answers, say), as a save copying a file would:
//   velmo_termination_tool GRACE-MS FILE
// Prints "ready" once the read has begun.
#include "platform/termination_signals.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    velmo::quitOnTerminationSignals(std::chrono::milliseconds(QByteArray(argv[1]).toInt()));
    const QString path = QString::fromLocal8Bit(argv[2]);
    QThreadPool::globalInstance()->start([path] {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.read(4096);
    });
    QTimer::singleShot(200, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
