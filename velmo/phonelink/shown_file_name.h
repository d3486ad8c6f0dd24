#pragma once

#include <QString>

namespace velmo {

// A file name from the network as the views show it: without control
// characters and without the invisible marks that reorder text (a name
// with U+202E would read backwards from there, "evil\u202Eflac.exe" as
// "evilexe.calf"). Only the shown text changes; the stored name stays as it
// came.
QString shownFileName(const QString &name);

} // namespace velmo
