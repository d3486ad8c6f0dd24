#pragma once

#include "tagbridge/tag_bridge.h"

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace velmo {

class PictureSkippingFile;
struct MediaMetadata;

// A file's tag record and the picture to show, from one reading of its tags
// through a view of the file already open: what tl_read_tag_record and
// tl_read_best_picture give, without opening the file twice.
struct FileTags {
    // tl_read_tag_record's result: the record is filled.
    bool hasRecord = false;
    TagRecord record {};
    // The picture to show, when it holds at most the limit's bytes.
    std::optional<QByteArray> picture;

    // TagLib's reading; nothing when TagLib cannot read the file, whose
    // FFmpeg reading then stands in (`fromMedia`). `name`: the file's path,
    // whose extension tells TagLib its kind.
    static std::optional<FileTags> read(const PictureSkippingFile &view, const char *name, qint64 maxPictureBytes);
    // The tags and picture of FFmpeg's reading of the file.
    static FileTags fromMedia(const MediaMetadata &media, qint64 maxPictureBytes);
};

} // namespace velmo
