#pragma once

#include <QString>

namespace velmo {

// A fresh upper-case UUID without braces, for names that must not collide.
QString newUuidText();

// Renames `from` to `to` unless something (even a dangling link) is at `to`
// by then; false when something is, or the rename fails.
bool renameWithoutReplacing(const QString &from, const QString &to);

} // namespace velmo
