#pragma once

class QQuickWindow;

namespace velmo {

// With VELMO_REPORT_STARTUP=1 in the environment, prints on standard error
// "first-frame-ms=M" when `window` presents its first frame (counted from the
// start of the process) and "rss-kib=K", the resident memory, three seconds
// later. Without it, nothing.
void reportStartupWhenAsked(QQuickWindow &window);

} // namespace velmo
