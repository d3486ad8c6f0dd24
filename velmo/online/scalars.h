#pragma once

#include <QString>
#include <QStringView>

namespace velmo {

// Calls `visit(scalar, units)` for each Unicode scalar of the text in order,
// with the UTF-16 units that spell it; a lone surrogate comes as itself.
template<typename Visit> void forEachScalar(const QString &text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text.at(i + 1)), QStringView(text).mid(i, 2));
            ++i;
        } else {
            visit(char32_t(unit.unicode()), QStringView(text).mid(i, 1));
        }
    }
}

// The text without the units at both ends for which `trim(unit)` holds.
template<typename Trim> QString trimmedWhere(const QString &text, Trim trim)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trim(text[start]))
        ++start;
    while (end > start && trim(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace velmo
