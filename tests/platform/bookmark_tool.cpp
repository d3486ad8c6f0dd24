// Makes and resolves bookmarks from the command line, so that a test can do
// so inside a private mount namespace:
//   velmo_bookmark_tool create PATH    prints the bookmark as Base64
//   velmo_bookmark_tool resolve DATA   prints the resolved path
//   velmo_bookmark_tool create-later PATH FOLDER
//                                      reads the mount table, makes
//                                      FOLDER/ready, waits for FOLDER/go, and
//                                      then makes the bookmark as `create`
//                                      does, through the table read before
#include "platform/bookmark.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "create-later") == 0) {
        const velmo::Bookmark::Resolver resolver;
        const QString folder = QString::fromLocal8Bit(argv[3]);
        QFile ready(folder + QStringLiteral("/ready"));
        if (!ready.open(QIODevice::WriteOnly))
            return 2;
        ready.close();
        for (int wait = 0; !QFile::exists(folder + QStringLiteral("/go")); ++wait) {
            if (wait > 6000)
                return 2;
            QThread::msleep(10);
        }
        const auto data = resolver.create(QString::fromLocal8Bit(argv[2]));
        if (!data) {
            std::fprintf(stderr, "%s\n", qPrintable(data.error().message));
            return 1;
        }
        std::printf("%s\n", data->toBase64().constData());
        return 0;
    }
    if (argc != 3)
        return 64;
    const QString argument = QString::fromLocal8Bit(argv[2]);
    if (std::strcmp(argv[1], "create") == 0) {
        const auto data = velmo::Bookmark::create(argument);
        if (!data) {
            std::fprintf(stderr, "%s\n", qPrintable(data.error().message));
            return 1;
        }
        std::printf("%s\n", data->toBase64().constData());
        return 0;
    }
    if (std::strcmp(argv[1], "resolve") == 0) {
        const auto path = velmo::Bookmark::resolve(QByteArray::fromBase64(argument.toLatin1()));
        if (!path) {
            std::fprintf(stderr, "%s\n", qPrintable(path.error().message));
            return 1;
        }
        std::printf("%s\n", qPrintable(*path));
        return 0;
    }
    return 64;
}
