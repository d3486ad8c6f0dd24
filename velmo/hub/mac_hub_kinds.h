#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmo {

// The Hub's cards, in the default order; a raw value is what the stored
// order holds.
enum class MacHubDestination { appleMusic, mixes, radio, videos, news, analytics };

// The analytics page's sections, in the default order.
enum class MacAnalyticsDashboardSection { tracks, listeningPulse, metrics, activity, artists, libraryReach };

// The analytics page's detail sheets.
enum class MacAnalyticsInsight { totalListens, songsHeard, artistsHeard, libraryReach };

QString rawValue(MacHubDestination destination);
QString rawValue(MacAnalyticsDashboardSection section);
QString rawValue(MacAnalyticsInsight insight);

// Exact matches only: no trimming, no folding.
template<typename Kind> std::optional<Kind> fromRawValue(const QString &raw);
template<> std::optional<MacHubDestination> fromRawValue(const QString &raw);
template<> std::optional<MacAnalyticsDashboardSection> fromRawValue(const QString &raw);
template<> std::optional<MacAnalyticsInsight> fromRawValue(const QString &raw);

// Every case's raw value, in declaration order.
template<typename Kind> QStringList allRawValues();
template<> QStringList allRawValues<MacHubDestination>();
template<> QStringList allRawValues<MacAnalyticsDashboardSection>();
template<> QStringList allRawValues<MacAnalyticsInsight>();

} // namespace velmo
