/*
 * Drives the news screen from the news service. The service's signals rebuild the story rows and
 * announce `changed`, on which the views read status and button states afresh. Opening or closing
 * a story passes through `select`, which fills the story's own models and also stops or restarts
 * the list's refresh. A search runs as a separate coroutine and reports back through
 * `setSearched`. Both the list's refresh and the search hang on the service's loading state, which
 * the screen reads but does not store.
 */
#include "velmo/aihub/mac_grounded_news_view_model.h"

#include "platform/desktop/url_opener.h"
#include "platform/online_features.h"
#include "velmo/aihub/mac_artist_news_card.h"
#include "velmo/artists/artist_news_service.h"

namespace velmo {

using ArtistNews = AIService::ArtistNews;

MacGroundedNewsViewModel::MacGroundedNewsViewModel(Services services, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_artwork(new MacArtistNewsArtworkSource(m_services.artwork, this)),
      m_stories(new ViewRowsModel({"artist", "artistCaps", "headline", "summary", "style", "accessibleName",
                                      "bylineSource", "bylineAge", "news"},
          this)),
      m_searchResult(new ViewRowsModel({"artist", "artistCaps", "headline", "summary", "style", "accessibleName",
                                           "bylineSource", "bylineAge", "news"},
          this)),
      m_storySources(new ViewRowsModel({"label", "host"}, this)),
      m_relatedSearches(new ViewRowsModel({"query"}, this))
{
    ArtistNewsService &news = m_services.news;
    connect(&news, &ArtistNewsService::feedChanged, this, [this] {
        // The rows are replaced before `changed` goes out, so a view reacting to it finds stories
        // and status in step.
        rebuildStories();
        Q_EMIT changed();
    });
    connect(&news, &ArtistNewsService::isLoadingChanged, this, &MacGroundedNewsViewModel::changed);
    connect(&news, &ArtistNewsService::errorChanged, this, &MacGroundedNewsViewModel::changed);
    // The feed may already hold stories, for which no signal would come any more.
    rebuildStories();
}

MacGroundedNewsViewModel::~MacGroundedNewsViewModel()
{
    stopListRefresh();
}

QVariantMap MacGroundedNewsViewModel::rowOf(const ArtistNews &item, qsizetype position) const
{
    // `position` affects the style alone; callers pass 1 to get the standard look for a single
    // story. The age is worked out now, so a row in a model keeps it until the rows are rebuilt.
    // `news` carries the whole item for the artwork lookup.
    return {{QStringLiteral("artist"), item.artist}, {QStringLiteral("artistCaps"), item.artist.toUpper()},
        {QStringLiteral("headline"), item.headline}, {QStringLiteral("summary"), item.summary},
        {QStringLiteral("style"), MacArtistNewsCard::styleName(MacArtistNewsCard::styleAt(position))},
        {QStringLiteral("accessibleName"), MacArtistNewsCard::accessibleLabel(item)},
        {QStringLiteral("bylineSource"), MacArtistNewsStory::primarySourceLabel(item).value_or(QString())},
        {QStringLiteral("bylineAge"), MacArtistNewsStory::ageText(item, m_services.now())},
        {QStringLiteral("news"), QVariant::fromValue(item)}};
}

void MacGroundedNewsViewModel::rebuildStories()
{
    QList<QVariantMap> rows;
    const QList<ArtistNews> &feed = m_services.news.feed();
    for (qsizetype i = 0; i < feed.size(); ++i)
        rows.append(rowOf(feed[i], i));
    m_stories->setRows(std::move(rows));
}

QString MacGroundedNewsViewModel::cardHint() const
{
    return MacArtistNewsCard::kAccessibleHint;
}

QString MacGroundedNewsViewModel::refreshTitle() const
{
    return m_services.news.isLoading() ? QStringLiteral("Refreshing") : QStringLiteral("Refresh");
}

bool MacGroundedNewsViewModel::refreshEnabled() const
{
    return !m_services.news.isLoading();
}

MacGroundedNewsViewModel::Status MacGroundedNewsViewModel::status(
    bool feedEmpty, bool loading, const std::optional<QString> &error)
{
    // The order of the tests sets the priority. With an empty feed, loading hides an earlier
    // error; with stories present, an error hides the loading line.
    if (feedEmpty && loading)
        return {QStringLiteral("fetching"), kFetchingText};
    // An empty feed with an error shows the error's text and the connection hint; without one it
    // shows the standard description and no hint.
    if (feedEmpty)
        return {QStringLiteral("empty"), error.value_or(kEmptyDescription), error.has_value()};
    if (error)
        return {QStringLiteral("warning"), *error};
    if (loading)
        return {QStringLiteral("refreshing"), kRefreshingText};
    return {};
}

MacGroundedNewsViewModel::Status MacGroundedNewsViewModel::currentStatus() const
{
    const ArtistNewsService &news = m_services.news;
    return status(news.feed().isEmpty(), news.isLoading(), news.error());
}

void MacGroundedNewsViewModel::setArtistQuery(const QString &query)
{
    if (query == m_artistQuery)
        return;
    m_artistQuery = query;
    Q_EMIT changed();
}

bool MacGroundedNewsViewModel::searchEnabled() const
{
    return !trimmedQuery().isEmpty() && !m_services.news.isLoading();
}

QVariantMap MacGroundedNewsViewModel::story() const
{
    return m_selectedStory ? rowOf(*m_selectedStory, 1) : QVariantMap();
}

void MacGroundedNewsViewModel::appear()
{
    m_appeared = true;
    // With a story open the list is hidden, so its refresh waits until `select` brings the list
    // back.
    if (!m_selectedStory)
        startListRefresh();
}

void MacGroundedNewsViewModel::disappear()
{
    m_appeared = false;
    stopListRefresh();
}

void MacGroundedNewsViewModel::startListRefresh()
{
    // Cancelling the earlier refresh first leaves the screen with at most one list refresh to its
    // name, and `m_listRefresh` refers to the newest.
    stopListRefresh();
    // The service itself does not look at the switch.
    if (!m_services.online.enabled())
        return;
    m_listRefresh.emplace();
    QCoro::Task<> refreshing = m_services.news.refresh(false, m_listRefresh->token());
    Q_UNUSED(refreshing);
}

void MacGroundedNewsViewModel::stopListRefresh()
{
    // Calling this with no refresh under way does nothing, so `disappear`, `select` and the
    // destructor need not check. Resetting alone would not say that the work is to end, hence the
    // explicit cancel.
    if (m_listRefresh)
        m_listRefresh->cancel();
    m_listRefresh.reset();
}

void MacGroundedNewsViewModel::refresh()
{
    QCoro::Task<> refreshing = m_services.news.refresh(true);
    Q_UNUSED(refreshing);
}

void MacGroundedNewsViewModel::search()
{
    const QString query = trimmedQuery();
    // The same conditions as `searchEnabled`, tested again because Return in the field does not go
    // through the button.
    if (query.isEmpty() || m_services.news.isLoading())
        return;
    // The previous answer and its message go at once, so they do not stand beside the new query
    // while it runs.
    setSearched(std::nullopt, std::nullopt);
    QCoro::Task<> searching = runSearch(this, &m_services.news, query);
    Q_UNUSED(searching);
}

QCoro::Task<> MacGroundedNewsViewModel::runSearch(
    QPointer<MacGroundedNewsViewModel> self, ArtistNewsService *news, QString query)
{
    QCoro::Task<std::optional<ArtistNews>> asking = news->refreshArtist(query);
    std::optional<ArtistNews> item = co_await asking;
    // The screen may have been destroyed during the wait; nothing of it, nor the service on its
    // behalf, is touched until this has been checked.
    if (!self)
        co_return;
    std::optional<QString> status;
    // The service's own error takes precedence. Without one, the query `abc` gives `No current
    // sourced news found for abc.`
    if (!item)
        status = news->error().value_or(QStringLiteral("No current sourced news found for ") + query + u'.');
    self->setSearched(std::move(item), std::move(status));
}

void MacGroundedNewsViewModel::setSearched(std::optional<ArtistNews> item, std::optional<QString> status)
{
    m_searchedItem = std::move(item);
    m_searchStatus = std::move(status);
    QList<QVariantMap> rows;
    if (m_searchedItem) {
        QVariantMap row = rowOf(*m_searchedItem, 1);
        rows.append(row);
    }
    m_searchResult->setRows(std::move(rows));
    Q_EMIT changed();
}

void MacGroundedNewsViewModel::openStory(int row)
{
    const QList<ArtistNews> &feed = m_services.news.feed();
    if (row < 0 || row >= feed.size())
        return;
    // The item is copied into the selection, so a later feed change neither alters nor closes the
    // open story.
    select(feed[row]);
}

void MacGroundedNewsViewModel::openSearchResult()
{
    if (m_searchedItem)
        select(m_searchedItem);
}

void MacGroundedNewsViewModel::closeStory()
{
    select(std::nullopt);
}

void MacGroundedNewsViewModel::select(std::optional<ArtistNews> item)
{
    // Read before the assignment below, since the refresh at the end depends on whether the list
    // was showing until now.
    const bool listWasShown = !m_selectedStory;
    m_selectedStory = std::move(item);
    // The typed lists and the models are filled in the same order, which lets `openSource` and
    // `openRelatedSearch` use a view's row number as an index into them.
    m_sourceRows
        = m_selectedStory ? MacArtistNewsStory::sourceRows(*m_selectedStory) : QList<MacArtistNewsStory::SourceRow>();
    m_related = m_selectedStory
        ? MacArtistNewsStory::relatedSearches(m_selectedStory->searchWidgetHTML.value_or(QString()))
        : QList<MacArtistNewsStory::RelatedSearch>();
    QList<QVariantMap> sources;
    for (const MacArtistNewsStory::SourceRow &source : m_sourceRows)
        sources.append({{QStringLiteral("label"), source.label}, {QStringLiteral("host"), source.host}});
    m_storySources->setRows(std::move(sources));
    QList<QVariantMap> related;
    for (const MacArtistNewsStory::RelatedSearch &search : m_related)
        related.append({{QStringLiteral("query"), search.text}});
    m_relatedSearches->setRows(std::move(related));
    // Sent after both models are filled, so the story page does not meet the previous story's
    // links.
    Q_EMIT storyChanged();
    // The list leaves for a story, and each return shows it anew.
    if (m_selectedStory && listWasShown)
        stopListRefresh();
    else if (!m_selectedStory && !listWasShown && m_appeared)
        startListRefresh();
}

void MacGroundedNewsViewModel::openSource(int row)
{
    // A row outside the current list, such as one from a story that has since changed, is ignored.
    if (row >= 0 && row < m_sourceRows.size())
        m_services.urls.open(m_sourceRows[row].url);
}

void MacGroundedNewsViewModel::openRelatedSearch(int row)
{
    if (row >= 0 && row < m_related.size())
        m_services.urls.open(m_related[row].url);
}

} // namespace velmo
