#include "velmo/settings/build_notices.h"

#include "velmo/settings/debian_copyright.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace velmo::BuildNotices {

namespace {

struct Override {
    const char *package;
    const char *name;
    const char *licence;
    const char *copyright;
};

// Packages whose copyright file is not machine-readable: what their file
// says in prose.
constexpr Override kOverrides[] {
    {"avahi", "Avahi", "LGPL-2.0-or-later", "Copyright the Avahi developers."},
    {"libcdio-paranoia", "libcdio-paranoia", "GPL-3.0-or-later",
        "Copyright (C) 1999-2008 Rocky Bernstein, Herbert Valerio Riedel, Monty and others."},
    {"libzip", "libzip", "BSD-3-Clause", "Copyright (C) 1999-2017 Dieter Baron and Thomas Klausner"},
};

} // namespace

QStringList neededLibraries(const QString &readelfOutput)
{
    // A line ending in "(NEEDED) Shared library: [libzip.so.4]" yields "libzip.so.4". Other
    // dynamic entries, such as SONAME, lack the "(NEEDED)" tag and don't match. The pattern needs
    // readelf's English wording.
    static const QRegularExpression needed(QStringLiteral("\\(NEEDED\\)\\s+Shared library: \\[([^\\]]+)\\]"));
    QStringList libraries;
    for (auto it = needed.globalMatch(readelfOutput); it.hasNext();)
        libraries << it.next().captured(1);
    return libraries;
}

QHash<QString, QString> owningPackages(const QString &dpkgSearchOutput)
{
    QHash<QString, QString> packages;
    for (const QString &line : dpkgSearchOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Diversion lines also contain ": /" and would otherwise be stored with their descriptive
        // text as the package.
        if (line.startsWith(QLatin1String("diversion ")))
            continue;
        // Searching for ": /" passes over the colon before the architecture. The later offset of 2
        // skips the colon and space but keeps the path's slash.
        const qsizetype separator = line.indexOf(QLatin1String(": /"));
        if (separator < 0)
            continue;
        // "libzip4:amd64: /usr/lib/…"; several owners are listed with ", ".
        QString package = line.left(separator).split(QStringLiteral(", ")).first().trimmed();
        package = package.section(QLatin1Char(':'), 0, 0);
        // Keyed by bare file name to match the NEEDED entries; if two paths share a name, the
        // later line wins.
        packages.insert(QFileInfo(line.mid(separator + 2).trimmed()).fileName(), package);
    }
    return packages;
}

bool isRuntimePackage(const QString &package)
{
    return package == QLatin1String("libc6") || package == QLatin1String("libstdc++6")
        || package == QLatin1String("libgcc-s1");
}

Result<MacLicenseNotice> noticeFor(const QString &sourcePackage, const QString &copyrightText)
{
    const DebianCopyright copyright = parseDebianCopyright(copyrightText);
    MacLicenseNotice notice;
    notice.package = sourcePackage;
    notice.notice = copyrightText.trimmed();
    // The format header alone isn't enough: without a licence for "Files: *" the override table is
    // tried next.
    if (copyright.machineReadable && !copyright.filesLicence.isEmpty()) {
        notice.name = copyright.upstreamName.isEmpty() ? sourcePackage : copyright.upstreamName;
        notice.licence = copyright.filesLicence;
        notice.copyright = copyright.filesCopyright;
        // Any other source value leaves the link unset, and the notice is still returned.
        if (copyright.source.startsWith(QLatin1String("https://")) && !copyright.source.contains(QLatin1Char('*')))
            notice.fullTextURL = QUrl(copyright.source);
        return notice;
    }
    for (const Override &entry : kOverrides) {
        if (sourcePackage == QLatin1String(entry.package)) {
            notice.name = QString::fromUtf8(entry.name);
            notice.licence = QString::fromUtf8(entry.licence);
            notice.copyright = QString::fromUtf8(entry.copyright);
            return notice;
        }
    }
    return Error::failure(QStringLiteral("The copyright file of %1 names no licence that this build can read; "
                                         "add the package to the notices' override table.")
                              .arg(sourcePackage));
}

} // namespace velmo::BuildNotices
