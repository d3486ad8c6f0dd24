#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo::fuzz {

// Writes a fuzz input to a file, since TagLib and FFmpeg read files by path.
// The input's first byte picks the file name extension (TagLib chooses the
// format by it); the rest is the file. The file lives in a folder of this
// process and is replaced by the next input.
std::string writeInputFile(const uint8_t *data, size_t size);

} // namespace velmo::fuzz
