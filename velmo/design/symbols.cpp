/*
 * Gives QML the icon font's family and, for a symbol name, a one-character string to draw with it;
 * a name the table lacks gets the placeholder.
 */
#include "velmo/design/symbols.h"

#include "velmo/design/symbol_table.h"

#include <QQmlInfo>

namespace velmo {

Symbols::Symbols(QObject *parent) : QObject(parent)
{ }

QString Symbols::fontFamily() const
{
    return symbolFontFamily();
}

QString Symbols::glyph(const QString &name, QObject *requester) const
{
    if (const std::optional<char16_t> codePoint = symbolCodePoint(name))
        return QString(QChar(*codePoint));
    // With no requester the warning names this object instead.
    qmlWarning(requester ? requester : this)
        << "Unknown symbol name \"" << name << "\": add it to the symbol table (symbol_table.cpp)";
    return QString(QChar(kPlaceholderCodePoint));
}

} // namespace velmo
