// The index an import writes for a set of files of every kind the library
// takes, held against the bytes kept in data/import-index.json. Only what
// depends on the moment and the place of the run (when each record was added,
// the bookmark holding the file's absolute path) is blanked before the
// comparison. VELMO_WRITE_IMPORT_INDEX=PATH writes the blanked index there.
#include "velmo/library/mac_library.h"

#include "tests/library/import_fixtures.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>

#include <sys/inotify.h>
#include <unistd.h>

using namespace velmo;

namespace {

// The length counts samples, not time: 44100 at the default rate is one second, 22050 half a
// second. The input comes first in the list, and callers append their codec, container and tag
// options after it.
QStringList sine(qint64 frames, int rate = 44100)
{
    return test::sineInput(frames, rate) + QStringList {QStringLiteral("-fflags"), QStringLiteral("+bitexact")};
}

// Turns each "key=value" pair into two arguments, the option and the pair. The pairs are read as
// UTF-8 so that names such as "Ärtist" survive.
QStringList metadata(std::initializer_list<const char *> pairs)
{
    QStringList arguments;
    for (const char *pair : pairs)
        arguments += {QStringLiteral("-metadata"), QString::fromUtf8(pair)};
    return arguments;
}

// A file of the set: its name in the music folder and its bytes.
struct Fixture {
    QString name;
    QByteArray bytes;
};

// The name also picks the container, since FFmpeg goes by the extension unless a format is given
// with "-f".
QByteArray made(const QString &name, const QStringList &arguments)
{
    return test::readFile(test::makeMedia(name, arguments));
}

// Builds the music folder as a list of relative names and bytes. SetUp writes it to disk and
// EachFileIsOpenedOnce builds it again to learn the names, so both calls must give the same names.
// A change to the list also changes the track count of 15 and the kept index bytes.
QList<Fixture> fixtureSet()
{
    const QByteArray cover = test::makeImage(300, 300, "JPEG", 3);
    const QByteArray other = test::makeImage(200, 200, "PNG", 5);
    const QString coverPath = test::makeMedia(QStringLiteral("index-cover.png"),
        {"-f", "lavfi", "-i", "testsrc=s=240x240:d=1", "-frames:v", "1", "-fflags", "+bitexact"});
    // The cover is input 1 beside the sound as input 0, so this has to follow directly after
    // sine(). The maps take the sound from one and the picture from the other, and the disposition
    // marks the picture as a cover, not as a video.
    const QStringList withCover = {"-i", coverPath, "-map", "0:a", "-map", "1:v", "-disposition:v", "attached_pic"};
    // Each file its own title: equal tags would make them one recording.
    const auto tagged = [](const char *title) {
        // The shared tags carry a non-ASCII artist and the "number/total" form, which pass through
        // the tag format of each container that uses them.
        return metadata({"artist=Ärtist", "album=The Album", "album_artist=Band", "track=3/9", "disc=2/2", "date=1999"})
            + QStringList {QStringLiteral("-metadata"), QStringLiteral("title=") + QString::fromUtf8(title)};
    };

    QList<Fixture> set;
    // ID3v2.4 text frames and a front cover, written by hand.
    test::Mp3Tags id3;
    id3.title = QStringLiteral("Hand Tagged");
    id3.artist = QStringLiteral("Someone");
    id3.album = QStringLiteral("Hand Album");
    id3.track = QStringLiteral("7");
    id3.year = QStringLiteral("2004");
    id3.compilation = true;
    id3.cover = cover;
    // writeMp3 writes to a path, while the set holds bytes, so the file takes a detour through the
    // fixture folder, outside the music folder.
    const QString scratch = test::fixtureFolder() + QStringLiteral("/index-hand.mp3");
    test::writeMp3(scratch, id3);
    set.append({QStringLiteral("01 id3v24 cover.mp3"), test::readFile(scratch)});
    set.append({QStringLiteral("02 Untagged Title.mp3"), test::plainMp3()});
    // Version 3 asks for ID3v2.3 frames, in contrast to the hand-written tag above, and "-c:v
    // copy" embeds the PNG without encoding it again.
    set.append({QStringLiteral("03 id3v23.mp3"),
        made(QStringLiteral("index-v23.mp3"),
            sine(44100) + withCover
                + QStringList {"-c:a", "libmp3lame", "-b:a", "96k", "-c:v", "copy", "-id3v2_version", "3"}
                + tagged("Song ü three") + metadata({"compilation=1"}))});
    // With ID3v2 switched off, the ID3v1 block at the end of the file is the one place the tags
    // can come from.
    set.append({QStringLiteral("04 id3v1.mp3"),
        made(QStringLiteral("index-v1.mp3"),
            sine(30000) + QStringList {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0", "-write_id3v1", "1"}
                + metadata({"title=Old Tag", "artist=Old Artist", "album=Old Album", "track=4"}))});
    // "-q:a" gives a variable bit rate, and without the Xing header no frame count is stored from
    // which the length could be read.
    set.append({QStringLiteral("05 vbr no header.mp3"),
        made(QStringLiteral("index-vbr.mp3"),
            sine(60000) + QStringList {"-c:a", "libmp3lame", "-q:a", "4", "-write_xing", "0"} + tagged("Song five"))});
    // 44100 samples at 48000 Hz make 0.91875 seconds, so here the rate and the sample count
    // differ.
    set.append({QStringLiteral("06 tagged.flac"),
        made(QStringLiteral("index.flac"),
            sine(44100, 48000) + withCover + QStringList {"-c:a", "flac", "-c:v", "copy"} + tagged("Song six"))});
    set.append({QStringLiteral("07 tagged.ogg"),
        made(QStringLiteral("index.ogg"),
            sine(44100) + QStringList {"-c:a", "libvorbis", "-q:a", "2"} + tagged("Song seven"))});
    set.append({QStringLiteral("08 tagged.opus"),
        made(QStringLiteral("index.opus"),
            sine(48000, 48000) + QStringList {"-c:a", "libopus", "-b:a", "48k"} + tagged("Song eight"))});
    set.append({QStringLiteral("09 aac.m4a"),
        made(QStringLiteral("index-aac.m4a"),
            sine(44100) + withCover + QStringList {"-c:a", "aac", "-b:a", "96k", "-c:v", "copy"}
                + tagged("Song nine"))});
    set.append({QStringLiteral("10 alac.m4a"),
        made(QStringLiteral("index-alac.m4a"), sine(22050) + QStringList {"-c:a", "alac"} + tagged("Song ten"))});
    set.append({QStringLiteral("11 info.wav"),
        made(QStringLiteral("index.wav"),
            sine(22050) + QStringList {"-c:a", "pcm_s16le"}
                + metadata({"title=Wave Title", "artist=Wave Artist", "album=Wave Album"}))});
    // The AIFF writer leaves ID3 tags out unless it is asked for them.
    set.append({QStringLiteral("12 id3.aiff"),
        made(QStringLiteral("index.aiff"),
            sine(22050) + QStringList {"-c:a", "pcm_s16be", "-write_id3v2", "1"} + tagged("Song twelve"))});
    set.append({QStringLiteral("13 info.caf"),
        made(QStringLiteral("index.caf"), sine(22050) + QStringList {"-c:a", "alac"} + tagged("Song thirteen"))});
    set.append({QStringLiteral("14 tagged.wma"),
        made(QStringLiteral("index.wma"),
            sine(44100) + QStringList {"-c:a", "wmav2", "-b:a", "64k"} + tagged("Song fourteen"))});
    // A raw ADTS stream gets no tags here, and its format is named outright.
    set.append({QStringLiteral("15 stream.aac"),
        made(
            QStringLiteral("index-adts.aac"), sine(44100) + QStringList {"-c:a", "aac", "-b:a", "64k", "-f", "adts"})});
    // The name promises MP3 but the bytes are text: the import opens this file, yet no track comes
    // of it.
    set.append({QStringLiteral("16 not audio.mp3"), QByteArray("not audio at all\n")});
    // An untagged file whose folder holds the cover.
    set.append({QStringLiteral("folder/17 Beside A Cover.mp3"), test::plainMp3()});
    set.append({QStringLiteral("folder/cover.png"), other});
    return set;
}

// The index with what depends on the moment and the place blanked.
QByteArray placeFree(QByteArray index)
{
    // The pattern ends at the first closing quote, so it relies on a bookmark value without quotes
    // inside.
    static const QRegularExpression bookmark(QStringLiteral(R"("bookmark"\s*:\s*"[^"]*")"));
    static const QRegularExpression added(QStringLiteral(R"("dateAdded"\s*:\s*[-+.0-9eE]+)"));
    QString text = QString::fromUtf8(index);
    text.replace(bookmark, QStringLiteral(R"("bookmark":"")"));
    // The key stays and the value alone is blanked: "dateAdded" : 789.25 becomes "dateAdded":0. A
    // record that lost the key would therefore still differ from the kept index.
    text.replace(added, QStringLiteral(R"("dateAdded":0)"));
    return text.toUtf8();
}

// How often each file of the watched folders was opened.
class OpenCounter {
public:
    // Non-blocking, so that reading an empty queue fails at once instead of waiting; opens()
    // relies on this to stop.
    OpenCounter() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) { }
    ~OpenCounter() { ::close(m_fd); }
    // A watch covers the files directly in the folder, not those in folders below it, so each
    // subfolder needs its own call. It reports opens from this call on.
    bool watch(const QString &folder)
    {
        return inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN) >= 0;
    }
    // The opens since the last call, by file name.
    std::map<QString, int> opens()
    {
        // Counts go by bare file name, so two watched folders with a file of the same name would
        // share one count.
        std::map<QString, int> counts;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t got;
        // One read may return several events. The loop ends when the queue is empty and read()
        // returns -1.
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                // An event about the watched folder itself has no name, and listing a folder sets
                // IN_ISDIR; neither is a file being opened.
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    ++counts[QFile::decodeName(event->name)];
                // Events vary in size: `len` counts the name with its zero padding. A name of 5
                // bytes padded to 16 after the 16-byte header puts the next event 32 bytes on.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    int m_fd;
};

class ImportIndexTest : public test::TempHomeTest {
protected:
    QString music = home.filePath(QStringLiteral("music"));
    QString folder = home.filePath(QStringLiteral("library"));

    // Writes the set before the test body runs, so these writes come before any watch and are not
    // counted as opens.
    void SetUp() override
    {
        for (const Fixture &fixture : fixtureSet()) {
            const QString path = music + QLatin1Char('/') + fixture.name;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            test::writeFile(path, fixture.bytes);
        }
    }

    void import(MacLibrary &library)
    {
        // The import goes on after this call returns. qWaitFor keeps the event loop running until
        // it is done, for two minutes at most.
        library.importFiles({music});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.isImporting(); }, 120000));
        // A failed assertion leaves this helper but not the test that called it, which is why the
        // callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(library.libraryIsWritable()) << library.status().toStdString();
    }
};

TEST_F(ImportIndexTest, EachFileIsOpenedOnce)
{
    OpenCounter counter;
    // Both folders are watched before the library exists, so an open at any point of the import is
    // seen.
    ASSERT_TRUE(counter.watch(music));
    ASSERT_TRUE(counter.watch(music + QStringLiteral("/folder")));
    MacLibrary library(std::make_shared<MacLibraryStore>(folder));
    ASSERT_NO_FATAL_FAILURE(import(library));
    // Holds 16 names: the 17 numbered files without the WMA. The text file named .mp3 is among
    // them, since it has to be opened before it can be turned down.
    std::map<QString, int> expected;
    for (const Fixture &fixture : fixtureSet()) {
        const QString name = QFileInfo(fixture.name).fileName();
        // A kind the import does not take is never opened.
        if (!name.endsWith(QLatin1String(".wma")) && name != QLatin1String("cover.png"))
            expected[name] = 1;
    }
    std::map<QString, int> opens = counter.opens();
    opens.erase(QStringLiteral("cover.png")); // the folder's cover, read for its track
    // Comparing whole maps catches a file opened twice, one never opened and one that should have
    // been left alone.
    EXPECT_EQ(opens, expected);
}

TEST_F(ImportIndexTest, TheFixtureSetGivesTheKeptIndexBytes)
{
    MacLibrary library(std::make_shared<MacLibraryStore>(folder));
    ASSERT_NO_FATAL_FAILURE(import(library));
    // Every file but the one without audio and the one of a kind not taken.
    EXPECT_EQ(library.tracks().size(), 15);

    const QByteArray index = placeFree(test::readFile(QDir(folder).filePath(MacLibraryStore::kIndexFileName)));
    // Written before the comparison, so a run that fails below still leaves the new index behind.
    // An unset variable reads as empty and writes nothing.
    if (const QByteArray out = qgetenv("VELMO_WRITE_IMPORT_INDEX"); !out.isEmpty())
        test::writeFile(QString::fromLocal8Bit(out), index);
    // The kept bytes are compared as they are, without blanking, so the kept file has to be one
    // that already went through placeFree.
    const QByteArray kept = test::readFile(QStringLiteral(VELMO_IMPORT_INDEX));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(index, kept);
}

} // namespace
