#pragma once

#include "velmo/ai/ai_service.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmo {

// The texts and links of a news story that its page, its byline and the
// cards show, derived from the item alone.
namespace MacArtistNewsStory {

// One source the story page lists as a link.
struct SourceRow {
    QString label;
    QString host;
    QUrl url;
    friend bool operator==(const SourceRow &, const SourceRow &) = default;
};

// One query of the item's search suggestions, shown as plain text.
struct RelatedSearch {
    QString text;
    QUrl url;
    friend bool operator==(const RelatedSearch &, const RelatedSearch &) = default;
};

// The address's host without one leading "www."; "Source" when the text is
// no address or has no host.
QString hostLabel(const QString &urlText);
// The source's title, else the host label of its address.
QString sourceLabel(const AIService::ArtistNews::Source &source);
// The first source's label; none without sources.
std::optional<QString> primarySourceLabel(const AIService::ArtistNews &item);
// The sources that can be opened, in stored order: only web addresses
// (http or https with a host), whatever a cached item carries.
QList<SourceRow> sourceRows(const AIService::ArtistNews &item);
// The anchors of `html` whose address is https with a host and whose text,
// without its markup, is not blank; in document order. The HTML itself is
// never shown.
QList<RelatedSearch> relatedSearches(const QString &html);
// The byline's age of the item: "yesterday", "3 hours ago".
QString ageText(const AIService::ArtistNews &item, const QDateTime &now);

} // namespace MacArtistNewsStory

} // namespace velmo
