/*
 * Builds the regexes that the title and artist keys rely on, along with the ordered tables that
 * group them. shared() creates the single object on first use, and its accessors hand out
 * references into it. The tables refer to the object's own members instead of holding copies, so
 * each pattern is compiled once and the tables are usable only while the object lives. The order
 * within a table is the order in which callers apply it.
 */
#include "velmo/online/title_patterns.h"

namespace velmo {

const TitlePatterns &TitlePatterns::shared()
{
    // A function-local static is initialised exactly once, even when several threads arrive
    // together; the others wait until the constructor has finished.
    static const TitlePatterns patterns;
    return patterns;
}

// The tag patterns end in "$", so they remove a tag only at the end of a title, and callers loop
// to peel off stacked ones. The edition suffix also needs a separator or space before it: "Album -
// 20th Anniversary Edition" becomes "Album", while a title that is just "Deluxe" stays. The volume
// and part patterns have no (?i) and expect folded, lower-case keys. Members are initialised in
// the order the class declares them, not the order written here. The pointer tables have fixed
// sizes, and an entry left out would be a null pointer that the callers dereference.
TitlePatterns::TitlePatterns()
    : m_editionGroup(QStringLiteral(
        R"re((?i)\s*[\(\[][^\)\]]*(?:remaster|deluxe|expanded|anniversary|edition|reissue|bonus)[^\)\]]*[\)\]]\s*$)re")),
      m_discGroup(
          QStringLiteral(R"re((?i)\s*[\(\[]\s*(?:disc|disk|cd)\s*(?:\d+|[ivx]+)(?:\s+of\s+\d+)?\s*[\)\]]\s*$)re")),
      m_featuringGroup(QStringLiteral(R"re((?i)\s*[\(\[]\s*(?:feat(?:uring)?\.?|ft\.?|with)\s+[^\)\]]+[\)\]]\s*$)re")),
      m_releaseTypeGroup(QStringLiteral(R"re((?i)\s*[\(\[]\s*(?:ep|single)\s*[\)\]]\s*$)re")),
      m_soundtrackGroup(QStringLiteral(
          R"re((?i)\s*[\(\[]\s*(?:(?:original\s+)?(?:motion\s+picture\s+)?(?:soundtrack|score)|music\s+from\s+the\s+motion\s+picture)\s*[\)\]]\s*$)re")),
      m_remasterYearGroup(QStringLiteral(R"re((?i)\s*\[[^\]]*(?:\brm\b|\b\d{4}(?:\s*/\s*\d{4})?\b)[^\]]*\]\s*$)re")),
      m_soundtrackSuffix(QStringLiteral(
          R"re((?i)\s*[-–—:]\s*(?:(?:original\s+)?(?:motion\s+picture\s+)?(?:soundtrack|score)|music\s+from\s+the\s+motion\s+picture)\s*$)re")),
      m_bonusCount(QStringLiteral(R"re((?i)\s*\+\s*\d+\s*$)re")),
      m_editionSuffix(QStringLiteral(
          R"re((?i)(?:\s*[-–—:]\s*|\s+)(?:\d{1,3}(?:st|nd|rd|th)\s+)?(?:anniversary(?:\s+(?:edition|remaster(?:ed)?))?|(?:super\s+)?deluxe(?:\s+edition)?|expanded(?:\s+edition)?|special(?:\s+edition)?|collector'?s\s+edition|reissue|bonus(?:\s+tracks?)?(?:\s+edition)?|remaster(?:ed)?(?:\s+\d{4})?|\d{4}\s+remaster(?:ed)?)\s*$)re")),
      m_strippedTags {&m_editionGroup, &m_discGroup, &m_featuringGroup, &m_releaseTypeGroup, &m_soundtrackGroup,
          &m_remasterYearGroup, &m_soundtrackSuffix, &m_bonusCount, &m_editionSuffix},
      m_releaseTypeSuffix(QStringLiteral(R"re((?i)\s+-\s+(?:ep|single)\s*$)re")),
      m_vol(QStringLiteral(R"re(\bvol\b)re")),
      m_volumeI(QStringLiteral(R"re(\bvolume i\b)re")),
      m_volumeII(QStringLiteral(R"re(\bvolume ii\b)re")),
      m_volumeIII(QStringLiteral(R"re(\bvolume iii\b)re")),
      m_volumeIV(QStringLiteral(R"re(\bvolume iv\b)re")),
      m_volumeV(QStringLiteral(R"re(\bvolume v\b)re")),
      m_volumeRewrites {{
          {m_vol, QStringLiteral("volume")},
          {m_volumeI, QStringLiteral("volume 1")},
          {m_volumeII, QStringLiteral("volume 2")},
          {m_volumeIII, QStringLiteral("volume 3")},
          {m_volumeIV, QStringLiteral("volume 4")},
          {m_volumeV, QStringLiteral("volume 5")},
      }},
      m_pt(QStringLiteral(R"re(\bpt\b)re")),
      m_partI(QStringLiteral(R"re(\bpart i\b)re")),
      m_partII(QStringLiteral(R"re(\bpart ii\b)re")),
      m_partIII(QStringLiteral(R"re(\bpart iii\b)re")),
      m_partIV(QStringLiteral(R"re(\bpart iv\b)re")),
      m_partRewrites {{
          {m_pt, QStringLiteral("part")},
          {m_partI, QStringLiteral("part 1")},
          {m_partII, QStringLiteral("part 2")},
          {m_partIII, QStringLiteral("part 3")},
          {m_partIV, QStringLiteral("part 4")},
      }},
      m_discNumberGroup(QStringLiteral(
          R"re((?i)\s*[\(\[]\s*(?:disc|disk|cd)\s*(?:\d+|[ivx]+)(?:\s+of\s+\d+)?(?:\s*[:\-–—]\s*[^\)\]]*)?\s*[\)\]]\s*$)re")),
      m_discNumberSuffix(
          QStringLiteral(R"re((?i)(?:\s*[-–—:,]\s*|\s+)(?:disc|disk|cd)\s*(?:\d+|[ivx]+)(?:\s+of\s+\d+)?\s*$)re")),
      m_regionGroup(QStringLiteral(
          R"re((?i)\s*[\(\[]\s*(?:(?:us|usa|uk|eu|europe|european|japan|japanese|jp|australia|australian|aus|canada|canadian|germany|german|france|french|international|intl|worldwide|import|domestic)\.?\s*)+(?:edition|version|release|pressing|import)?\s*[\)\]]\s*$)re")),
      m_cleanedTags {&m_discNumberGroup, &m_discNumberSuffix, &m_regionGroup},
      m_bestOfTitle(QStringLiteral(
          R"re((?i)\b(?:the\s+)?(?:very\s+)?(?:best\s+of|greatest\s+hits\s+of)\s+(.+?)(?=\s*[:–—\-\(\[]|$))re")),
      m_bestOfLead(QStringLiteral(R"re((?i)(?:best\s+of|greatest\s+hits\s+of)\s+)re")),
      m_creditSeparators(QStringLiteral(
          R"re((?i)\s*[\(\[]?\s*(?:\bfeat(?:uring)?\.?|\bft\.?|\bwith)\s+|\s+(?:&|and|/)\s+|\s*[,;]\s*)re")),
      m_featuredPart(QStringLiteral(
          R"re((?i)\s*[\(\[]\s*(?:feat(?:uring)?\.?|ft\.?|with)\s+.*$|\s+(?:feat(?:uring)?\.?|ft\.?|with)\s+.*$)re")),
      m_trailingBracketGroup(QStringLiteral(R"re(\s*[\(\[]([^\(\)\[\]]*)[\)\]]\s*$)re"))
{ }

// Gathers the address of every pattern in the object. The pointers are not owned by the caller and
// stay valid as long as the object does.
std::vector<const IcuRegex *> TitlePatterns::all() const
{
    std::vector<const IcuRegex *> patterns(m_strippedTags.begin(), m_strippedTags.end());
    patterns.push_back(&m_releaseTypeSuffix);
    // `pattern` is a reference, so its address is that of the member itself and not of something
    // inside the table. Looping over the rewrites also brings in the "vol" pattern that precedes
    // the numerals.
    for (const TitleRewrite &rewrite : m_volumeRewrites)
        patterns.push_back(&rewrite.pattern);
    for (const TitleRewrite &rewrite : m_partRewrites)
        patterns.push_back(&rewrite.pattern);
    patterns.insert(patterns.end(), m_cleanedTags.begin(), m_cleanedTags.end());
    // These belong to no table and are listed by hand, as is the release-type suffix above; a new
    // pattern outside the tables has to be added here to be included.
    for (const IcuRegex *pattern :
        {&m_bestOfTitle, &m_bestOfLead, &m_creditSeparators, &m_featuredPart, &m_trailingBracketGroup})
        patterns.push_back(pattern);
    return patterns;
}

} // namespace velmo
