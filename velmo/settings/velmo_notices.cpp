// Writes the open-source notices of a linked program: one row per Debian
// source package of the shared libraries it needs (the runtimes left out)
// and of the extra files given, from each package's copyright file.
//
//   velmo_notices --program EXE --output JSON [--file PATH]... [--libdir DIR]...

#include "velmo/settings/build_notices.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

using namespace velmo;

namespace {

int fail(const QString &message)
{
    // Returns 1 so that main can report an error and end with that exit code in one statement.
    std::fprintf(stderr, "velmo_notices: %s\n", qPrintable(message));
    return 1;
}

// Standard output of a program that must exist; `allowFailure` takes what a
// search printed for the names it found.
std::optional<QString> run(const QString &program, const QStringList &arguments, bool allowFailure = false)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, arguments);
    // The wait is limited to two minutes. A program that cannot start, runs out of time or crashes
    // gives no value, whatever allowFailure says; that flag only excuses a nonzero exit code.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (process.exitCode() != 0 && !allowFailure)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString program;
    QString output;
    QStringList files;
    QStringList libraryFolders;
    const QStringList arguments = app.arguments().mid(1);
    // Arguments are taken as pairs of option and value. For --program and --output the last value
    // counts, while --file and --libdir collect every value given.
    for (qsizetype i = 0; i + 1 < arguments.size(); i += 2) {
        const QString &option = arguments.at(i);
        const QString &value = arguments.at(i + 1);
        if (option == QLatin1String("--program"))
            program = value;
        else if (option == QLatin1String("--output"))
            output = value;
        else if (option == QLatin1String("--file"))
            files << value;
        else if (option == QLatin1String("--libdir"))
            libraryFolders << value;
        else
            return fail(QStringLiteral("unknown option %1").arg(option));
    }
    if (program.isEmpty() || output.isEmpty())
        return fail(
            QStringLiteral("usage: velmo_notices --program EXE --output JSON [--file PATH]... [--libdir DIR]..."));

    // The dynamic section names the libraries the program itself asks for. Libraries needed only
    // by those libraries are not followed.
    const std::optional<QString> dynamic = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
    if (!dynamic)
        return fail(QStringLiteral("readelf -d %1 failed").arg(program));
    const QStringList needed = BuildNotices::neededLibraries(*dynamic);

    // Every place a needed library may lie, asked of dpkg in one call.
    QStringList candidates;
    // A library present in several folders adds several candidates, because the package database
    // may know it under only one of those paths.
    for (const QString &library : needed) {
        for (const QString &folder : libraryFolders) {
            const QString path = folder + QLatin1Char('/') + library;
            if (QFileInfo::exists(path))
                candidates << path;
        }
    }
    // The package database records absolute paths, so a relative --file argument has to be made
    // absolute before the search.
    for (const QString &file : files)
        candidates << QFileInfo(file).absoluteFilePath();
    // dpkg-query -S exits with an error as soon as one path has no owner, even though it prints
    // the owners of the others. The failure is therefore allowed here, and the loop below checks
    // each name for itself.
    const std::optional<QString> owners
        = run(QStringLiteral("dpkg-query"), QStringList {QStringLiteral("-S")} + candidates, true);
    if (!owners)
        return fail(QStringLiteral("dpkg-query -S failed"));
    const QHash<QString, QString> packageOf = BuildNotices::owningPackages(*owners);

    QStringList binaries;
    for (const QString &name : needed + files) {
        // Packages are looked up by bare file name, which lets a library name from readelf and a
        // full --file path share one table.
        const QString package = packageOf.value(QFileInfo(name).fileName());
        if (package.isEmpty())
            return fail(QStringLiteral("%1 belongs to no Debian package").arg(name));
        // A runtime package is skipped only after its owner has been found, so a file without an
        // owner stops the run in every case. The contains check lists a package once even when it
        // supplies several libraries.
        if (!BuildNotices::isRuntimePackage(package) && !binaries.contains(package))
            binaries << package;
    }
    if (binaries.isEmpty())
        return fail(QStringLiteral("%1 needs no library").arg(program));

    // The doubled backslashes hand \t and \n to dpkg-query as written, and it expands them itself.
    // Each package then prints one line with its own name, a tab and its source package.
    const std::optional<QString> sources = run(QStringLiteral("dpkg-query"),
        QStringList {QStringLiteral("-W"), QStringLiteral("-f=${Package}\\t${source:Package}\\n")} + binaries);
    if (!sources)
        return fail(QStringLiteral("dpkg-query -W failed"));
    QMap<QString, QString> firstBinaryOfSource;
    for (const QString &line : sources->split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString binary = line.section(QLatin1Char('\t'), 0, 0);
        const QString source = line.section(QLatin1Char('\t'), 1, 1);
        if (!firstBinaryOfSource.contains(source))
            firstBinaryOfSource.insert(source, binary);
    }

    QList<MacLicenseNotice> notices;
    for (auto it = firstBinaryOfSource.cbegin(); it != firstBinaryOfSource.cend(); ++it) {
        QFile copyright(QStringLiteral("/usr/share/doc/%1/copyright").arg(it.value()));
        if (!copyright.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 has no copyright file").arg(it.value()));
        // The notice is made for the source package's name, while its text comes from the folder
        // of the chosen binary package.
        const Result<MacLicenseNotice> notice
            = BuildNotices::noticeFor(it.key(), QString::fromUtf8(copyright.readAll()));
        if (!notice)
            return fail(notice.error().message);
        notices << *notice;
    }
    // The map delivers sources in plain character order, with capitals before small letters. The
    // notices are sorted again by their own names, ignoring case.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(notices.begin(), notices.end(),
        [&](const MacLicenseNotice &a, const MacLicenseNotice &b) { return collator.compare(a.name, b.name) < 0; });

    // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed run
    // leaves an earlier output file as it was.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeLicenseNotices(notices)) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}
