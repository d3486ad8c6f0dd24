// Makes and resolves bookmarks from the command line, so that a test can do
// so inside a private mount namespace:
//   velmo_bookmark_tool create PATH    prints the bookmark as Base64
//   velmo_bookmark_tool resolve DATA   prints the resolved path
#include "platform/bookmark.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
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
