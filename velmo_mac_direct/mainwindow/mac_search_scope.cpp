/*
 * Gives each search scope its text and symbol, and finds a scope from its text by trying the
 * listed ones.
 */
#include "velmo_mac_direct/mainwindow/mac_search_scope.h"

#include "platform/text_folding.h"
#include "velmo_mac_direct/shell/symbol_table.h"

namespace velmo {

QString rawValue(MacSearchScope scope)
{
    switch (scope) {
    case MacSearchScope::localLibrary:
        return QStringLiteral("This Computer");
    case MacSearchScope::appleMusic:
        return QStringLiteral("Apple Music");
    }
    // Reached only with a value outside the enumeration.
    return {};
}

std::optional<MacSearchScope> macSearchScopeFromRawValue(const QString &text)
{
    const QString normalized = Text::nfc(text);
    for (MacSearchScope scope : kMacSearchScopes) {
        if (rawValue(scope) == normalized)
            return scope;
    }
    return std::nullopt;
}

QString symbolName(MacSearchScope scope)
{
    // These calls take a text and so go to another overload, not back into this function.
    return scope == MacSearchScope::localLibrary ? symbolName("macbook") : symbolName("music.note");
}

} // namespace velmo
