/*
 * Gives each search scope its text and symbol, and reads a scope back by looking through
 * kMacSearchScopes, where a new scope must be added too.
 */
#include "velmo/mainwindow/mac_search_scope.h"

#include "platform/text_folding.h"
#include "velmo/design/symbol_table.h"
#include "velmo/navigation/raw_values.h"

namespace velmo {

QString rawValue(MacSearchScope scope)
{
    switch (scope) {
    case MacSearchScope::localLibrary:
        return QStringLiteral("This Computer");
    case MacSearchScope::appleMusic:
        return QStringLiteral("Apple Music");
    }
    return {};
}

std::optional<MacSearchScope> macSearchScopeFromRawValue(const QString &text)
{
    return caseFromRawValue(text, kMacSearchScopes);
}

QString symbolName(MacSearchScope scope)
{
    // These calls take text and so pick another overload, not this function again.
    return scope == MacSearchScope::localLibrary ? symbolName("macbook") : symbolName("music.note");
}

} // namespace velmo
