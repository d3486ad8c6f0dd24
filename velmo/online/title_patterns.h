#pragma once

#include "platform/icu_regex.h"

#include <QString>

#include <array>
#include <vector>

namespace velmo {

// A regex replacement: every match of `pattern` becomes `replacement`.
struct TitleRewrite {
    const IcuRegex &pattern;
    QString replacement;
};

// The patterns of the title and artist keys, each compiled once and shared.
// Each is written character for character as ICU is to compile it ("–" is
// U+2013, "—" U+2014); they must not be translated to another engine, whose
// \d, \s and \b would stop at ASCII.
class TitlePatterns {
public:
    static const TitlePatterns &shared();

    // Trailing tags that strippedAlbumTitle removes, in order of application.
    const std::array<const IcuRegex *, 9> &strippedTags() const { return m_strippedTags; }
    // A trailing " - EP" or " - Single".
    const IcuRegex &releaseTypeSuffix() const { return m_releaseTypeSuffix; }
    // "vol" and "volume i" … "volume v" as "volume 1" … "volume 5".
    const std::array<TitleRewrite, 6> &volumeRewrites() const { return m_volumeRewrites; }
    // "pt" and "part i" … "part iv" as "part 1" … "part 4".
    const std::array<TitleRewrite, 5> &partRewrites() const { return m_partRewrites; }
    // Disc numbers and region tags that cleanedAlbumTitle removes, in order.
    const std::array<const IcuRegex *, 3> &cleanedTags() const { return m_cleanedTags; }
    // "The Very Best of X", and its lead words.
    const IcuRegex &bestOfTitle() const { return m_bestOfTitle; }
    const IcuRegex &bestOfLead() const { return m_bestOfLead; }
    // The separators between the artists of a credit.
    const IcuRegex &creditSeparators() const { return m_creditSeparators; }
    // A featured-artist credit with everything after it.
    const IcuRegex &featuredPart() const { return m_featuredPart; }
    // The last bracket group at the end of a title.
    const IcuRegex &trailingBracketGroup() const { return m_trailingBracketGroup; }

    std::vector<const IcuRegex *> all() const;

private:
    TitlePatterns();

    IcuRegex m_editionGroup;
    IcuRegex m_discGroup;
    IcuRegex m_featuringGroup;
    IcuRegex m_releaseTypeGroup;
    IcuRegex m_soundtrackGroup;
    IcuRegex m_remasterYearGroup;
    IcuRegex m_soundtrackSuffix;
    IcuRegex m_bonusCount;
    IcuRegex m_editionSuffix;
    std::array<const IcuRegex *, 9> m_strippedTags;

    IcuRegex m_releaseTypeSuffix;
    IcuRegex m_vol;
    IcuRegex m_volumeI;
    IcuRegex m_volumeII;
    IcuRegex m_volumeIII;
    IcuRegex m_volumeIV;
    IcuRegex m_volumeV;
    std::array<TitleRewrite, 6> m_volumeRewrites;

    IcuRegex m_pt;
    IcuRegex m_partI;
    IcuRegex m_partII;
    IcuRegex m_partIII;
    IcuRegex m_partIV;
    std::array<TitleRewrite, 5> m_partRewrites;

    IcuRegex m_discNumberGroup;
    IcuRegex m_discNumberSuffix;
    IcuRegex m_regionGroup;
    std::array<const IcuRegex *, 3> m_cleanedTags;

    IcuRegex m_bestOfTitle;
    IcuRegex m_bestOfLead;
    IcuRegex m_creditSeparators;
    IcuRegex m_featuredPart;
    IcuRegex m_trailingBracketGroup;
};

} // namespace velmo
