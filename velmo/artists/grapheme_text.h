#pragma once

#include <QString>

// Texts measured as a reader counts characters: in grapheme clusters, so
// that an accent or a flag is never cut off its letter.
namespace velmo::GraphemeText {

qsizetype count(const QString &text);
// The first `limit` grapheme clusters of `text` (all of it when shorter).
QString prefix(const QString &text, qsizetype limit);

} // namespace velmo::GraphemeText
