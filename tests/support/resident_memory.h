#pragma once

#include <QtGlobal>

namespace velmo::test {

// The process's resident memory now, and the most it held since the peak was
// last reset [bytes]; -1 when /proc does not tell.
qint64 residentBytes();
qint64 peakResidentBytes();
bool resetPeakResident();

} // namespace velmo::test
