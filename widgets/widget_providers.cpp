/*
 * Asks the provider of a kind for its entries and brings them to the one form the host uses.
 * requestWidgetTimeline picks the provider and display types, provide makes the typed timeline for
 * the request, and erased turns its entries into plain maps. widgetTimelineJson writes such a
 * result out as JSON.
 */
#include "widgets/widget_providers.h"

#include "widgets/now_playing_widget.h"
#include "widgets/recently_added_widget.h"
#include "widgets/shelf_widget.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmo {

namespace {

// Drops the entry type: Display::of lays out an entry for the family, and only its date, link and
// property map are kept. The policy passes through unchanged.
template<typename Display, typename Entry>
WidgetTimeline erased(const Timeline<Entry> &timeline, WidgetKind kind, WidgetFamily family)
{
    constexpr int kContentMargin = 16;
    // The margin travels inside the display map, so the QML needs no lookup by kind. Now Playing
    // gets 0, Recently Added and the Shelf get 16.
    const int margin = widgetConfiguration(kind).keepsContentMargins ? kContentMargin : 0;
    WidgetTimeline result {{}, timeline.policy};
    for (const Entry &entry : timeline.entries) {
        const Display display = Display::of(entry, family);
        QVariantMap map = display.toVariantMap();
        map.insert(QStringLiteral("contentMargin"), margin);
        result.entries.append({entry.date, display.link, map});
    }
    return result;
}

// Entry is taken from the return type of the provider's placeholder; the call inside decltype is
// never run. snapshot and timeline must yield the same entry type.
template<typename Provider, typename Entry = decltype(Provider::placeholder(Date()))>
Timeline<Entry> provide(WidgetRequest request, Date now)
{
    switch (request) {
    case WidgetRequest::placeholder:
        return {{Provider::placeholder(now)}, ReloadPolicy::never};
    case WidgetRequest::snapshot:
        return {{Provider::snapshot(now)}, ReloadPolicy::never};
    case WidgetRequest::timeline:
        break;
    }
    // Only a timeline request uses the provider's own entries and reload policy.
    return Provider::timeline(now);
}

} // namespace

WidgetTimeline requestWidgetTimeline(WidgetKind kind, WidgetFamily family, WidgetRequest request, Date now)
{
    // Display and provider must be paired correctly here, as Display::of has to accept that
    // provider's entries.
    switch (kind) {
    case WidgetKind::nowPlaying:
        return erased<NowPlayingDisplay>(provide<NowPlayingProvider>(request, now), kind, family);
    case WidgetKind::recentlyAdded:
        return erased<RecentDisplay>(provide<RecentProvider>(request, now), kind, family);
    case WidgetKind::shelf:
        return erased<ShelfDisplay>(provide<ShelfProvider>(request, now), kind, family);
    }
    return {};
}

QByteArray widgetTimelineJson(WidgetKind kind, WidgetFamily family, const WidgetTimeline &timeline)
{
    QJsonArray entries;
    for (const WidgetTimelineEntry &entry : timeline.entries) {
        entries.append(QJsonObject {
            {QStringLiteral("date"), entry.date.sinceReference()},
            {QStringLiteral("link"), entry.link},
            {QStringLiteral("display"), QJsonObject::fromVariantMap(entry.display)},
        });
    }
    const QJsonObject object {
        {QStringLiteral("kind"), widgetConfiguration(kind).id},
        {QStringLiteral("family"), widgetFamilyId(family)},
        {QStringLiteral("policy"), reloadPolicyId(timeline.policy)},
        {QStringLiteral("entries"), entries},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace velmo
