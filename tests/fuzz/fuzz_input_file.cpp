/*
 * Turns a fuzz input into a file on disk and returns its path. The folder is made once per
 * process, and the name varies only by extension, so a later input with the same extension
 * overwrites the file; a caller must be done with a path before asking for the next.
 */
#include "tests/fuzz/fuzz_input_file.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace velmo::fuzz {

namespace {

// The order decides which extension a saved input gets: a first byte of 17 gives 17 % 16 = 1,
// "flac".
constexpr std::array<const char *, 16> kExtensions {
    "mp3", "flac", "m4a", "wav", "aiff", "aif", "ogg", "opus", "caf", "aac", "alac", "wma", "ape", "wv", "mpc", "tta"};

std::string folder()
{
    static const std::string path = [] {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/velmo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return path;
}

} // namespace

std::string writeInputFile(const uint8_t *data, size_t size)
{
    const char *extension = kExtensions[size > 0 ? data[0] % kExtensions.size() : 0];
    const std::string path = folder() + "/input." + extension;
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    // An input of one byte or none still leaves an empty file to open.
    if (size > 1)
        std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    return path;
}

} // namespace velmo::fuzz
