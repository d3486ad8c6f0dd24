#pragma once

#include <QString>

namespace velmo {

// A count inside a row or a tooltip: plain digits, no grouping ("1 listen",
// "0 listens", "1234 listens").
QString listenCountText(qint64 count);

} // namespace velmo
