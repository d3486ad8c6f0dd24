/*
 * Turns the Hub's three enums into text and back through one array per enum, with the enum's value
 * as the index. Both directions read the same array, so a text written by rawValue finds its own
 * case again.
 */
#include "velmo/hub/mac_hub_kinds.h"

#include <array>

namespace velmo {

namespace {

// Each array follows its enum's declaration order in the header: a new or moved case needs its
// text at the same position, or the cases after it get the wrong text.
constexpr std::array kDestinations {u"Apple Music", u"Mixes", u"Radio", u"Videos", u"News", u"velmo lytics"};
constexpr std::array kSections {u"tracks", u"listeningPulse", u"metrics", u"activity", u"artists", u"libraryReach"};
constexpr std::array kInsights {u"totalListens", u"songsHeard", u"artistsHeard", u"libraryReach"};

// Walks the array and casts the matching index: "Videos" at index 3 gives videos, while "videos"
// or an empty text gives nothing.
template<typename Kind, size_t N>
std::optional<Kind> find(const std::array<const char16_t *, N> &values, const QString &raw)
{
    for (size_t index = 0; index < N; ++index) {
        if (raw == QStringView(values[index]))
            return Kind(index);
    }
    return std::nullopt;
}

template<size_t N> QStringList listOf(const std::array<const char16_t *, N> &values)
{
    QStringList list;
    for (const char16_t *value : values)
        list << QString::fromUtf16(value);
    return list;
}

} // namespace

// The index is not checked, so the argument has to be a declared case.
QString rawValue(MacHubDestination destination)
{
    return QString::fromUtf16(kDestinations[size_t(destination)]);
}

QString rawValue(MacAnalyticsDashboardSection section)
{
    return QString::fromUtf16(kSections[size_t(section)]);
}

QString rawValue(MacAnalyticsInsight insight)
{
    return QString::fromUtf16(kInsights[size_t(insight)]);
}

template<> std::optional<MacHubDestination> fromRawValue(const QString &raw)
{
    return find<MacHubDestination>(kDestinations, raw);
}

template<> std::optional<MacAnalyticsDashboardSection> fromRawValue(const QString &raw)
{
    return find<MacAnalyticsDashboardSection>(kSections, raw);
}

template<> std::optional<MacAnalyticsInsight> fromRawValue(const QString &raw)
{
    return find<MacAnalyticsInsight>(kInsights, raw);
}

template<> QStringList allRawValues<MacHubDestination>()
{
    return listOf(kDestinations);
}

template<> QStringList allRawValues<MacAnalyticsDashboardSection>()
{
    return listOf(kSections);
}

template<> QStringList allRawValues<MacAnalyticsInsight>()
{
    return listOf(kInsights);
}

} // namespace velmo
