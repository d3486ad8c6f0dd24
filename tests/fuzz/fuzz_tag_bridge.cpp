// libFuzzer target: every bridge call on a hostile file, the write included.
#include "tagbridge/tag_bridge.h"

#include "tests/fuzz/fuzz_input_file.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = velmo::fuzz::writeInputFile(data, size);

    TagRecord record;
    if (tl_read_tag_record(path.c_str(), &record) == 1) {
        // Texts always end inside their fields.
        for (const char *text : {record.title, record.artist, record.album, record.album_artist}) {
            // strnlen returns the full bound only when it finds no terminator within it.
            if (strnlen(text, sizeof record.title) == sizeof record.title)
                __builtin_trap();
        }
    }

    // A null buffer with no capacity asks for the size alone.
    const int32_t pictureSize = tl_read_best_picture(path.c_str(), nullptr, 0);
    // The upper bound keeps a huge claimed picture from exhausting memory in the harness itself.
    if (pictureSize > 0 && pictureSize <= 64 * 1024 * 1024) {
        std::vector<uint8_t> picture(static_cast<size_t>(pictureSize));
        tl_read_best_picture(path.c_str(), picture.data(), pictureSize);
        uint8_t one = 0;
        // A picture of 5000 bytes must give -5000 here. One of a single byte is left out because
        // it fits the buffer.
        if (pictureSize > 1 && tl_read_best_picture(path.c_str(), &one, 1) != -pictureSize)
            __builtin_trap(); // a short buffer gets the negated size
    }

    // The vector starts zeroed, so its last byte can differ from zero only if the bridge wrote
    // there.
    std::vector<char> lyrics(64 * 1024);
    if (tl_read_lyrics(path.c_str(), lyrics.data(), int32_t(lyrics.size())) == 1 && lyrics.back() != '\0')
        __builtin_trap();

    // The write comes last because it changes the file, and the reads above are meant to see the
    // input as it came. Reading again then runs the parser over what the writer produced.
    if (tl_write_basic_tags(path.c_str(), "Fuzzed title", "Fuzzed artist") == 1)
        tl_read_tag_record(path.c_str(), &record);
    return 0;
}
