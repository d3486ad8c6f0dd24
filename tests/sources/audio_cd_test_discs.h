#pragma once

// Disc folders of real AIFF files made with sox, as a mounted audio CD
// presents them.
#include "tests/support/test_files.h"

#include <QDir>
#include <QStringList>

namespace velmo::test {

// A disc folder `name` in `root` with ".TOC.plist" and a short tone of its
// own pitch per track file; returns its path.
inline QString makeSoxDisc(const QString &root, const QString &name, const QStringList &trackFiles)
{
    const QString folder = QDir(root).filePath(name);
    QDir().mkpath(folder);
    writeFile(QDir(folder).filePath(QStringLiteral(".TOC.plist")), QByteArrayLiteral("<plist/>\n"));
    int pitch = 330;
    for (const QString &file : trackFiles) {
        runTool(QStringLiteral("sox"),
            {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-t"),
                QStringLiteral("aiff"), QDir(folder).filePath(file), QStringLiteral("synth"), QStringLiteral("0.3"),
                QStringLiteral("sine"), QString::number(pitch)});
        pitch += 110;
    }
    return folder;
}

// The disc folders in the library folder's "Imported Music/Audio CDs",
// hidden ones too.
inline QStringList discFolders(const QString &libraryFolder)
{
    return QDir(QDir(libraryFolder).filePath(QStringLiteral("Imported Music/Audio CDs")))
        .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace velmo::test
