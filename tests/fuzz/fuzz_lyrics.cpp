// libFuzzer target: the lyrics parser on any text, and the cache record
// reader on any bytes.
#include "velmo/online/lyrics.h"

#include <QByteArray>
#include <QString>

#include <cmath>

using velmo::LyricLine;
using velmo::Lyrics;

namespace {

// Traps in every build, unlike assert, which NDEBUG removes.
void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

void checkParsed(const Lyrics &lyrics)
{
    require(!lyrics.instrumental);
    require(lyrics.source == QStringLiteral("fuzz"));
    if (lyrics.synced) {
        require(lyrics.lines.size() >= 2);
        // Starting at minus infinity lets the first line have any finite time.
        double last = -INFINITY;
        for (const LyricLine &line : lyrics.lines) {
            require(line.time.has_value());
            // Needed besides the order check, which positive infinity would pass.
            require(std::isfinite(*line.time));
            // Equal times are allowed; only a step backwards traps.
            require(*line.time >= last);
            last = *line.time;
        }
    } else {
        for (const LyricLine &line : lyrics.lines)
            require(!line.time.has_value());
        // Plain lyrics may have empty lines between verses, but not at either end.
        if (!lyrics.lines.isEmpty()) {
            require(!lyrics.lines.first().text.isEmpty());
            require(!lyrics.lines.last().text.isEmpty());
        }
    }
    // Whatever the parser yields must survive encoding and decoding unchanged, so a field lost on
    // the way to the cache shows up here.
    const velmo::Result<Lyrics> decoded = Lyrics::fromJsonBytes(lyrics.toJsonBytes());
    require(decoded.ok());
    require(*decoded == lyrics);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the input without copying it, so the array must not outlive this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    checkParsed(Lyrics::parse(QString::fromUtf8(bytes), QStringLiteral("fuzz")));

    // Any bytes as a cache record: decoded or refused, never a crash.
    const velmo::Result<Lyrics> record = Lyrics::fromJsonBytes(bytes);
    static_cast<void>(record);
    return 0;
}
