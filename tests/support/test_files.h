#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmo::test {

// Runs a program from the machine (ffmpeg, sox, sha256sum …) and returns its
// standard output; fails the current test when it exits with an error.
QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs = 120000);

void writeFile(const QString &path, const QByteArray &contents);
QByteArray readFile(const QString &path);

} // namespace velmo::test
