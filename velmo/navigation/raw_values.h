#pragma once

#include "platform/text_folding.h"

#include <QString>

#include <array>
#include <optional>

namespace velmo {

// The case of `cases` whose raw value is `text`: exact, case-sensitive, with
// composed and decomposed spellings as one.
template<typename Case, size_t N>
std::optional<Case> caseFromRawValue(const QString &text, const std::array<Case, N> &cases)
{
    const QString normalized = Text::nfc(text);
    for (Case each : cases) {
        if (rawValue(each) == normalized)
            return each;
    }
    return std::nullopt;
}

} // namespace velmo
