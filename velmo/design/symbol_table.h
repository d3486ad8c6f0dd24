#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace velmo {

// A system symbol name of the application's views and the glyph of the
// bundled Material Icons font that draws it: ".fill" names take the filled
// glyph, the others the outline one where the font has it.
struct SymbolGlyph {
    const char *symbol;
    const char *material; // the glyph's name in the font
    char16_t codePoint;
};

// Every symbol name the views use, sorted by name. A view that needs a new
// symbol adds its row here.
std::span<const SymbolGlyph> symbolGlyphs();
std::optional<char16_t> symbolCodePoint(QStringView symbol);

// A symbol name that C++ hands to the views, spelt symbolName("heart.fill")
// so that the symbol table's test finds every name the code uses.
inline QString symbolName(const char *name)
{
    return QString::fromLatin1(name);
}

// What an unknown name draws: visibly not the icon that was meant.
inline constexpr char16_t kPlaceholderCodePoint = 0xe8fd; // help_outline

// The bundled font's resource path, and its family once loaded (loaded on
// first use; empty when it could not be).
QString symbolFontPath();
QString symbolFontFamily();

} // namespace velmo
