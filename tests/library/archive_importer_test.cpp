/*
 * Exercises the unpacking of zip archives into an import folder: the name of the target folder,
 * its reuse on a repeat import, the refusal of bad archives, the handling of links, and limits on
 * entries, size and disk space. Most tests write their archives to a sources folder inside a
 * temporary folder and import them into a neighbouring one. A listing of everything outside the
 * sources then shows what an import left behind, so stray writes are noticed too. The disk space
 * test works on a small disk of its own instead of the shared fixture.
 */
#include "velmo/library/archive_importer.h"

#include "tests/library/import_fixtures.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace velmo;
using test::ZipEntry;

namespace {

class ArchiveImporterTest : public ::testing::Test {
protected:
    // Must stay declared before the two paths below, because members are initialized in
    // declaration order and each path is built from the one before it.
    QTemporaryDir scratch;
    // The import folder lies two levels down, so that an escaping entry has
    // somewhere to land that the test can see.
    QString importFolder = scratch.filePath(QStringLiteral("library/Imported Music"));
    QString archives = importFolder + QStringLiteral("/Archives");

    // Creates the parent folder first, since writing a file does not create it. Reusing a name
    // yields the same path, as the loop over hostile archives does.
    QString zip(const QString &name, const QList<ZipEntry> &entries) const
    {
        const QString path = scratch.filePath(QStringLiteral("sources/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        test::writeZip(path, entries);
        return path;
    }
    // Every file and folder below the scratch folder except the sources.
    QStringList everythingWritten() const
    {
        QStringList found;
        // Hidden and system entries are included so that dot folders and dangling links left by an
        // import are listed too.
        QDirIterator it(scratch.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(scratch.path()).relativeFilePath(it.next());
            if (!relative.startsWith(QLatin1String("sources")))
                found.append(relative);
        }
        // The iterator promises no order, so sorting is what makes two listings comparable.
        found.sort();
        return found;
    }
};

ZipEntry file(const char *name, QByteArray data = "data")
{
    return {name, std::move(data)};
}

} // namespace

TEST_F(ArchiveImporterTest, UnpacksOnceIntoAFolderNamedByTheArchivesHash)
{
    const QByteArray cover = test::makeImage(120, 120);
    const QString archive = zip(QStringLiteral("album.zip"),
        {file("Disc 1/01 A.mp3", test::plainMp3()), file("Disc 1/cover.jpg", cover), file("readme.txt", "hello")});
    // The expected name comes from an outside tool, which keeps it independent of the project's
    // own hashing. Its output starts with 64 hex digits, followed by the file name, hence the cut.
    const QString digest = QString::fromLatin1(test::runTool(QStringLiteral("sha256sum"), {archive}).left(64));

    const auto staging = ArchiveImporter::importArchive(archive, importFolder);
    ASSERT_TRUE(staging);
    EXPECT_EQ(*staging, archives + QLatin1Char('/') + digest);
    EXPECT_EQ(test::readFile(*staging + QStringLiteral("/Disc 1/01 A.mp3")), test::plainMp3());
    EXPECT_EQ(test::readFile(*staging + QStringLiteral("/Disc 1/cover.jpg")), cover);
    EXPECT_EQ(test::readFile(*staging + QStringLiteral("/readme.txt")), "hello");

    // The same bytes under another name: the folder is reused, nothing unpacked.
    QFile::remove(*staging + QStringLiteral("/readme.txt"));
    const QString copy = scratch.filePath(QStringLiteral("sources/other name.ZIP"));
    ASSERT_TRUE(QFile::copy(archive, copy));
    EXPECT_EQ(ArchiveImporter::importArchive(copy, importFolder).value(), *staging);
    // The file was deleted before the second import, so its absence shows that nothing was
    // unpacked again.
    EXPECT_FALSE(QFileInfo::exists(*staging + QStringLiteral("/readme.txt")));
    // Hidden entries are listed as well, so a leftover temporary folder with a dot name would fail
    // this check.
    EXPECT_EQ(QDir(archives).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList {digest});
}

TEST_F(ArchiveImporterTest, HostileOrUselessArchivesWriteNothingAndLeaveNoTemporaryFolder)
{
    const QByteArray mp3 = test::plainMp3();
    QList<ZipEntry> tooMany;
    for (int i = 0; i < 10'001; ++i)
        tooMany.append({QByteArray("f") + QByteArray::number(i) + '/', {}, ZipEntry::Kind::folder});
    // With a song present, the archive cannot be refused merely for holding no music.
    tooMany.append(file("song.mp3", mp3));

    // The path cases and the one with a false size put a good ok.mp3 before the bad entry, so
    // anything already unpacked has to be removed again. In "a/../../../evil.mp3" the first ".."
    // cancels "a" and the other two climb two levels above the unpacking folder. The damage
    // callback edits the finished zip: big.mp3 holds 4 MiB of zeros but then declares 1000 bytes.
    const struct {
        const char *label;
        QList<ZipEntry> entries;
        std::function<void(const QString &)> damage;
    } cases[] {
        {"parent folder", {file("ok.mp3", mp3), file("../evil.mp3", mp3)}, {}},
        {"parent folder inside a path", {file("ok.mp3", mp3), file("a/../../../evil.mp3", mp3)}, {}},
        {"absolute path", {file("ok.mp3", mp3), file("/abs.mp3", mp3)}, {}},
        {"10,001 entries", tooMany, {}},
        {"an entry longer than it says", {file("ok.mp3", mp3), file("big.mp3", QByteArray(4 << 20, '\0'))},
            [](const QString &path) { test::setDeclaredSize(path, "big.mp3", 1000); }},
        {"a damaged entry", {{"ok.mp3", mp3, ZipEntry::Kind::file, true}},
            [](const QString &path) { test::damageStoredData(path, "ok.mp3"); }},
        {"images and texts only", {file("cover.jpg"), file("notes.txt")}, {}},
        {"music only in hidden folders and packages", {file(".hidden/a.mp3", mp3), file("Tools.app/b.mp3", mp3)}, {}},
    };
    for (const auto &c : cases) {
        const QString archive = zip(QStringLiteral("hostile.zip"), c.entries);
        // An empty std::function tests false, so cases without a callback import the zip as
        // written.
        if (c.damage)
            c.damage(archive);
        EXPECT_FALSE(ArchiveImporter::importArchive(archive, importFolder)) << c.label;
        // Not even the folders made for it stay.
        EXPECT_EQ(everythingWritten(), QStringList()) << c.label;
    }

    // This path lies outside the scratch folder, where the listing cannot see it, so it is checked
    // directly.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/abs.mp3")));

    const QString notAZip = scratch.filePath(QStringLiteral("sources/words.zip"));
    test::writeFile(notAZip, "not an archive");
    EXPECT_FALSE(ArchiveImporter::importArchive(notAZip, importFolder));

    // Folders that were there before stay, with what they hold.
    const auto staging
        = ArchiveImporter::importArchive(zip(QStringLiteral("good.zip"), {file("a.mp3", mp3)}), importFolder);
    ASSERT_TRUE(staging);
    // Taken after a successful import, so a cleanup that also removed the existing folders would
    // show up as a difference.
    const QStringList before = everythingWritten();
    EXPECT_FALSE(ArchiveImporter::importArchive(zip(QStringLiteral("useless.zip"), {file("notes.txt")}), importFolder));
    EXPECT_EQ(everythingWritten(), before);
}

TEST_F(ArchiveImporterTest, LinksAreNeverCreatedAndNothingIsWrittenThroughThem)
{
    const QString outside = scratch.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    const QString archive = zip(QStringLiteral("links.zip"),
        {{"link.mp3", "/etc/passwd", ZipEntry::Kind::symbolicLink},
            {"escape", outside.toUtf8(), ZipEntry::Kind::symbolicLink}, file("escape/evil.mp3", test::plainMp3()),
            file("song.mp3", test::plainMp3())});
    // The import as a whole succeeds even though two of the entries are links.
    const auto staging = ArchiveImporter::importArchive(archive, importFolder);
    ASSERT_TRUE(staging);
    EXPECT_FALSE(QFileInfo(*staging + QStringLiteral("/link.mp3")).exists());
    // An ordinary folder may exist under this name, because evil.mp3 needs one. What matters is
    // that it is not the link, which would have sent the file to the outside folder.
    EXPECT_FALSE(QFileInfo(*staging + QStringLiteral("/escape")).isSymLink());
    EXPECT_TRUE(QFileInfo(*staging + QStringLiteral("/escape/evil.mp3")).isFile());
    EXPECT_TRUE(QDir(outside).isEmpty());
}

TEST_F(ArchiveImporterTest, LimitsHoldAtTheirEdges)
{
    QList<ZipEntry> entries;
    // 9,999 folders and one song make exactly 10,000 entries, which the default limits still
    // accept.
    for (int i = 0; i < 9'999; ++i)
        entries.append({QByteArray("f") + QByteArray::number(i) + '/', {}, ZipEntry::Kind::folder});
    entries.append(file("song.mp3", test::plainMp3()));
    EXPECT_TRUE(ArchiveImporter::importArchive(zip(QStringLiteral("10000.zip"), entries), importFolder));

    // Declared sizes summing to the limit pass; one byte more does not.
    const QList<ZipEntry> sized {file("a.mp3", QByteArray(700, 'a')), file("b.mp3", QByteArray(300, 'b'))};
    EXPECT_TRUE(ArchiveImporter::importArchive(zip(QStringLiteral("sized.zip"), sized), importFolder, {10, 1000}));
    // The first archive declares 700 + 300 = 1000 bytes, exactly the limit; c.mp3 raises the sum
    // to 1001.
    EXPECT_FALSE(ArchiveImporter::importArchive(
        zip(QStringLiteral("sized2.zip"), sized + QList {file("c.mp3", "c")}), importFolder, {10, 1000}));
}

// An archive declaring more than the disk has free is refused before a byte
// is written, with a message that says so.
TEST(ArchiveImporterDiskTest, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    test::ScopedSmallDisk disk(2 * 1024 * 1024);
    VELMO_SKIP_WITHOUT_SMALL_DISK(disk);
    // Kept off the small disk, so the archives themselves use none of its 2 MiB.
    QTemporaryDir sources;
    const QString archive = sources.filePath(QStringLiteral("large.zip"));
    // Zeros pack small: a few kilobytes that unpack to 8 MB.
    test::writeZip(archive, {{"song.mp3", test::plainMp3()}, {"padding.mp3", QByteArray(8 * 1024 * 1024, '\0')}});
    // Makes sure the zip file itself would fit, so that the refusal can only concern its unpacked
    // size of over 8 MiB.
    ASSERT_LT(QFileInfo(archive).size(), 1024 * 1024);
    const QString importFolder = disk.filePath(QStringLiteral("Imported Music"));

    const Result<QString> refused = ArchiveImporter::importArchive(archive, importFolder);
    ASSERT_FALSE(refused);
    // Checking the text tells this refusal apart from one for a damaged or useless archive.
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("free on the disk")))
        << refused.error().message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(importFolder));

    // What fits is unpacked.
    const QString small = sources.filePath(QStringLiteral("small.zip"));
    test::writeZip(small, {{"song.mp3", test::plainMp3()}});
    // Uses the same disk and import folder as the refused archive, which shows that the folder
    // itself was usable.
    EXPECT_TRUE(ArchiveImporter::importArchive(small, importFolder));
}
