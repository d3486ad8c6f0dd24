#pragma once

#include <QString>

namespace velmo {

// A byte count as file sizes are shown: decimal units ("Zero KB", "1 byte",
// "532 bytes", "2 KB", "1.5 MB", "1.23 GB").
QString fileStyleByteCount(qint64 bytes);

} // namespace velmo
