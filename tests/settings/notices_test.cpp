#include "tests/support/settings_fixture.h"
#include "velmo/settings/build_notices.h"
#include "velmo/settings/debian_copyright.h"
#include "velmo/settings/mac_about_view.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

const char kMachineReadable[] = R"(Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: libzip-ng
Source: https://libzip.example/releases

Files: lib/mkstemp.c
Copyright: 1987 The Regents
License: BSD-4-Clause

Files: debian/* *
Copyright: 1999-2017 Dieter Baron
	   2003 Thomas Klausner
 .
License: BSD-3-Clause
 Redistribution and use in source and binary forms …

License: BSD-3-Clause
 The licence's text.
)";

TEST(DebianCopyright, ReadsTheHeaderAndTheFilesStarParagraph)
{
    const DebianCopyright copyright = parseDebianCopyright(QString::fromUtf8(kMachineReadable));
    EXPECT_TRUE(copyright.machineReadable);
    EXPECT_EQ(copyright.upstreamName, QStringLiteral("libzip-ng"));
    EXPECT_EQ(copyright.source, QStringLiteral("https://libzip.example/releases"));
    // Only the short name on the License line is kept; the licence text below it is not part of
    // the value.
    EXPECT_EQ(copyright.filesLicence, QStringLiteral("BSD-3-Clause"));
    // Continuation lines lose their indentation, and the lone dot leaves no line behind.
    EXPECT_EQ(copyright.filesCopyright, QStringLiteral("1999-2017 Dieter Baron\n2003 Thomas Klausner"));
}

TEST(BuildNotices, RowsComeFromTheFileOrTheOverrideTableOrFail)
{
    // The package name passed in differs from the upstream name in the text, which shows which is
    // used where: the row's name comes from the file, its package from the caller.
    const Result<MacLicenseNotice> readable
        = BuildNotices::noticeFor(QStringLiteral("zipper"), QString::fromUtf8(kMachineReadable));
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->name, QStringLiteral("libzip-ng"));
    EXPECT_EQ(readable->licence, QStringLiteral("BSD-3-Clause"));
    EXPECT_EQ(readable->package, QStringLiteral("zipper"));
    EXPECT_EQ(readable->notice, QString::fromUtf8(kMachineReadable).trimmed());
    EXPECT_EQ(readable->fullTextURL, QUrl(QStringLiteral("https://libzip.example/releases")));

    // Free text without the Format header, so no licence can be read from it and the override
    // table has to supply one.
    const QString prose
        = QStringLiteral("This package was debianized by someone.\n\nCopyright (C) 1999 Dieter Baron\n");
    // The table knows this package, so the row gets its licence from there, while the notice is
    // still the package's own text. There is no Source field and hence no link.
    const Result<MacLicenseNotice> overridden = BuildNotices::noticeFor(QStringLiteral("libzip"), prose);
    ASSERT_TRUE(overridden);
    EXPECT_EQ(overridden->licence, QStringLiteral("BSD-3-Clause"));
    EXPECT_EQ(overridden->notice, prose.trimmed());
    EXPECT_FALSE(overridden->fullTextURL);

    // The same text under a name that is not in the table must fail, so that no row appears
    // without a licence.
    EXPECT_FALSE(BuildNotices::noticeFor(QStringLiteral("unheard-of"), prose));
    // Machine-readable without a licence for "*" needs the table too.
    EXPECT_FALSE(BuildNotices::noticeFor(QStringLiteral("unheard-of"),
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\nFiles: "
                       "src/*\nLicense: MIT\n")));
    // Only https sources are links; a pattern is none.
    const Result<MacLicenseNotice> plain = BuildNotices::noticeFor(QStringLiteral("x"),
        QString::fromUtf8(kMachineReadable)
            .replace(QStringLiteral("https://libzip.example/releases"), QStringLiteral("http://libzip.example")));
    // A source that is not https costs the row only its link; the notice itself is still made.
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->fullTextURL);
}

TEST(BuildNotices, ReadsReadelfAndDpkgOutput)
{
    const QString readelf = QStringLiteral("Dynamic section at offset 0x1 contains 3 entries:\n"
                                           "  Tag        Type                         Name/Value\n"
                                           " 0x0000000000000001 (NEEDED)             Shared library: [libzip.so.4]\n"
                                           " 0x0000000000000001 (NEEDED)             Shared library: [libc.so.6]\n"
                                           " 0x000000000000000e (SONAME)             Library soname: [libself.so.1]\n");
    // The soname line has the same shape but names the file itself, so it must not be taken for a
    // dependency. The order of the NEEDED entries is kept.
    EXPECT_EQ(BuildNotices::neededLibraries(readelf), (QStringList {"libzip.so.4", "libc.so.6"}));

    const QHash<QString, QString> owners = BuildNotices::owningPackages(QStringLiteral(
        "libzip4:amd64: /usr/lib/x86_64-linux-gnu/libzip.so.4\n"
        "diversion by dash from: /bin/sh\n"
        "libc6:amd64, libc6-i386: /lib/x86_64-linux-gnu/libc.so.6\n"
        "fonts-material-design-icons-iconfont: /usr/share/fonts/truetype/x/MaterialIcons-Regular.ttf\n"));
    // Owners are looked up by file name, without the folder, and the architecture after the colon
    // is cut off. Where several packages share a path, as with libc6 and libc6-i386, the first is
    // taken. The diversion line names no owner.
    EXPECT_EQ(owners.value(QStringLiteral("libzip.so.4")), QStringLiteral("libzip4"));
    EXPECT_EQ(owners.value(QStringLiteral("libc.so.6")), QStringLiteral("libc6"));
    EXPECT_EQ(owners.value(QStringLiteral("MaterialIcons-Regular.ttf")),
        QStringLiteral("fonts-material-design-icons-iconfont"));
    EXPECT_TRUE(BuildNotices::isRuntimePackage(QStringLiteral("libstdc++6")));
    EXPECT_FALSE(BuildNotices::isRuntimePackage(QStringLiteral("libzip4")));
}

QString runOrFail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // This also fails if the program cannot be started. The expectation does not end the function,
    // so the caller goes on with whatever was printed, possibly nothing. The exit code is not
    // looked at.
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The notices the build wrote name the package of every library the
// application needs beyond the runtimes, with its licence.
TEST(ApplicationNotices, NameEveryNeededLibrarysPackage)
{
    QFile file(QStringLiteral(VELMO_NOTICES_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray json = file.readAll();
    const Result<QList<MacLicenseNotice>> notices = decodeLicenseNotices(json);
    ASSERT_TRUE(notices);
    QHash<QString, MacLicenseNotice> byPackage;
    for (const MacLicenseNotice &notice : *notices) {
        EXPECT_FALSE(notice.licence.isEmpty()) << notice.name.toStdString();
        EXPECT_FALSE(notice.notice.isEmpty()) << notice.name.toStdString();
        byPackage.insert(notice.package, notice);
    }

    const QStringList needed
        = BuildNotices::neededLibraries(runOrFail(QStringLiteral("readelf"), {"-d", VELMO_APP_EXECUTABLE}));
    // Empty or misread tool output would let the loops below pass without checking anything, so a
    // minimum number of libraries is required first.
    ASSERT_GT(needed.size(), 5);
    QStringList paths;
    for (const QString &library : needed) {
        const QString architecture = QStringLiteral(VELMO_LIBRARY_ARCHITECTURE);
        for (const QString &folder :
            {"/usr/lib/" + architecture, "/lib/" + architecture, QStringLiteral("/usr/lib"), QStringLiteral("/lib")}) {
            // Every place where the library exists is passed on. On systems where /lib leads to
            // /usr/lib the same file is found under both spellings, but dpkg may know it under
            // just one of them.
            if (QFileInfo::exists(folder + QLatin1Char('/') + library))
                paths << folder + QLatin1Char('/') + library;
        }
    }
    const QHash<QString, QString> owners
        = BuildNotices::owningPackages(runOrFail(QStringLiteral("dpkg-query"), QStringList {"-S"} + paths));
    QSet<QString> sources;
    for (const QString &library : needed) {
        const QString package = owners.value(library);
        ASSERT_FALSE(package.isEmpty()) << library.toStdString();
        if (BuildNotices::isRuntimePackage(package))
            continue;
        // Notices are kept by source package, while dpkg -S names the binary one: libzip4 has to
        // become libzip before it can be looked up.
        const QString source
            = runOrFail(QStringLiteral("dpkg-query"), {"-W", "-f=${source:Package}", package}).trimmed();
        EXPECT_TRUE(byPackage.contains(source)) << library.toStdString() << " from " << source.toStdString();
        // A set, because several libraries can be built from one source and share a single notice.
        sources.insert(source);
    }
    EXPECT_EQ(byPackage.value(QStringLiteral("libzip")).licence, QStringLiteral("BSD-3-Clause"));
    EXPECT_TRUE(byPackage.value(QStringLiteral("libmicrohttpd")).licence.startsWith(QStringLiteral("LGPL-2.1")));
    EXPECT_TRUE(byPackage.contains(QStringLiteral("fonts-material-design-icons-iconfont")));
    // The runtimes are left out; nothing else is listed.
    EXPECT_FALSE(byPackage.contains(QStringLiteral("glibc")));
    // The extra one is the icon font. It is not linked, so the loop over the libraries never meets
    // it. A notice for anything else would break the equality.
    EXPECT_EQ(byPackage.size(), sources.size() + 1);
    for (const char *claim : {"links TagLib statically", "Accelerate", "relinkable object files"})
        EXPECT_FALSE(json.contains(claim)) << claim;
}

TEST(AboutView, VelmoComesFirstThenTheBuildsNoticesAndOnlyConfiguredLinks)
{
    test::RecordingUrlOpener opener;
    // The three values are the privacy address, the terms address, left empty here, and the
    // support mail address.
    MacAboutView about(opener, QStringLiteral(VELMO_NOTICES_FILE),
        {QUrl(QStringLiteral("https://velmo.example/privacy")), QUrl(), QStringLiteral("help@velmo.example")});
    const QList<MacLicenseNotice> &rows = about.notices()->notices();
    ASSERT_GT(rows.size(), 5);
    EXPECT_EQ(rows.first().name, QStringLiteral("Velmo"));
    EXPECT_EQ(rows.first().licence, QStringLiteral("GPL-3.0-or-later"));
    EXPECT_TRUE(rows.first().notice.contains(QStringLiteral("either version 3 of the License")));
    EXPECT_TRUE(about.noticesError().isEmpty());
    EXPECT_EQ(about.privacyPolicyURL(), QStringLiteral("https://velmo.example/privacy"));
    EXPECT_EQ(about.termsOfUseURL(), QString());
    // The spaces in the subject must be percent-encoded for the address to work as a link.
    EXPECT_EQ(about.sourceRequestMailURL(),
        QStringLiteral("mailto:help@velmo.example?subject=Velmo%20open-source%20materials"));
    about.openLink(about.sourceRequestMailURL());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened.first().scheme(), QStringLiteral("mailto"));

    // An address that could add to the link is not one; a missing file says so.
    MacAboutView broken(opener, QStringLiteral("/nonexistent/notices.json"),
        {QUrl(QStringLiteral("javascript:alert(1)")), QUrl(), QStringLiteral("a@b.example?cc=c@d.example")});
    // Without a notices file the application's own row remains, since it does not come from that
    // file.
    EXPECT_EQ(broken.notices()->rowCount(), 1);
    EXPECT_FALSE(broken.noticesError().isEmpty());
    EXPECT_EQ(broken.privacyPolicyURL(), QString());
    // The question mark would start the header part of a mailto link and add a copy recipient, so
    // the whole address is refused and no link is made.
    EXPECT_EQ(broken.sourceRequestMailURL(), QString());
}

} // namespace
