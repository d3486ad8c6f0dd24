/*
 * Makes audio files and pictures for tests by running ffmpeg or sox, and builds ID3, FLAC and RIFF
 * metadata byte by byte. Made media go through one cache keyed by the arguments, so a file is
 * built when it is first needed and then shared. Tests that change a file take a copy in the
 * scratch folder first. The tag functions nest: frames are built first, then joined into a tag.
 */
#include "tests/support/audio_fixtures.h"

#include "tests/support/test_files.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>

namespace velmo::test {

QString fixtureFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/velmo-media-XXXXXX"));
    return folder.path();
}

QString fixtureCopy(const QString &source, const QString &name)
{
    const QString path = fixtureFolder() + QLatin1Char('/') + name;
    // QFile::copy refuses to overwrite, so a copy left by an earlier call has to go first.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(source, path));
    // The copy takes over the source's permissions, which may be read-only.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

namespace {

// Runs `make` with a temporary path beside the cached file, unless the file
// is there already. Processes may make the same file at once: each writes its
// own and renames it into place.
QString cachedMedia(const QString &name, const QStringList &key, const std::function<void(const QString &)> &make)
{
    // Joining with a null character keeps {"a b"} and {"a", "b"} apart. The name is not hashed,
    // but it is part of the file name, so it separates entries too.
    const QByteArray digest
        = QCryptographicHash::hash(key.join(QChar(0)).toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    const QString folder = QStringLiteral(VELMO_TEST_MEDIA_CACHE);
    const QString path = folder + QLatin1Char('/') + QString::fromLatin1(digest) + QLatin1Char('-') + name;
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(folder);
        // The process number keeps parallel makers apart. The suffix is repeated at the end, as in
        // "x.wav.812.part.wav", because ffmpeg and sox choose the format by it.
        const QString partial = QStringLiteral("%1.%2.part.%3")
                                    .arg(path)
                                    .arg(QCoreApplication::applicationPid())
                                    .arg(QFileInfo(name).suffix());
        make(partial);
        if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::remove(partial);
    }
    return path;
}

} // namespace

QString makeMedia(const QString &name, const QStringList &arguments)
{
    return cachedMedia(name, arguments, [&](const QString &partial) {
        runTool(QStringLiteral("ffmpeg"),
            QStringList {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y")}
                + arguments + QStringList {partial});
    });
}

QString makeSoxMedia(const QString &name, const QStringList &input, const QStringList &effects)
{
    // The empty string marks where the output path stands, so moving an argument from input to
    // effects changes the digest. The leading "sox" separates these keys from ffmpeg's.
    return cachedMedia(name, QStringList {QStringLiteral("sox")} + input + QStringList {QString()} + effects,
        [&](const QString &partial) { runTool(QStringLiteral("sox"), input + QStringList {partial} + effects); });
}

QStringList sineInput(qint64 frames, int sampleRate, int channels)
{
    // Every channel carries the same sine at full level (a plain upmix would
    // lower it by 3 dB).
    QString pan = QStringLiteral("pan=%1c").arg(channels);
    // For two channels this gives "pan=2c|c0=c0|c1=c0".
    for (int channel = 0; channel < channels; ++channel)
        pan += QStringLiteral("|c%1=c0").arg(channel);
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=%1,atrim=end_sample=%2,%3")
            .arg(sampleRate)
            .arg(frames)
            .arg(pan)};
}

double sineSample(qint64 frame, int sampleRate)
{
    // The division by 8 matches the level of ffmpeg's sine source. At 44100 Hz frame 25 is close
    // to the first peak, about 0.125.
    return std::sin(2 * M_PI * 440.0 * double(frame) / double(sampleRate)) / 8.0;
}

QString makePicture(const QString &name, const QString &source)
{
    // The added option begins with a colon, so the source must already carry an option, as
    // "color=red:s=64x64" does.
    return makeMedia(name,
        {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source + QStringLiteral(":d=1"),
            QStringLiteral("-frames:v"), QStringLiteral("1")});
}

namespace {

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// ID3v2.4 sizes are "synchsafe": 7 bits per byte.
QByteArray synchsafe(quint32 value)
{
    QByteArray bytes;
    // 300 becomes 0, 0, 2, 44, since 2 * 128 + 44 = 300. Four bytes hold 28 bits, so higher bits
    // would be lost.
    for (int shift = 21; shift >= 0; shift -= 7)
        bytes += char((value >> shift) & 0x7f);
    return bytes;
}

QByteArray id3Frame(const QByteArray &id, const QByteArray &body)
{
    // The size counts the body alone, without the ten header bytes; the two zero bytes are the
    // flags.
    return id + synchsafe(quint32(body.size())) + QByteArray(2, '\0') + body;
}

} // namespace

QByteArray id3TextFrame(const QByteArray &id, const QString &text)
{
    return id3Frame(id, QByteArray(1, '\x03') + text.toUtf8()); // UTF-8
}

QByteArray id3PictureFrame(int type, const QByteArray &png)
{
    // The length is given because the text starts with a null byte, the encoding: 1 + 9 + 1 = 11
    // bytes.
    QByteArray body("\0image/png\0", 11);
    body += char(type);
    body += '\0'; // no description
    return id3Frame("APIC", body + png);
}

QByteArray id3LyricsFrame(const QString &text)
{
    // The literal is split because "\x03eng" would take the "e" as another hex digit.
    return id3Frame("USLT",
        QByteArray("\x03"
                   "eng\0",
            5)
            + text.toUtf8()); // UTF-8, language, no description
}

QByteArray id3v2Tag(const QList<QByteArray> &frames)
{
    QByteArray body;
    for (const QByteArray &frame : frames)
        body += frame;
    return QByteArray("ID3\x04\x00\x00", 6) + synchsafe(quint32(body.size())) + body;
}

QByteArray flacPictureBlockBase64(int type, const QByteArray &png)
{
    const QByteArray mime("image/png");
    // The last zero is the length of an empty description.
    QByteArray block = bigEndian32(quint32(type)) + bigEndian32(quint32(mime.size())) + mime + bigEndian32(0);
    block += bigEndian32(0) + bigEndian32(0) + bigEndian32(0) + bigEndian32(0); // size, depth, colours unknown
    block += bigEndian32(quint32(png.size())) + png;
    return block.toBase64();
}

void appendRiffChunk(const QString &path, const QByteArray &id, const QByteArray &payload)
{
    QByteArray file = readFile(path);
    // ASSERT_GE returns from this function alone; the calling test goes on with the failure
    // recorded.
    ASSERT_GE(file.size(), 12);
    QByteArray chunk = id + QByteArray(4, '\0') + payload;
    qToLittleEndian(quint32(payload.size()), chunk.data() + 4);
    // RIFF chunks start at even offsets. A payload of 5 gets a pad byte, while its size field
    // stays 5.
    if (payload.size() % 2)
        chunk += '\0';
    file += chunk;
    // The RIFF size leaves out the first 8 bytes, the identifier and the size itself.
    qToLittleEndian(quint32(file.size() - 8), file.data() + 4);
    writeFile(path, file);
}

} // namespace velmo::test
