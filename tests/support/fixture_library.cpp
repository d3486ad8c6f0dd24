/*
 * Turns album descriptions into small tagged MP3 files and imports them into a library. Each track
 * is a sine tone built from ffmpeg arguments that `makeMedia` receives, with a gradient picture
 * from `makePicture` attached when the album has colours. The import step makes the files first,
 * then turns the event loop until the library's callback sets a flag.
 */
#include "tests/support/fixture_library.h"

#include "tests/support/audio_fixtures.h"
#include "velmo/library/mac_library.h"

#include <QTest>

namespace velmo::test {

QList<FixtureAlbum> standardFixtureAlbums()
{
    return {
        {QStringLiteral("Blue Hour"), QStringLiteral("Night Owls"), 2019, QStringLiteral("0x1b3a6b:0x8ea4f0"),
            {QStringLiteral("Streetlights"), QStringLiteral("Last Train"), QStringLiteral("Dawn Chorus")}},
        {QStringLiteral("Paper Moons"), QStringLiteral("June Parade"), 2021, QStringLiteral("0x7a5c14:0xf08376"),
            {QStringLiteral("Kites"), QStringLiteral("Lemonade Summer"), QStringLiteral("Tin Can Phone")}},
        {QStringLiteral("Salt & Static"), QStringLiteral("Harbour Lights"), 2016, QStringLiteral("0x26785f:0xe7e9ed"),
            {QStringLiteral("Low Tide"), QStringLiteral("Radio Silence"), QStringLiteral("Foghorn")}},
    };
}

QStringList makeFixtureFiles(const QList<FixtureAlbum> &albums)
{
    QStringList files;
    for (const FixtureAlbum &album : albums) {
        QStringList picture;
        // Without colours `picture` stays empty, so the track command has one input and no stream
        // maps.
        if (!album.coverColours.isEmpty()) {
            // `value` below yields an empty string for a missing second colour, where an index
            // would assert.
            const QStringList colours = album.coverColours.split(QLatin1Char(':'));
            const QString cover = makePicture(QStringLiteral("cover.png"),
                QStringLiteral("gradients=s=320x320:c0=%1:c1=%2:x0=0:y0=0:x1=320:y1=320")
                    .arg(colours.value(0), colours.value(1)));
            // Input 0 is the tone and input 1 the picture. The explicit maps take one stream from
            // each, and `attached_pic` marks the video stream as cover art, not as a film.
            picture = {QStringLiteral("-i"), cover, QStringLiteral("-map"), QStringLiteral("0:a"),
                QStringLiteral("-map"), QStringLiteral("1:v"), QStringLiteral("-c:v"), QStringLiteral("png"),
                QStringLiteral("-disposition:v"), QStringLiteral("attached_pic")};
        }
        for (qsizetype i = 0; i < album.trackTitles.size(); ++i) {
            // Counted from 1 for each album, so the first track of every album asks for "1.mp3";
            // the arguments are what differ.
            const QString number = QString::number(i + 1);
            // ffmpeg applies options to the next input or output named, so the tone's `-f lavfi`
            // comes first, then the picture's input, then the encoder and tags. The pitch rises by
            // track: 330, 440, then 550 Hz for i = 0, 1, 2.
            files << makeMedia(QStringLiteral("%1.mp3").arg(number),
                QStringList {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("sine=frequency=%1:duration=1").arg(330 + 110 * i)}
                    + picture
                    + QStringList {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
                        QStringLiteral("64k"), QStringLiteral("-id3v2_version"), QStringLiteral("3"),
                        QStringLiteral("-metadata"), QStringLiteral("title=") + album.trackTitles[i],
                        QStringLiteral("-metadata"), QStringLiteral("artist=") + album.artist,
                        QStringLiteral("-metadata"), QStringLiteral("album_artist=") + album.artist,
                        QStringLiteral("-metadata"), QStringLiteral("album=") + album.title,
                        QStringLiteral("-metadata"), QStringLiteral("track=") + number, QStringLiteral("-metadata"),
                        QStringLiteral("date=%1").arg(album.year)});
        }
    }
    return files;
}

bool importFixtureLibrary(MacLibrary &library, const QList<FixtureAlbum> &albums)
{
    bool finished = false;
    library.importFiles(makeFixtureFiles(albums), false, [&finished] { finished = true; });
    // Waiting this way handles events between checks, so an import that reports back through this
    // thread's loop can get there.
    return QTest::qWaitFor([&finished] { return finished; }, 60000);
}

} // namespace velmo::test
