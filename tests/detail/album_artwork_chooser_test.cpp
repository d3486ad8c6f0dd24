// The album artwork chooser through a scripted open panel over a real
// library of MP3s: a wide PNG becomes a square JPEG on every track of the
// album, unusable images and files that are no cover give the alert's
// sentence without touching the index, a protected index cannot take it, two
// choices in flight each reach their own album, and no audio file changes.
#include "platform/sha256.h"
#include "tests/detail/companion_world.h"
#include "tests/library/import_fixtures.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "velmo/detail/file_panel_artwork_chooser.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace velmo;

namespace {

class AlbumArtworkChooserTest : public test::TempHomeTest {
protected:
    test::CompanionWorld world;
    test::ScriptedFilePanels panels;
    FilePanelArtworkChooser chooser {world.library, panels};
    QStringList audio;

    void SetUp() override
    {
        QDir().mkpath(home.filePath("Music"));
        for (const auto &[album, titles] :
            {std::pair {QString("Alpha"), QStringList {"A1", "A2"}}, std::pair {QString("Beta"), QStringList {"B1"}}})
            for (const QString &title : titles) {
                const QString path = home.filePath("Music/" + title + ".mp3");
                test::writeMp3(path, {.title = title, .artist = "Ava", .album = album, .albumArtist = "Ava"});
                audio << path;
            }
        ASSERT_EQ(world.import(audio).size(), 3);
        audioDigests = digests();
    }
    void TearDown() override { EXPECT_EQ(digests(), audioDigests) << "an audio file changed"; }

    QStringList digests() const
    {
        QStringList list;
        for (const QString &path : audio)
            list << Sha256::hexDigestOfFile(path).valueOr("unreadable");
        return list;
    }
    MacAlbum albumTitled(const QString &title)
    {
        for (const MacAlbum &album : world.library.albums())
            if (album.title == title)
                return album;
        ADD_FAILURE() << "no album " << title.toStdString();
        return {};
    }
    QList<QImage> coversOf(const QString &album) const
    {
        QList<QImage> covers;
        for (const MacTrack &track : world.library.tracks())
            if (track.descriptor.album == album)
                covers << (track.artworkData ? QImage::fromData(track.artworkData->bytes(), "JPEG") : QImage());
        return covers;
    }
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.filePath(name);
        test::writeFile(path, bytes);
        return path;
    }
    // Chooses `path` in the panel and waits for the choice to end.
    std::optional<bool> choose(const QString &path)
    {
        panels.answers.append(QStringList {path});
        QSignalSpy finished(&chooser, &FilePanelArtworkChooser::choiceFinished);
        chooser.chooseArtworkFile(albumTitled("Alpha"));
        if (finished.isEmpty() && !finished.wait(20000))
            return std::nullopt;
        return finished.first().first().toBool();
    }
    QString indexPath() const { return world.library.store().indexPath(); }

    QStringList audioDigests;
};

} // namespace

TEST_F(AlbumArtworkChooserTest, AWidePictureBecomesTheAlbumsSquareCover)
{
    world.library.setStatus({});
    EXPECT_EQ(choose(file("wide.png", test::makeImage(1000, 600, "PNG", 3))), true);
    ASSERT_EQ(panels.panels.size(), 1);
    const OpenPanel &panel = panels.panels.first();
    EXPECT_EQ(panel.title, "Choose Album Artwork");
    EXPECT_EQ(panel.prompt, "Choose");
    EXPECT_TRUE(panel.canChooseFiles);
    EXPECT_FALSE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.allowsMultipleSelection);
    ASSERT_EQ(panel.nameFilters.size(), 1);
    for (const char *pattern : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"})
        EXPECT_TRUE(panel.nameFilters.first().contains(QString(pattern))) << pattern;

    const QList<QImage> covers = coversOf("Alpha");
    ASSERT_EQ(covers.size(), 2);
    for (const QImage &cover : covers)
        EXPECT_EQ(cover.size(), QSize(600, 600));
    EXPECT_EQ(coversOf("Beta"), QList<QImage> {QImage()});
    EXPECT_EQ(world.library.status(), "Saved your chosen artwork in Velmo. The source files were not changed.");
    EXPECT_FALSE(chooser.showingArtworkError());

    // Cancelling changes nothing and shows nothing.
    QSignalSpy finished(&chooser, &FilePanelArtworkChooser::choiceFinished);
    chooser.chooseArtworkFile(albumTitled("Alpha"));
    ASSERT_TRUE(finished.size() == 1 || finished.wait(2000));
    EXPECT_FALSE(finished.first().first().toBool());
    EXPECT_FALSE(chooser.showingArtworkError());
}

// A picture too narrow, a pipe named like a cover and a 40 MiB file: the
// alert's sentence, no hang, the index untouched.
TEST_F(AlbumArtworkChooserTest, WhatIsNoUsableCoverGivesTheSentence)
{
    const QByteArray index = test::readFile(indexPath());
    const QString fifo = home.filePath("cover.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile big(home.filePath("huge.png"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(test::makeImage(200, 200, "PNG"));
    ASSERT_TRUE(big.resize(40LL * 1024 * 1024));
    big.close();

    for (const QString &path : {file("narrow.png", test::solidImage({63, 200}, Qt::red)), fifo, big.fileName(),
             home.filePath("missing.png")}) {
        SCOPED_TRACE(path.toStdString());
        chooser.setShowingArtworkError(false);
        EXPECT_EQ(choose(path), false);
        EXPECT_TRUE(chooser.showingArtworkError());
        EXPECT_EQ(chooser.artworkError(), "Choose a readable image at least 64 pixels wide and high.");
        EXPECT_EQ(test::readFile(indexPath()), index);
    }
    EXPECT_EQ(coversOf("Alpha"), (QList<QImage> {QImage(), QImage()}));
}

// An index that can no longer be saved: the image was read but not stored.
TEST_F(AlbumArtworkChooserTest, AProtectedIndexCannotTakeTheCover)
{
    QByteArray index = test::readFile(indexPath());
    const qsizetype at = index.indexOf("\"schemaVersion\":");
    ASSERT_GE(at, 0);
    index.insert(at + 16, "99");
    test::writeFile(indexPath(), index);
    ASSERT_FALSE(world.library.persist());
    ASSERT_FALSE(world.library.libraryIsWritable());

    EXPECT_EQ(choose(file("square.png", test::makeImage(300, 300, "PNG"))), false);
    EXPECT_EQ(chooser.artworkError(), "The image was read but could not be saved to this album.");
    EXPECT_TRUE(chooser.showingArtworkError());
    EXPECT_EQ(test::readFile(indexPath()), index);
}

// Two choices in flight: each is stored on the album it was made for.
TEST_F(AlbumArtworkChooserTest, TwoChoicesInFlightEachApplyTheirOwn)
{
    panels.answers = {QStringList {file("alpha.png", test::solidImage({900, 900}, Qt::red))},
        QStringList {file("beta.png", test::solidImage({100, 100}, Qt::blue))}};
    QSignalSpy finished(&chooser, &FilePanelArtworkChooser::choiceFinished);
    chooser.chooseArtworkFile(albumTitled("Alpha"));
    chooser.chooseArtworkFile(albumTitled("Beta"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 20000));
    const QList<QImage> alpha = coversOf("Alpha");
    const QList<QImage> beta = coversOf("Beta");
    ASSERT_EQ(alpha.size(), 2);
    ASSERT_EQ(beta.size(), 1);
    EXPECT_EQ(alpha[0].size(), QSize(900, 900));
    EXPECT_GT(qRed(alpha[0].pixel(450, 450)), 200);
    EXPECT_EQ(beta[0].size(), QSize(100, 100));
    EXPECT_GT(qBlue(beta[0].pixel(50, 50)), 200);
}
