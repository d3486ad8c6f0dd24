#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmo::test {

// A scratch folder for the files a test writes or changes, removed when the
// test program ends.
QString fixtureFolder();

// A fresh, writable copy of `source` named `name` in the scratch folder, for
// a test to change.
QString fixtureCopy(const QString &source, const QString &name);

// Makes `name` by running ffmpeg with `arguments` (the output path is
// appended) and returns its path. Made media are kept in the build tree under
// a name that includes a digest of the arguments, so every test process and
// every later run shares them; tests copy a file before changing it. A
// failing ffmpeg fails the current test.
QString makeMedia(const QString &name, const QStringList &arguments);

// Makes `name` with sox, as `sox INPUT... OUTPUT EFFECT...` (for example
// {"-n", "-r", "44100", "-c", "2"} and {"synth", "10", "sine", "1000"}), kept
// and shared like makeMedia's.
QString makeSoxMedia(const QString &name, const QStringList &input, const QStringList &effects);

// ffmpeg input arguments for a 440 Hz sine (amplitude 1/8) of exactly
// `frames` frames.
QStringList sineInput(qint64 frames, int sampleRate = 44100, int channels = 2);

// The value of that sine at `frame`, as the decoder should give it back.
double sineSample(qint64 frame, int sampleRate = 44100);

// A PNG drawn by an ffmpeg source ("color=red:s=64x64", "testsrc=s=200x200"),
// made once.
QString makePicture(const QString &name, const QString &source);

// An ID3v2.4 tag and its frames, for containers ffmpeg cannot tag fully.
QByteArray id3TextFrame(const QByteArray &id, const QString &text); // "TIT2", "TPE2", "TCMP" …
QByteArray id3PictureFrame(int type, const QByteArray &png); // 3 front cover, 0 other …
QByteArray id3LyricsFrame(const QString &text);
QByteArray id3v2Tag(const QList<QByteArray> &frames);

// A FLAC picture block (the METADATA_BLOCK_PICTURE of Ogg comments), base64.
QByteArray flacPictureBlockBase64(int type, const QByteArray &png);

// Adds a RIFF chunk to a WAV file and fixes the RIFF size.
void appendRiffChunk(const QString &path, const QByteArray &id, const QByteArray &payload);

} // namespace velmo::test
