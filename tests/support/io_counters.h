#pragma once

#include <QtGlobal>

namespace velmo::test {

// Bytes handed to write calls ("wchar" of /proc/…/io), by the whole process or
// by the calling thread alone: what tests hold file writes against.
qint64 bytesWrittenByProcess();
qint64 bytesWrittenByThisThread();

} // namespace velmo::test
