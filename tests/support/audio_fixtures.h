#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmo::test {

// Generated media live in one temporary folder for the life of the test
// program, so each file is made once however many tests use it.
QString fixtureFolder();

// Makes `name` in the fixture folder by running ffmpeg with `arguments` (the
// output path is appended) the first time it is asked for, and returns its
// path. A failing ffmpeg fails the current test.
QString makeMedia(const QString &name, const QStringList &arguments);

// ffmpeg input arguments for a 440 Hz sine (amplitude 1/8) of exactly
// `frames` frames.
QStringList sineInput(qint64 frames, int sampleRate = 44100, int channels = 2);

// The value of that sine at `frame`, as the decoder should give it back.
double sineSample(qint64 frame, int sampleRate = 44100);

// A small PNG of the given size and colour (ffmpeg colour names), made once.
QString makePicture(const QString &name, int width, int height, const QString &color);

// Bytes of an ID3v2.4 tag holding text frames (id → text, e.g. "TIT2") and
// attached pictures (ID3 picture type → PNG bytes), for containers ffmpeg
// cannot put pictures into.
struct Id3Picture {
    int type = 3;
    QByteArray data;
};
QByteArray id3v2Tag(const QList<QPair<QByteArray, QString>> &texts, const QList<Id3Picture> &pictures);

// A FLAC picture block (the METADATA_BLOCK_PICTURE of Ogg comments), base64.
QByteArray flacPictureBlockBase64(int type, const QByteArray &png);

// Adds a RIFF chunk to a WAV file and fixes the RIFF size.
void appendRiffChunk(const QString &path, const QByteArray &id, const QByteArray &payload);

} // namespace velmo::test
