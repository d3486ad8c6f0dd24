/*
 * Runs the playlist service over files in a temporary folder: reading m3u and pls files, tidying
 * paths, matching entries to library tracks, and exporting. Import turns a file into a name and a
 * list of absolute paths, matchEntries pairs such paths with tracks, and exportM3U writes tracks
 * as text that import can read again. The last test sends one playlist through all three steps.
 * The fixture makes the files on disk, since both importing and bookmarking work on real ones.
 */
#include "platform/bookmark.h"
#include "tests/support/test_files.h"
#include "velmo/sources/mac_playlist_file_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include <sys/stat.h>
#include <unistd.h>

using namespace velmo;
namespace Playlists = velmo::MacPlaylistFileService;

namespace {

class PlaylistFilesTest : public ::testing::Test {
protected:
    // Removed with all its content when the test ends, so each test starts with an empty folder.
    QTemporaryDir dir;

    QString path(const QString &relative) const { return dir.filePath(relative); }

    // Makes the parent folders first, as callers pass nested paths such as home/Lists/radio.pls,
    // and returns the full path ready for importPlaylist.
    QString write(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        test::writeFile(file, bytes);
        return file;
    }

    // A library record of an existing file.
    MacTrack track(const QString &id, const QString &file, const QString &artist = {}, const QString &title = {},
        qint64 seconds = 0) const
    {
        // The file must exist before Bookmark::create, whose result is used unchecked. One that is
        // already there is kept, so two records can share a file. The content is no real audio;
        // artist, title and length come from the arguments alone.
        if (!QFileInfo::exists(file))
            write(QDir(dir.path()).relativeFilePath(file), "audio");
        MacTrack record;
        record.libraryID = id;
        record.bookmark = *Bookmark::create(file);
        record.descriptor.artist = artist;
        record.descriptor.title = title;
        record.descriptor.durationSeconds = seconds;
        return record;
    }

    // Reduces tracks to their IDs with the order kept, so a comparison also checks the order of
    // the matches.
    static QStringList ids(const QList<MacTrack> &tracks)
    {
        QStringList result;
        for (const MacTrack &t : tracks)
            result << t.libraryID;
        return result;
    }
};

} // namespace

// Files as other players write them: each gives its name and its entries in
// order, whatever its line ends, comments, encoding or entry forms.
TEST_F(PlaylistFilesTest, ReadsFilesAsOtherPlayersWriteThem)
{
    const QString lists = path(QStringLiteral("home/Lists"));
    const QString home = path(QStringLiteral("home"));
    const QByteArray m3u8Body = "#EXTM3U\n"
                                "#PLAYLIST: Evening Drive \n"
                                "\n"
                                "# a comment\n"
                                "#EXTINF:-1,Ana - Sol\n"
                                "../Music/Ana/Sol.mp3\n"
                                "  \n"
                                "C:\\Music\\Old.mp3\n"
                                "file://"
        + QUrl::toPercentEncoding(home, "/") + "/Music/My%20Song.flac\n"
        + "/Music/Plain%20Name.mp3\n"
          "\"./Quoted's.mp3'\n"
          "#song-with-hash.mp3\n"
          "#PLAYLIST:Second name\n";
    QByteArray crlf = m3u8Body;
    // The body has line feeds only, so this gives clean CRLF pairs; both forms must give the same
    // entries.
    crlf.replace("\n", "\r\n");
    // Relative entries start from the playlist's folder: ../Music/Ana/Sol.mp3 in home/Lists
    // becomes home/Music/Ana/Sol.mp3.
    const QStringList m3u8Entries {home + QStringLiteral("/Music/Ana/Sol.mp3"),
        lists + QStringLiteral("/C:\\Music\\Old.mp3"), home + QStringLiteral("/Music/My Song.flac"),
        QStringLiteral("/Music/Plain%20Name.mp3"), lists + QStringLiteral("/Quoted's.mp3")};

    struct Case {
        QString file;
        QByteArray bytes;
        Playlists::Parsed expected;
    };
    // The byte order mark must go before parsing, or the first line would no longer start with #
    // and would become an entry. Repeated entries stay, as /a.mp3 shows, and a blank playlist name
    // falls back to the file name less its last extension, so mix.2024.pls gives mix.2024. In pls
    // files entries go by number and not by place: File1, File2, File10, then File without one.
    // Only the first equals sign splits a line, an empty File3 is dropped, and Title names the
    // list while Title1 does not.
    const QList<Case> cases {
        {QStringLiteral("Evening.m3u8"), "\xEF\xBB\xBF" + crlf, {QStringLiteral("Evening Drive"), m3u8Entries}},
        {QStringLiteral("Evening LF.m3u8"), m3u8Body, {QStringLiteral("Evening Drive"), m3u8Entries}},
        // Not UTF-8: Latin-1; the name from the file's own name.
        {QStringLiteral("Caf\u00e9 list.M3U"), "#EXTM3U\nCaf\xE9.mp3\n#playlist:   \n",
            {QStringLiteral("Caf\u00e9 list"), {lists + QStringLiteral("/Caf\u00e9.mp3")}}},
        {QStringLiteral("lower.m3u"), "#playlist:Quiet\n/a.mp3\n/a.mp3\n",
            {QStringLiteral("Quiet"), {QStringLiteral("/a.mp3"), QStringLiteral("/a.mp3")}}},
        {QStringLiteral("radio.pls"),
            "[playlist]\nNumberOfEntries=4\nFile10=/ten.mp3\nFile2 = two.mp3\nFile=/none.mp3\n"
            "File1=\"/one = first.mp3\"\nLength1=215\nTitle1=Not this\nVersion=2\nTitle=Mix\ntitle=Later\n"
            "File3=\nnoequals\n",
            {QStringLiteral("Mix"),
                {QStringLiteral("/one = first.mp3"), lists + QStringLiteral("/two.mp3"), QStringLiteral("/ten.mp3"),
                    QStringLiteral("/none.mp3")}}},
        {QStringLiteral("mix.2024.pls"), "[playlist]\nTitle1=Only numbered\nFile1=/x.mp3\n",
            {QStringLiteral("mix.2024"), {QStringLiteral("/x.mp3")}}},
        {QStringLiteral("empty.m3u"), "#EXTM3U\n\n\"\"\n", {QStringLiteral("empty"), {}}},
    };
    for (const Case &c : cases) {
        const Result<Playlists::Parsed> parsed
            = Playlists::importPlaylist(write(QStringLiteral("home/Lists/") + c.file, c.bytes));
        // Stops here on failure, because the next checks read the parsed value.
        ASSERT_TRUE(parsed) << c.file.toStdString() << ": " << parsed.error().message.toStdString();
        EXPECT_EQ(parsed->name, c.expected.name) << c.file.toStdString();
        EXPECT_EQ(parsed->entries, c.expected.entries) << c.file.toStdString();
    }

    // The extension alone decides, after reading.
    const QByteArray valid = "#EXTM3U\n/a.mp3\n";
    // The content is a valid playlist, so only the name can cause the refusal. A bare .m3u counts
    // as a name without an extension.
    for (const QString &name : {QStringLiteral("x.txt"), QStringLiteral(".m3u"), QStringLiteral("noextension")}) {
        const Result<Playlists::Parsed> parsed = Playlists::importPlaylist(write(name, valid));
        ASSERT_FALSE(parsed) << name.toStdString();
        EXPECT_EQ(parsed.error().message, Playlists::errorDescription(Playlists::PlaylistError::unsupported));
    }
    EXPECT_EQ(Playlists::errorDescription(Playlists::PlaylistError::unreadable),
        QStringLiteral("The playlist could not be read."));
}

// Relative entries climb out of the playlist's folder lexically; links are
// not followed.
TEST_F(PlaylistFilesTest, StandardisesPathsWithoutResolvingLinks)
{
    // Extra .. parts stop at the root: in /a/b/../../../.. the first two remove b and a, and the
    // other two change nothing. Only parts that are exactly . or .. are special, so b..c and ...
    // stay. Doubled and trailing slashes go.
    const QList<std::pair<QString, QString>> cases {
        {QStringLiteral("/Users/u/Lists/../Other/a.mp3"), QStringLiteral("/Users/u/Other/a.mp3")},
        {QStringLiteral("/a//b/./c/"), QStringLiteral("/a/b/c")},
        {QStringLiteral("/a/b/../../../.."), QStringLiteral("/")},
        {QStringLiteral("/../x"), QStringLiteral("/x")},
        {QStringLiteral("/a/b..c/..."), QStringLiteral("/a/b..c/...")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(Playlists::standardizedPath(in), out) << in.toStdString();

    // If the link were followed, link/../a.mp3 would mean the parent of /tmp; by text alone it is
    // a.mp3 beside the playlist.
    ASSERT_EQ(::symlink("/tmp", QFile::encodeName(path(QStringLiteral("link"))).constData()), 0);
    // The second entry reaches the root only while the temporary folder is no deeper than the
    // number of .. parts in that line.
    const Result<Playlists::Parsed> parsed
        = Playlists::importPlaylist(write(QStringLiteral("l.m3u"), "link/../a.mp3\n../../../../../../../..\n"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->entries, (QStringList {path(QStringLiteral("a.mp3")), QStringLiteral("/")}));
}

// Only a regular file of at most 64 MiB is read: a pipe, a device behind a
// link and a huge sparse file are refused at once; random bytes parse.
TEST_F(PlaylistFilesTest, ReadsOnlyRegularFilesOfSensibleSize)
{
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    const QString fifo = path(QStringLiteral("f.m3u"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = path(QStringLiteral("zero.pls"));
    // This device never reaches an end, so the check has to look at what the link points to and
    // not at the link.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);
    const QString big = path(QStringLiteral("big.m3u"));
    {
        // The block closes the file before it is imported. It is one byte over the limit, the
        // smallest size that must be refused.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(Playlists::kMaximumFileSize + 1));
    }
    QElapsedTimer timer;
    timer.start();
    // The last path was never created; it gives the same kind of message, which names the file
    // without its folder.
    for (const QString &refused : {fifo, zero, big, path(QStringLiteral("missing.m3u"))}) {
        const Result<Playlists::Parsed> parsed = Playlists::importPlaylist(refused);
        ASSERT_FALSE(parsed) << refused.toStdString();
        EXPECT_TRUE(
            parsed.error().message.startsWith(QStringLiteral("Could not read ") + QFileInfo(refused).fileName()))
            << parsed.error().message.toStdString();
    }
    EXPECT_LT(timer.elapsed(), 5000);

    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(26);
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    for (char &byte : junk)
        byte = char(random());
    // Only success is checked, as the entries found in noise do not matter. Such bytes are not
    // valid UTF-8, so this also takes the Latin-1 way.
    EXPECT_TRUE(Playlists::importPlaylist(write(QStringLiteral("junk.pls"), junk)));
}

// Entries match library files by standardised path, as canonically
// equivalent texts with letter case kept; a track matches once; a track
// whose file is gone never matches.
TEST_F(PlaylistFilesTest, MatchesEntriesToLibraryFiles)
{
    const QString cafe = path(QStringLiteral("Music/Caf\u00e9.mp3")); // precomposed on disk
    const QList<MacTrack> library {
        track(QStringLiteral("A"), path(QStringLiteral("Music/a.mp3"))),
        track(QStringLiteral("B"), cafe),
        track(QStringLiteral("A2"), path(QStringLiteral("Music/a.mp3"))), // same file: "A" keeps it
        track(QStringLiteral("G"), path(QStringLiteral("Music/gone.mp3"))),
    };
    // Deleted after track() has bookmarked it, so the record remains while its file is gone.
    QFile::remove(path(QStringLiteral("Music/gone.mp3")));

    const QStringList entries {
        path(QStringLiteral("Music/Cafe\u0301.mp3")), // decomposed
        path(QStringLiteral("Music/./x/../a.mp3")),
        path(QStringLiteral("Music/a.mp3")),
        path(QStringLiteral("Music/a.mp3")),
        path(QStringLiteral("Music/A.mp3")),
        path(QStringLiteral("Music/gone.mp3")),
    };
    const Playlists::MatchResult result = Playlists::matchEntries(entries, library);
    // Matches come in the order of the entries, not of the library, so B is first. The second
    // entry tidies to Music/a.mp3 and takes A.
    EXPECT_EQ(ids(result.matched), (QStringList {QStringLiteral("B"), QStringLiteral("A")}));
    // The two repeats of a.mp3 are in neither list: their track is already matched, and they do
    // not fall through to A2. A.mp3 fails on letter case and gone.mp3 on the missing file.
    EXPECT_EQ(result.unmatched, (QStringList {entries[4], entries[5]}));
}

// The export, byte for byte; a line break in the name or a tag becomes a
// space and a path holding one is left out, so that reading the file back
// gives the same name and tracks.
TEST_F(PlaylistFilesTest, ExportsExtendedM3UThatReadsBack)
{
    const QString sol = path(QStringLiteral("Music/Ana/Sol.m4a"));
    MacTrack edited = track(QStringLiteral("E"), path(QStringLiteral("Music/e.mp3")), QStringLiteral("Tag Artist"),
        QStringLiteral("Tag Title"), 7);
    // The override gives the title first and then the artist, while the export writes artist
    // first. Both replace the tags above, but the length of 7 seconds still comes from the
    // descriptor.
    edited.metadataOverride = MacTrack::MetadataOverride {QStringLiteral("Two\r\nLines - Live"),
        QStringLiteral("Line\u2028Break, Band"), QStringLiteral("Album"), std::nullopt, std::nullopt};
    const QList<MacTrack> tracks {
        track(QStringLiteral("S"), sol, QStringLiteral("Ana"), QStringLiteral("Sol"), 215),
        track(QStringLiteral("G"), path(QStringLiteral("Music/gone.mp3")), QStringLiteral("Bo"), QStringLiteral("Gone"),
            61),
        edited,
        track(QStringLiteral("N"), path(QStringLiteral("Music/new\nline.mp3")), QStringLiteral("Cy"),
            QStringLiteral("N"), 3),
    };
    // With its file gone, this track keeps its EXTINF line in the export but gets no path line.
    QFile::remove(path(QStringLiteral("Music/gone.mp3")));

    EXPECT_EQ(Playlists::exportM3U(QStringLiteral("Road Trip"), {}), QStringLiteral("#EXTM3U\n#PLAYLIST:Road Trip\n"));
    EXPECT_EQ(Playlists::exportM3U(QStringLiteral("Road Trip"), tracks.mid(0, 2)),
        QStringLiteral("#EXTM3U\n#PLAYLIST:Road Trip\n#EXTINF:215,Ana - Sol\n") + sol
            + QStringLiteral("\n#EXTINF:61,Bo - Gone\n"));

    const QString text = Playlists::exportM3U(QStringLiteral("Road\nTrip"), tracks);
    // Each break character becomes its own space, so the \r\n in the title leaves two spaces and
    // U+2028 leaves one. The last track ends with its EXTINF line, because its path holds a line
    // break and would read back as two entries.
    EXPECT_EQ(text,
        QStringLiteral("#EXTM3U\n#PLAYLIST:Road Trip\n#EXTINF:215,Ana - Sol\n") + sol
            + QStringLiteral("\n#EXTINF:61,Bo - Gone\n#EXTINF:7,Line Break, Band - Two  Lines - Live\n")
            + path(QStringLiteral("Music/e.mp3")) + QStringLiteral("\n#EXTINF:3,Cy - N\n"));

    const Result<Playlists::Parsed> back
        = Playlists::importPlaylist(write(QStringLiteral("Exports/Road Trip.m3u8"), text.toUtf8()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, QStringLiteral("Road Trip"));
    // The EXTINF lines without a path are comments to the reader, so only S and E come back as
    // entries and nothing is left unmatched.
    const Playlists::MatchResult matched = Playlists::matchEntries(back->entries, tracks);
    EXPECT_EQ(ids(matched.matched), (QStringList {QStringLiteral("S"), QStringLiteral("E")}));
    EXPECT_TRUE(matched.unmatched.isEmpty());
}
