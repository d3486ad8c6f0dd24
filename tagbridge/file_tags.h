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

    // `name`: the file's path, whose extension tells TagLib its kind.
    // `media`: FFmpeg's reading of the same file, which stands in for the
    // tags where TagLib cannot read the file.
    static FileTags read(
        const PictureSkippingFile &view, const char *name, const MediaMetadata &media, qint64 maxPictureBytes);
};

} // namespace velmo
