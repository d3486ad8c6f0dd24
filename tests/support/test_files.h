#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <variant>

namespace velmo::test {

// Runs a program from the machine (ffmpeg, sox, sha256sum …) and returns its
// standard output; fails the current test when it exits with an error.
QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs = 120000);

void writeFile(const QString &path, const QByteArray &contents);
QByteArray readFile(const QString &path);

// Writes the pieces in order; a number is that many zero bytes left as a hole,
// so that a file with hundreds of megabytes of picture takes no room.
void writeSparse(const QString &path, const QList<std::variant<QByteArray, qint64>> &pieces);

} // namespace velmo::test
