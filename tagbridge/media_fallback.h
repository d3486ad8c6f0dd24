#pragma once

#include "tagbridge/embedded_pictures.h"

#include <optional>
#include <string>
#include <vector>

namespace velmo {

// Tags read through FFmpeg, for files TagLib cannot open (CAF above all),
// named as the bridge uses them. Values are UTF-8; absent keys are nothing.
struct MediaFallbackTags {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> albumArtist;
    std::optional<std::string> track;
    std::optional<std::string> disc;
    std::optional<std::string> year;
    std::optional<std::string> compilation;
    std::optional<std::string> lyrics;
    std::vector<EmbeddedPicture> pictures;
};

struct MediaMetadata;

// Nothing when FFmpeg cannot open the file as audio either.
std::optional<MediaFallbackTags> readMediaFallbackTags(const char *path);
// The same from what FFmpeg already read of the file.
MediaFallbackTags mediaFallbackTags(const MediaMetadata &metadata);

} // namespace velmo
