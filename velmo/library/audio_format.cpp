/*
 * Describes one audio file by codec name, losslessness, sample rate, bit depth and bitrate.
 * AudioFormat::probe does the work: it opens the file, turns the format ID and extension into a
 * label and then asks for a bitrate. The other two entry points only wrap it, one moving it to the
 * background and one resolving a bookmark first. Nothing is kept between calls, so each probe
 * reads the file afresh.
 */
#include "velmo/library/audio_format.h"

#include "platform/async.h"
#include "platform/bookmark.h"
#include "platform/media/audio_file.h"
#include "platform/media/media_metadata.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace velmo {

namespace {

// Rounds to the nearest integer, halves away from zero.
std::optional<int> roundedKbps(double kbps)
{
    // 1411.2 becomes 1411 and 320.5 becomes 321. Converting a NaN, an infinity or a value beyond
    // int's range to int is undefined, so those give nothing. Both callers pass positive values,
    // hence only the upper limit is tested.
    const double rounded = std::round(kbps);
    if (!std::isfinite(rounded) || rounded > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(rounded);
}

} // namespace

CodecLabel codecLabel(quint32 formatID, const QString &fileExtension)
{
    // The format ID is asked first because an extension can name a container rather than a codec:
    // "alac" in an m4a file is lossless ALAC, while an m4a with an unknown ID falls through to
    // lossy AAC below.
    switch (formatID) {
    case fourCharCode("alac"):
        return {QStringLiteral("ALAC"), true};
    case fourCharCode("flac"):
        return {QStringLiteral("FLAC"), true};
    case fourCharCode("lpcm"):
        // PCM in any other container (CAF included) counts as WAV.
        return {fileExtension == QLatin1String("aiff") || fileExtension == QLatin1String("aif") ? QStringLiteral("AIFF")
                                                                                                : QStringLiteral("WAV"),
            true};
    case fourCharCode("opus"):
        return {QStringLiteral("Opus"), false};
    case fourCharCode("aac "):
    case fourCharCode("aace"):
    case fourCharCode("aach"):
    case fourCharCode("aacl"):
    case fourCharCode("aacp"):
        return {QStringLiteral("AAC"), false};
    case fourCharCode(".mp3"):
        return {QStringLiteral("MP3"), false};
    default:
        break;
    }
    // These comparisons are case-sensitive and rely on probe having lower-cased the suffix.
    if (fileExtension == QLatin1String("flac"))
        return {QStringLiteral("FLAC"), true};
    if (fileExtension == QLatin1String("mp3"))
        return {QStringLiteral("MP3"), false};
    if (fileExtension == QLatin1String("wav"))
        return {QStringLiteral("WAV"), true};
    if (fileExtension == QLatin1String("aiff") || fileExtension == QLatin1String("aif"))
        return {QStringLiteral("AIFF"), true};
    if (fileExtension == QLatin1String("opus"))
        return {QStringLiteral("Opus"), false};
    if (fileExtension == QLatin1String("m4a"))
        return {QStringLiteral("AAC"), false};
    if (fileExtension.isEmpty())
        return {QStringLiteral("Audio"), false};
    return {fileExtension.toUpper(), false};
}

std::optional<int> estimatedBitrateKbps(const QString &path, qint64 frameCount, double sampleRate)
{
    // The stated rate is divided by 1000 to give kbps. Once it is positive its result is final,
    // even when rounding gives nothing.
    if (const auto metadata = MediaMetadata::read(path); metadata && metadata->audioDataRate.value_or(0) > 0)
        return roundedKbps(double(*metadata->audioDataRate) / 1000.0);
    const double duration = double(frameCount) / sampleRate;
    // Written as a negation so that NaN, from zero frames at a zero rate, is refused along with
    // zero and negative durations.
    if (!(duration > 0))
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.exists() || info.size() <= 0)
        return std::nullopt;
    // 5,000,000 bytes over 200 seconds are 40,000,000 bits, so 200 kbps. The whole file counts,
    // embedded tags and covers included.
    return roundedKbps(double(info.size()) * 8.0 / duration / 1000.0);
}

std::optional<AudioFormat> AudioFormat::probe(const QString &path)
{
    // Any channel count: the details show what a file is, playable or not.
    const auto file = AudioFile::open(path, {.anyChannelCount = true});
    if (!file)
        return std::nullopt;
    const AudioFileFormat format = file->fileFormat();
    if (format.sampleRate <= 0)
        return std::nullopt;
    const CodecLabel label = codecLabel(format.formatID, QFileInfo(path).suffix().toLower());
    AudioFormat result;
    result.codec = label.codec;
    result.lossless = label.lossless;
    result.sampleRateKHz = double(format.sampleRate) / 1000.0;
    // Zero bits means no depth was given, so the field stays empty.
    if (label.lossless && format.bitsPerChannel != 0)
        result.bitDepth = format.bitsPerChannel;
    result.bitrateKbps = estimatedBitrateKbps(path, file->lengthFrames(), double(format.sampleRate));
    return result;
}

QCoro::Task<std::optional<AudioFormat>> AudioFormat::load(QString path)
{
    // The closure owns the path, so the background work does not depend on the caller's string.
    return runInBackground([path = std::move(path)] { return probe(path); });
}

std::optional<AudioFormat> AudioFormat::probeBookmarked(const QByteArray &bookmark, const CancellationToken &cancel)
{
    // Cancellation is looked at before and after resolving; a probe that has begun runs to its
    // end.
    if (cancel.isCancelled())
        return std::nullopt;
    const Result<QString> path = Bookmark::resolve(bookmark);
    if (!path || cancel.isCancelled())
        return std::nullopt;
    // Access must span the whole probe and is given back only if it was granted.
    const bool access = Bookmark::startAccessing(*path);
    std::optional<AudioFormat> format = probe(*path);
    if (access)
        Bookmark::stopAccessing(*path);
    return format;
}

} // namespace velmo
