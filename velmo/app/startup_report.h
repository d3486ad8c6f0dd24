#pragma once

#include <QtGlobal>

#include <functional>

class QQuickWindow;

namespace velmo {

// With VELMO_REPORT_STARTUP=1 in the environment, prints on standard error
// "first-frame-ms=M" when `window` presents its first frame (counted from the
// start of the process) and, three seconds later, "covers-hashed=N" (the
// library's cover files read to check them) and "rss-kib=K", the resident
// memory. Without it, nothing.
void reportStartupWhenAsked(QQuickWindow &window, std::function<qint64()> coversHashed);

} // namespace velmo
