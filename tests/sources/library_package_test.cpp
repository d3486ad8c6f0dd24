/*
 * Takes a library through export and restore on real files in a temporary home, with unzip,
 * zipinfo, sha256sum and zip as outside witnesses of what the service wrote. The tests export to
 * `package` and then either restore it into a second home or build altered packages from its
 * unpacked entries, which a restore has to refuse. Refused restores and failed exports are judged
 * by comparing files before and after, because neither may change the library or what lay at the
 * destination. The last test needs no files and checks the rule for entry names alone.
 */
#include "velmo/sources/mac_library_package_service.h"

#include "platform/build_info.h"
#include "platform/sha256.h"
#include "tests/sources/backup_fixture.h"

#include <QDirIterator>
#include <QMap>

#include <csignal>
#include <sys/resource.h>

using namespace velmo;
using Service = MacLibraryPackageService;
using Manifest = Service::Manifest;
using PackageError = Service::PackageError;
using Kind = PackageError::Kind;

namespace {

// Expected messages are built from PackageError itself, so the tests pin the kind and the entry
// but not the wording. `entry` is given for invalidEntry, which names a file, and left empty for
// the kinds that concern the whole package.
QString errorText(Kind kind, const QString &entry = {})
{
    return PackageError {kind, entry}.description();
}

// Every file below `folder` by its path relative to it.
QMap<QString, QByteArray> filesBelow(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are listed too, so a stray dot file in a package would show up. Folders yield
    // nothing, so an empty one leaves no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), test::readFile(path));
    }
    return files;
}

// Runs a shell line in `folder`; the folder's and files' names are ours.
void runIn(const QString &folder, const QString &line)
{
    // `&&` keeps the line from running in the wrong place when cd fails, and the single quotes
    // hold a path with spaces together. The two-argument arg() fills both markers in one pass, so
    // a percent sign in the folder's name is not taken for a marker.
    test::runTool(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd '%1' && %2").arg(folder, line)});
}

class LibraryPackageTest : public test::BackupTest {
protected:
    // The spaces in the name check that the path reaches the service and the tools in one piece.
    QString package = home.filePath(QStringLiteral("velmo Library Backup.zip"));

    // After a failed export the caller gets an empty manifest and goes on, with the failure
    // already recorded. An ASSERT could not be used here, since it returns without a value.
    Manifest exportLibrary()
    {
        const Result<Manifest> exported = Service::exportPackage(libraryFolder, package);
        EXPECT_TRUE(exported.ok()) << qPrintable(exported.ok() ? QString() : exported.error().message);
        return exported.ok() ? exported.value() : Manifest {};
    }

    // The package's entries unpacked by unzip, by name.
    QMap<QString, QByteArray> unpack(const QString &zip, const QString &into)
    {
        // The files stay on disk in `into`, where callers hash or edit them. The folder should be
        // new for each call, because unzip asks before it overwrites a file.
        test::runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), into});
        return filesBelow(into);
    }
};

} // namespace

TEST_F(LibraryPackageTest, ARestoreIntoAnEmptyHomeGivesBackEveryExportedFile)
{
    test::BackupServices services = makeLibrary();
    const QString artwork = QDir(libraryFolder).filePath(MacLibraryStore::kArtworkFolderName);
    // Sixty-four characters and the right suffix: this name breaks the rule for covers by its
    // upper case alone, so only a check that minds the case leaves it out.
    const QString upperCase = QString(64, QLatin1Char('A')) + QStringLiteral(".cover");
    test::writeFile(QDir(artwork).filePath(upperCase), "not ours");
    test::writeFile(QDir(artwork).filePath(QStringLiteral("notes.txt")), "not ours either");
    // This file lies in the library folder as well, yet it is expected neither among the exported
    // names nor after the restore.
    test::writeFile(QDir(libraryFolder).filePath(MacLibrary::kPinnedAlbumsFileName), "[]");

    const Manifest manifest = exportLibrary();
    QStringList names;
    for (const Manifest::Entry &entry : manifest.entries)
        names.append(entry.name);
    const QStringList fixed {QStringLiteral("favorites-v1.json"), QStringLiteral("library-v1.backup.json"),
        QStringLiteral("library-v1.json"), QStringLiteral("mac-ai-playlists.json"),
        QStringLiteral("mac-watched-folders.json"), QStringLiteral("mac-watched-ledger.json")};
    // Two covers are expected although the artwork folder now holds four files, since the two
    // strays written above do not count.
    const QStringList covers = names.filter(QStringLiteral("library-artwork/"));
    EXPECT_EQ(covers.size(), 2);
    // The manifest lists its entries by name. "library-artwork/" comes after "favorites-v1.json"
    // and before "library-v1", as 'a' precedes 'v', so the covers belong between the first fixed
    // name and the rest.
    EXPECT_EQ(names, QStringList {fixed[0]} + covers + fixed.mid(1));
    EXPECT_EQ(manifest.appVersion, BuildInfo::version());
    EXPECT_EQ(manifest.appBuild, BuildInfo::buildNumber());
    EXPECT_FALSE(manifest.includesAudio);

    // Stored entries at the root, the artwork's folder entry and the manifest.
    const QStringList listing = QString::fromUtf8(test::runTool(QStringLiteral("zipinfo"), {package}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .filter(QRegularExpression(QStringLiteral("^[-d]")));
    // The filter above keeps the lines that begin with a file mode, which drops zipinfo's heading
    // and totals.
    QStringList archived;
    for (const QString &line : listing) {
        // zipinfo prints the name last, and no entry name here contains a space, so the last field
        // is the whole name.
        const QString name = line.section(QLatin1Char(' '), -1);
        archived.append(name);
        if (!name.endsWith(QLatin1Char('/'))) {
            EXPECT_TRUE(line.contains(QStringLiteral(" stor "))) << qPrintable(line);
        }
    }
    archived.sort();
    QStringList expected = names;
    expected << QStringLiteral("library-artwork/") << Service::kManifestFileName;
    // Both lists are sorted before they are compared, which leaves the order of the entries inside
    // the archive open.
    expected.sort();
    EXPECT_EQ(archived, expected);

    const QString unpacked = home.filePath(QStringLiteral("unpacked"));
    const QMap<QString, QByteArray> files = unpack(package, unpacked);
    for (const Manifest::Entry &entry : manifest.entries) {
        // sha256sum prints the digest and then the file's name; 32 bytes in hexadecimal make up
        // the first 64 characters.
        const QString sum = QString::fromLatin1(
            test::runTool(QStringLiteral("sha256sum"), {QDir(unpacked).filePath(entry.name)}).left(64));
        EXPECT_EQ(entry.sha256, sum) << qPrintable(entry.name);
        EXPECT_EQ(files.value(entry.name), test::readFile(homePath(entry.name))) << qPrintable(entry.name);
        EXPECT_EQ(entry.byteCount, files.value(entry.name).size());
    }
    // The manifest inside the archive decodes to the very value that exportPackage returned.
    EXPECT_EQ(Manifest::decode(files.value(Service::kManifestFileName)), manifest);

    // Another home, with nothing in it.
    QMap<QString, QByteArray> exported;
    for (const QString &name : names)
        exported.insert(name, test::readFile(homePath(name)));
    test::ScopedTempHome empty;
    // The path is asked for only once `empty` exists, so that it lies in the second home. Taken
    // earlier, it would lead the restore back into the library the package came from.
    const QString emptyLibrary = MacLibraryStore::defaultDirectoryPath();
    const Result<Manifest> restored = Service::restorePackage(package, emptyLibrary);
    ASSERT_TRUE(restored.ok()) << qPrintable(restored.error().message);
    EXPECT_EQ(*restored, manifest);
    // Each file is looked for at the same place under the other home: the first home's path is
    // swapped for the second's, and the rest of the path stays.
    for (const QString &name : names)
        EXPECT_EQ(test::readFile(homePath(name).replace(home.path(), empty.path())), exported.value(name))
            << qPrintable(name);
    EXPECT_FALSE(QFile::exists(QDir(emptyLibrary).filePath(MacLibrary::kPinnedAlbumsFileName)));
    EXPECT_FALSE(QFile::exists(QDir(emptyLibrary).filePath(QStringLiteral("library-artwork/") + upperCase)));
    EXPECT_TRUE(leftoverWorkFolders().isEmpty()) << qPrintable(leftoverWorkFolders().join(QLatin1Char(' ')));
}

TEST_F(LibraryPackageTest, MalformedPackagesAreRefusedAndChangeNothing)
{
    test::BackupServices services = makeLibrary();
    const Manifest manifest = exportLibrary();
    const QMap<QString, QByteArray> good = unpack(package, home.filePath(QStringLiteral("good")));
    // Entry 0 is favorites-v1.json and the covers follow it, so index 1 is a cover. The assertion
    // below stops the test if that order ever changes.
    const QString cover = manifest.entries.at(1).name;
    ASSERT_TRUE(cover.startsWith(QStringLiteral("library-artwork/")));

    // A package of these entries, written stored, with the artwork's folder entry.
    const auto zipOf = [&](const QString &path, const QMap<QString, QByteArray> &entries) {
        // The folder entry comes along because an exported package has one too, so an altered
        // package differs from a good one only in what its case changes.
        QList<test::ZipEntry> list {{"library-artwork/", {}, test::ZipEntry::Kind::folder, true}};
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            list.append({it.key().toUtf8(), it.value(), test::ZipEntry::Kind::file, true});
        test::writeZip(path, list);
    };
    // Each call starts from the valid manifest and the good entries, so edits do not pile up from
    // case to case. The files themselves stay as they were; only what the manifest says about them
    // changes.
    const auto withManifest = [&](const std::function<void(Manifest &)> &edit) {
        Manifest changed = manifest;
        edit(changed);
        QMap<QString, QByteArray> entries = good;
        entries.insert(Service::kManifestFileName, changed.encoded());
        return entries;
    };
    // `edit` changes an unpacked copy of the package, which zip then packs.
    const auto rezipped
        = [&](const QString &path, const QString &options, const std::function<void(const QString &)> &edit) {
              // Each package is edited in a folder of its own, named after its file:
              // case-a-symbolic-link.zip is made from edit-case-a-symbolic-link.
              const QString folder = home.filePath(QStringLiteral("edit-") + QFileInfo(path).baseName());
              unpack(package, folder);
              edit(folder);
              // zip runs inside the folder and packs `.`, so the entries get names relative to the
              // package's root, as in an exported one.
              runIn(folder, QStringLiteral("zip -q -r %1 '%2' .").arg(options, path));
          };

    // `make` writes the altered package to the path it is given, and `error` is the exact message
    // the restore must return. Where the ZIP itself is sound but one listed file is wrong, the
    // message names that file.
    const struct Case {
        const char *name;
        std::function<void(const QString &path)> make;
        QString error;
    } cases[] = {
        {"not a ZIP", [](const QString &path) { test::writeFile(path, "velmo backup, honestly"); },
            errorText(Kind::invalidPackage)},
        {"an extra root file",
            [&](const QString &path) {
                // The manifest is left alone, so the archive holds one file more than it lists.
                QMap<QString, QByteArray> entries = good;
                entries.insert(QStringLiteral("evil.txt"), "evil");
                zipOf(path, entries);
            },
            errorText(Kind::invalidPackage)},
        {"an entry that climbs out",
            [&](const QString &path) {
                QMap<QString, QByteArray> entries = good;
                // Joined to a target folder, this name points to a file beside that folder, not in
                // it.
                entries.insert(QStringLiteral("../x"), "x");
                zipOf(path, entries);
            },
            errorText(Kind::invalidPackage)},
        {"a symbolic link",
            [&](const QString &path) {
                // With -y zip stores the link itself. Without it zip would follow the link and
                // pack an ordinary file with the target's contents, and the case would no longer
                // be about links. The link takes the name of a listed file, so the set of names
                // stays right and only the kind of entry is wrong.
                rezipped(path, QStringLiteral("-0 -y"), [](const QString &folder) {
                    QFile::remove(QDir(folder).filePath(QStringLiteral("favorites-v1.json")));
                    QFile::link(
                        QStringLiteral("/etc/passwd"), QDir(folder).filePath(QStringLiteral("favorites-v1.json")));
                });
            },
            errorText(Kind::invalidPackage)},
        {"a lying CRC",
            [&](const QString &path) {
                zipOf(path, good);
                test::damageStoredData(path, "favorites-v1.json");
            },
            errorText(Kind::invalidPackage)},
        {"a lying size",
            [&](const QString &path) {
                zipOf(path, good);
                test::setDeclaredSize(
                    path, "library-v1.json", quint32(good.value(QStringLiteral("library-v1.json")).size() - 1));
            },
            errorText(Kind::invalidPackage)},
        {"one edited cover byte",
            [&](const QString &path) {
                // zip computes a new CRC for the edited bytes, so the archive agrees with itself,
                // and the length is unchanged. Only the SHA-256 in the manifest can tell the
                // difference, hence invalidEntry with the cover's name where the wrong CRC above
                // gives invalidPackage.
                rezipped(path, QStringLiteral("-0"), [&](const QString &folder) {
                    QByteArray bytes = good.value(cover);
                    // Flipping the lowest bit is sure to change the byte, whatever it was. The
                    // cover has to be longer than 100 bytes for this index to exist.
                    bytes[100] = char(bytes[100] ^ 1);
                    test::writeFile(QDir(folder).filePath(cover), bytes);
                });
            },
            errorText(Kind::invalidEntry, cover)},
        {"schema 2 with audio",
            [&](const QString &path) {
                // Two things are wrong here, and the schema is the one reported: the version is
                // judged before includesAudio, which gives invalidPackage when it is the only
                // change, as in the next case.
                zipOf(path, withManifest([](Manifest &m) {
                    m.schemaVersion = 2;
                    m.includesAudio = true;
                }));
            },
            errorText(Kind::unsupportedSchema)},
        {"audio included",
            [&](const QString &path) { zipOf(path, withManifest([](Manifest &m) { m.includesAudio = true; })); },
            errorText(Kind::invalidPackage)},
        {"no index listed",
            [&](const QString &path) {
                // library-v1.json is still in the archive; it is the missing listing that gets
                // reported.
                zipOf(path, withManifest([](Manifest &m) {
                    m.entries.removeIf(
                        [](const Manifest::Entry &e) { return e.name == QStringLiteral("library-v1.json"); });
                }));
            },
            errorText(Kind::missingLibraryIndex)},
        {"an upper-case digest",
            [&](const QString &path) {
                // The digest keeps its value and changes only its case, so a comparison that
                // ignored case would let it through. Entry 0 is favorites-v1.json, the first by
                // name.
                zipOf(path, withManifest([](Manifest &m) { m.entries[0].sha256 = m.entries[0].sha256.toUpper(); }));
            },
            errorText(Kind::invalidEntry, QStringLiteral("favorites-v1.json"))},
        {"a name listed twice",
            [&](const QString &path) {
                // The second listing is an exact copy with the right size and digest, so the
                // repetition alone is the reason for the refusal.
                zipOf(path, withManifest([](Manifest &m) { m.entries.append(m.entries[0]); }));
            },
            errorText(Kind::invalidEntry, QStringLiteral("favorites-v1.json"))},
        {"an index that loads only from its backup copy",
            [&](const QString &path) {
                QMap<QString, QByteArray> entries = good;
                // JSON that breaks off inside the track list. The manifest gets the size and
                // digest of these very bytes, so the checks on bytes pass and only loading the
                // index shows the damage. The good library-v1.backup.json is still in the package,
                // and a load that falls back to it must not count as success.
                const QByteArray damaged = "{\"schemaVersion\": 3, \"tracks\": [";
                entries.insert(QStringLiteral("library-v1.json"), damaged);
                Manifest changed = manifest;
                for (Manifest::Entry &entry : changed.entries) {
                    if (entry.name == QStringLiteral("library-v1.json"))
                        entry = {entry.name, damaged.size(), Sha256::hexDigest(damaged)};
                }
                entries.insert(Service::kManifestFileName, changed.encoded());
                zipOf(path, entries);
            },
            errorText(Kind::invalidEntry, QStringLiteral("library-v1.json"))},
    };

    const auto before = test::folderDigests(libraryFolder);
    const auto watchedBefore = test::folderDigests(watchedFolder);
    // An empty snapshot would equal itself after every case and prove nothing about the watched
    // folder.
    ASSERT_FALSE(watchedBefore.isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = home.filePath(
            QStringLiteral("case-%1.zip").arg(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-'))));
        c.make(path);
        const Result<Manifest> restored = Service::restorePackage(path, libraryFolder);
        // A package that is accepted by mistake ends the whole loop here, as there would be no
        // error to compare and the library might have been replaced.
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error().message, c.error);
        EXPECT_EQ(test::folderDigests(libraryFolder), before);
        EXPECT_EQ(test::folderDigests(watchedFolder), watchedBefore);
        EXPECT_TRUE(leftoverWorkFolders().isEmpty()) << qPrintable(leftoverWorkFolders().join(QLatin1Char(' ')));
    }
}

TEST_F(LibraryPackageTest, ThePackageLimitCountsTheManifest)
{
    // One track's index and a details file that fills the rest.
    MacLibraryStore store(libraryFolder);
    ASSERT_TRUE(store.save({test::makeTrack(1)}).ok());
    const qint64 indexSize = QFileInfo(indexPath()).size();
    const QString details = QDir(libraryFolder).filePath(MusicLibraryStore::kDetailsFileName);
    // The length of the encoded manifest for a details file of this size. A digest takes 64
    // characters whatever its value, so zeros will do; what varies is the number of digits in the
    // byte count.
    const auto manifestSize = [&](qint64 detailsSize) {
        Manifest m;
        m.appVersion = BuildInfo::version();
        m.appBuild = BuildInfo::buildNumber();
        m.entries = {{MacLibraryStore::kIndexFileName, indexSize, QString(64, QLatin1Char('0'))},
            {MusicLibraryStore::kDetailsFileName, detailsSize, QString(64, QLatin1Char('0'))}};
        return qint64(m.encoded().size());
    };
    // The fill depends on the manifest's length, which in turn depends on the digits of the fill.
    // A guess of nine digits settles this, because every nine-digit size gives the same length;
    // the assertion below confirms that the result has as many digits as the guess.
    qint64 fill = Service::maximumPackageBytes - indexSize - manifestSize(100'000'000);
    ASSERT_EQ(manifestSize(fill), manifestSize(100'000'000));

    // Sparse: nothing for the test to write.
    const auto fillTo = [&](qint64 size) {
        QFile file(details);
        // A failed ASSERT leaves only this lambda, and the test itself would go on with a file of
        // the wrong size.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(size));
    };
    fillTo(fill);
    const Result<Manifest> exact = Service::exportPackage(libraryFolder, package);
    ASSERT_TRUE(exact.ok()) << qPrintable(exact.error().message);
    // The parts add up to the limit to the byte and the export succeeds, so the limit is
    // inclusive. The ZIP's own headers are not counted, or this package would already be too
    // large.
    EXPECT_EQ(exact->encoded().size() + indexSize + fill, Service::maximumPackageBytes);
    const QByteArray written = test::readFile(package);

    fillTo(fill + 1);
    const Result<Manifest> over = Service::exportPackage(libraryFolder, package);
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().message, errorText(Kind::backupTooLarge));
    EXPECT_EQ(test::readFile(package), written);
    EXPECT_TRUE(leftoverWorkFolders().isEmpty());
}

TEST_F(LibraryPackageTest, AFailedExportKeepsWhatWasAtTheDestination)
{
    // No index has been saved yet, so there is nothing to export.
    EXPECT_EQ(Service::exportPackage(libraryFolder, package).error().message, errorText(Kind::noLibrary));
    MacLibraryStore store(libraryFolder);
    ASSERT_TRUE(store.save({test::makeTrack(1), test::makeTrack(2)}).ok());
    // Files of 400 KB each, an archive of twice that.
    test::writeFile(QDir(libraryFolder).filePath(MusicLibraryStore::kDetailsFileName), QByteArray(400'000, 'd'));
    // The entries are stored uncompressed, so filling both files with one repeated letter does not
    // make the archive any smaller.
    test::writeFile(QDir(libraryFolder).filePath(MusicLibraryStore::kPlaylistsFileName), QByteArray(400'000, 'p'));
    test::writeFile(package, "the old backup");

    {
        // Writes beyond 600 KB fail (EFBIG) instead of killing the process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit lowered = saved;
        // 600,000 bytes lie between one file of 400,000 and an archive of more than 800,000, so
        // the export breaks off while it writes the package, not at a single file. Only the soft
        // limit is lowered, since a process without privileges cannot raise its hard limit again.
        lowered.rlim_cur = 600'000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        const Result<Manifest> failed = Service::exportPackage(libraryFolder, package);
        // Limit and signal handling hold for the whole process, so both are put back before the
        // result is asserted: a failed ASSERT returns from the test at once and would leave them
        // to the tests that follow.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(test::readFile(package), "the old backup");
    }
    // QDir::Hidden is needed, as names that begin with a dot are otherwise left out and the list
    // would be empty whatever lay there.
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".velmo*")}, QDir::Files | QDir::Hidden), QStringList());

    // A folder there is refused with the file system's reason, and kept.
    const QString folder = home.filePath(QStringLiteral("Backups.zip"));
    test::writeFile(QDir(folder).filePath(QStringLiteral("keep.txt")), "kept");
    const Result<Manifest> refused = Service::exportPackage(libraryFolder, folder);
    ASSERT_FALSE(refused.ok());
    // This is the English text for EISDIR; the rest of the message is left open.
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("Is a directory")))
        << qPrintable(refused.error().message);
    EXPECT_EQ(test::readFile(QDir(folder).filePath(QStringLiteral("keep.txt"))), "kept");

    // An old file is replaced by a whole package.
    const Result<Manifest> replaced = Service::exportPackage(libraryFolder, package);
    ASSERT_TRUE(replaced.ok()) << qPrintable(replaced.error().message);
    // The index, the details and the playlists; the two tracks add no files of their own.
    EXPECT_EQ(replaced->entries.size(), 3);
    EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".velmo*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(leftoverWorkFolders().isEmpty());
}

TEST(LibraryPackageRulesTest, EntryNames)
{
    // Letters and a digit, 64 characters in all, so toUpper() really changes the name and left(63)
    // is one character short.
    const QString digest = QString(63, QLatin1Char('a')) + QLatin1Char('0');
    // The whole name has to fit: a doubled slash, a further folder or a leading slash is refused
    // even where the file name at its end is right. The manifest is no allowed entry either, as it
    // does not list itself.
    const struct {
        QString name;
        bool allowed;
    } cases[] = {
        {QStringLiteral("library-v1.json"), true},
        {QStringLiteral("mac-watched-ledger.json"), true},
        {QStringLiteral("pinned-albums-v1.json"), false},
        {QStringLiteral("velmo-backup-manifest.json"), false},
        {QStringLiteral("library-artwork/") + digest + QStringLiteral(".cover"), true},
        {QStringLiteral("library-artwork/") + digest.toUpper() + QStringLiteral(".cover"), false},
        {QStringLiteral("library-artwork/") + digest.left(63) + QStringLiteral(".cover"), false},
        {QStringLiteral("library-artwork/") + digest + QStringLiteral(".jpg"), false},
        {QStringLiteral("library-artwork/"), false},
        {QStringLiteral("library-artwork//") + digest + QStringLiteral(".cover"), false},
        {QStringLiteral("library-artwork/x/") + digest + QStringLiteral(".cover"), false},
        {QStringLiteral("/library-v1.json"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Service::isAllowedEntryName(c.name), c.allowed) << qPrintable(c.name);
    EXPECT_EQ(Service::packageFileNames().size(), 8);
}
