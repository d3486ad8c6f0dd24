#include "platform/media/media_metadata.h"

#include "platform/media/media_input.h"

#include <exception>

extern "C" {
#include <libavformat/avformat.h>
}

namespace velmo {

namespace {

void collectTags(const AVDictionary *dictionary, QList<QPair<QString, QString>> &tags)
{
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(dictionary, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags.append({QString::fromUtf8(entry->key), QString::fromUtf8(entry->value)});
}

} // namespace

std::optional<QString> MediaMetadata::tag(const QString &key) const
{
    for (const auto &[name, value] : tags) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

std::optional<QByteArray> MediaMetadata::artwork() const
{
    for (const AttachedPicture &picture : pictures) {
        if (!picture.data.isEmpty())
            return picture.data;
    }
    return std::nullopt;
}

std::optional<MediaMetadata> MediaMetadata::read(const QString &path)
{
    try {
        return readChecked(path);
    } catch (const std::exception &) {
        return std::nullopt; // only a hostile file's sizes exhaust memory
    }
}

std::optional<MediaMetadata> MediaMetadata::readChecked(const QString &path)
{
    const auto input = MediaInput::open(path);
    if (!input)
        return std::nullopt;
    const AVStream *audio = input->audioStream();
    if (!audio)
        return std::nullopt;
    const AVFormatContext *format = input->context();

    MediaMetadata metadata;
    collectTags(format->metadata, metadata.tags);
    collectTags(audio->metadata, metadata.tags);
    metadata.title = metadata.tag(QStringLiteral("title"));
    metadata.artist = metadata.tag(QStringLiteral("artist"));
    metadata.album = metadata.tag(QStringLiteral("album"));

    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *stream = format->streams[i];
        if (!(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        const AVDictionaryEntry *comment = av_dict_get(stream->metadata, "comment", nullptr, 0);
        metadata.pictures.append(
            {QByteArray(reinterpret_cast<const char *>(stream->attached_pic.data), stream->attached_pic.size),
                comment ? QString::fromUtf8(comment->value) : QString()});
    }

    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0)
        metadata.durationSeconds = double(format->duration) / AV_TIME_BASE;
    else if (audio->duration != AV_NOPTS_VALUE && audio->duration >= 0)
        metadata.durationSeconds = double(audio->duration) * av_q2d(audio->time_base);
    if (audio->codecpar->sample_rate > 0)
        metadata.sampleRateHz = audio->codecpar->sample_rate;
    if (audio->codecpar->bit_rate > 0)
        metadata.audioDataRate = audio->codecpar->bit_rate;
    return metadata;
}

} // namespace velmo
