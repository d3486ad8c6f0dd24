/*
 * Builds the input of the import tests in memory and writes it to disk: patterned images, short
 * sine recordings with tags, and ZIP archives. Audio starts as an argument list, goes through
 * makeMedia and comes back as bytes; the MP3 then gets a tag put together here, while the FLAC
 * leaves tagging to the encoder. An archive is written and closed by writeZip first. After that,
 * setDeclaredSize and damageStoredData read the finished file, find an entry by its raw name,
 * overwrite bytes in place and write the file back at the same length.
 */
#include "tests/library/import_fixtures.h"

#include "tests/support/audio_fixtures.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

namespace velmo::test {

QByteArray makeImage(int width, int height, const char *format, int seed)
{
    // The channels grow with x, with y and with their sum, wrapping at 256, and the seed shifts
    // all three. The first pixel is (0, 0, 0) for seed 0 and (120, 14, 3) for seed 3, as 3 * 90 =
    // 270 wraps to 14.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 3 + seed * 40) % 256, (y * 5 + seed * 90) % 256, (x + y + seed) % 256));
    return encodedImage(image, format);
}

QByteArray plainMp3()
{
    // Version 0 keeps the encoder from writing an ID3v2 tag of its own, so the tag that writeMp3
    // puts in front is the one at the start of the file.
    return readFile(makeMedia(QStringLiteral("import-plain.mp3"),
        sineInput(44100) + QStringList {"-c:a", "libmp3lame", "-b:a", "64k", "-id3v2_version", "0"}));
}

void writeMp3(const QString &path, const Mp3Tags &tags)
{
    QList<QByteArray> frames;
    const auto text = [&](const char *id, const QString &value) {
        if (!value.isEmpty())
            frames.append(id3TextFrame(id, value));
    };
    text("TIT2", tags.title);
    text("TPE1", tags.artist);
    text("TALB", tags.album);
    text("TPE2", tags.albumArtist);
    text("TRCK", tags.track);
    text("TPOS", tags.disc);
    text("TDRC", tags.year);
    // The flag has no text of its own: it is written as "1" when set, and the frame is left out
    // otherwise.
    if (tags.compilation)
        frames.append(id3TextFrame("TCMP", QStringLiteral("1")));
    // Picture type 3 is the front cover in ID3v2.
    if (!tags.cover.isEmpty())
        frames.append(id3PictureFrame(3, tags.cover));
    // The tag has to come before the audio. Without frames nothing is put in front, not even an
    // empty tag, so the file equals plainMp3().
    writeFile(path, (frames.isEmpty() ? QByteArray() : id3v2Tag(frames)) + plainMp3());
}

void writeFlac(const QString &path, const Mp3Tags &tags)
{
    QStringList arguments = sineInput(44100) + QStringList {"-c:a", "flac"};
    const auto text = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            arguments += {QStringLiteral("-metadata"), QString::fromLatin1(key) + QLatin1Char('=') + value};
    };
    text("title", tags.title);
    text("artist", tags.artist);
    text("album", tags.album);
    text("album_artist", tags.albumArtist);
    text("track", tags.track);
    text("disc", tags.disc);
    text("date", tags.year);
    writeFile(path, readFile(makeMedia(QStringLiteral("import-tagged.flac"), arguments)));
}

void writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    int error = 0;
    // An archive already at this path is replaced, not extended.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_TRUE(zip) << error;
    for (const ZipEntry &entry : entries) {
        zip_int64_t index = -1;
        if (entry.kind == ZipEntry::Kind::folder) {
            index = zip_dir_add(zip, entry.name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffer when the archive is written.
            zip_source_t *source = zip_source_buffer(zip, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
            index = zip_file_add(zip, entry.name.constData(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << zip_strerror(zip);
        if (entry.stored)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
        // ZIP keeps the Unix mode in the upper 16 bits of the external attributes. 0120777 octal
        // is 0xA1FF and marks the entry as a link; its data is then the target.
        if (entry.kind == ZipEntry::Kind::symbolicLink)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    // The archive is put on disk here, so `entries` must stay alive until this call returns.
    ASSERT_EQ(zip_close(zip), 0);
}

namespace {

// The offset of the record with `signature` that names `name`, where the
// name's length sits at `lengthAt` and the name at `nameAt`.
qsizetype findRecord(
    const QByteArray &bytes, const QByteArray &signature, int lengthAt, int nameAt, const QByteArray &name)
{
    // The signature may also turn up inside an entry's data, so a hit counts when the name behind
    // it matches too. Otherwise the search goes on one byte further.
    for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 1)) {
        const quint16 length = qFromLittleEndian<quint16>(bytes.constData() + at + lengthAt);
        if (bytes.mid(at + nameAt, length) == name)
            return at;
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return -1;
}

// Neither signature holds a zero byte, so turning them into a QByteArray keeps all four bytes.
constexpr char kLocalHeader[] = "PK\x03\x04";
constexpr char kCentralHeader[] = "PK\x01\x02";

} // namespace

void setDeclaredSize(const QString &zipPath, const QByteArray &name, quint32 size)
{
    QByteArray bytes = readFile(zipPath);
    const qsizetype local = findRecord(bytes, kLocalHeader, 26, 30, name);
    const qsizetype central = findRecord(bytes, kCentralHeader, 28, 46, name);
    // A missing entry ends the function before anything is written back, leaving the archive as it
    // was.
    ASSERT_TRUE(local >= 0 && central >= 0);
    // The uncompressed size is a 32-bit field at offset 22 of the local header and at 24 of the
    // central one. The data and its compressed size stay untouched.
    qToLittleEndian(size, bytes.data() + local + 22);
    qToLittleEndian(size, bytes.data() + central + 24);
    writeFile(zipPath, bytes);
}

void damageStoredData(const QString &zipPath, const QByteArray &name)
{
    QByteArray bytes = readFile(zipPath);
    const qsizetype local = findRecord(bytes, kLocalHeader, 26, 30, name);
    ASSERT_GE(local, 0);
    // The data follows the 30 fixed bytes, the name and the extra field. With the header at 0, a
    // name of 5 bytes and no extra field, it starts at 35. The entry needs at least one byte of
    // data, or this would be the start of the next record.
    const qsizetype data = local + 30 + qFromLittleEndian<quint16>(bytes.constData() + local + 26)
        + qFromLittleEndian<quint16>(bytes.constData() + local + 28);
    // XOR with a value other than zero changes the byte whatever it was; a second call would
    // restore it.
    bytes[data] = char(bytes[data] ^ 0x55);
    writeFile(zipPath, bytes);
}

} // namespace velmo::test
