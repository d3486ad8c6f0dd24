#pragma once

#include "platform/cancellation.h"
#include "velmo/ai/ai_service.h"
#include "velmo/aihub/mac_ai_gate_model.h"
#include "velmo/aihub/mac_artist_news_artwork.h"
#include "velmo/aihub/mac_artist_news_story.h"
#include "velmo/design/view_rows_model.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmo {

class ArtistNewsService;
class OnlineFeatures;
class UrlOpener;

// The Artist News screen: the news service's briefing as cards, its state
// as one status line, a search for any other artist, and one story in full
// instead of the list while `selectedStory` holds it. Every shown value is
// derived from the service on each change; the screen keeps only its query,
// its search's answer and the selected story.
//
// While the list shows and Online Features are on, it asks the service for
// a refresh that ends when the list goes (a story opens, the screen closes).
// Refresh and Search run to their end whatever the screen does; a search's
// answer reaches the screen only while it lives.
class MacGroundedNewsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The hub makes the news screen's model.")
    Q_PROPERTY(QString headerTitle READ headerTitle CONSTANT)
    Q_PROPERTY(QString headerSubtitle READ headerSubtitle CONSTANT)
    Q_PROPERTY(velmo::MacAIGateModel *gate READ gate CONSTANT)
    Q_PROPERTY(velmo::MacArtistNewsArtworkSource *artwork READ artwork CONSTANT)
    // artist, artistCaps, headline, summary, style, accessibleName,
    // bylineSource, bylineAge, news.
    Q_PROPERTY(velmo::ViewRowsModel *stories READ stories CONSTANT)
    Q_PROPERTY(QString refreshTitle READ refreshTitle NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    // "fetching", "empty", "warning", "refreshing", or "" for nothing.
    Q_PROPERTY(QString statusKind READ statusKind NOTIFY changed)
    // The line of "fetching", "warning" and "refreshing"; the description of
    // "empty".
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool connectionHintShown READ connectionHintShown NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString connectionHint READ connectionHint CONSTANT)
    Q_PROPERTY(QString cardHint READ cardHint CONSTANT)
    Q_PROPERTY(QString artistQuery READ artistQuery WRITE setArtistQuery NOTIFY changed)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY changed)
    // The search's story, as `stories` (one row or none).
    Q_PROPERTY(velmo::ViewRowsModel *searchResult READ searchResult CONSTANT)
    Q_PROPERTY(QString searchStatus READ searchStatus NOTIFY changed)
    Q_PROPERTY(bool storyShown READ storyShown NOTIFY storyChanged)
    // The selected story's row (as `stories`, style "standard").
    Q_PROPERTY(QVariantMap story READ story NOTIFY storyChanged)
    // label, host.
    Q_PROPERTY(velmo::ViewRowsModel *storySources READ storySources CONSTANT)
    // query.
    Q_PROPERTY(velmo::ViewRowsModel *relatedSearches READ relatedSearches CONSTANT)

public:
    struct Services {
        ArtistNewsService &news;
        OnlineFeatures &online;
        MacAIGateModel &gate;
        UrlOpener &urls;
        MacArtistNewsArtworkSource::Services artwork;
        // The bylines' "now".
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    };

    // What the status area shows under the stories.
    struct Status {
        // "fetching", "empty", "warning", "refreshing", or "" for nothing.
        QString kind;
        QString text;
        // The connection hint under an empty briefing's failure.
        bool hint = false;
        friend bool operator==(const Status &, const Status &) = default;
    };

    explicit MacGroundedNewsViewModel(Services services, QObject *parent = nullptr);
    ~MacGroundedNewsViewModel() override;

    static inline const QString kFetchingText = QStringLiteral("Fetching current sources\u2026");
    static inline const QString kRefreshingText = QStringLiteral("Refreshing sourced stories\u2026");
    static inline const QString kEmptyDescription
        = QStringLiteral("Refresh to prepare a briefing from the artists in your library.");

    static inline const QString kConnectionHint
        = QStringLiteral("Check your internet connection, then refresh to try again. Headlines remain available when "
                         "the AI service cannot summarise them.");

    static Status status(bool feedEmpty, bool loading, const std::optional<QString> &error);

    QString headerTitle() const { return QStringLiteral("Artist News"); }
    QString emptyTitle() const { return QStringLiteral("No sourced stories yet"); }
    QString connectionHint() const { return kConnectionHint; }
    QString cardHint() const;
    QString headerSubtitle() const { return QStringLiteral("Recent, sourced stories about artists you play"); }
    MacAIGateModel *gate() const { return &m_services.gate; }
    MacArtistNewsArtworkSource *artwork() const { return m_artwork; }
    ViewRowsModel *stories() const { return m_stories; }
    QString refreshTitle() const;
    bool refreshEnabled() const;
    QString statusKind() const { return currentStatus().kind; }
    QString statusText() const { return currentStatus().text; }
    bool connectionHintShown() const { return currentStatus().hint; }
    QString artistQuery() const { return m_artistQuery; }
    void setArtistQuery(const QString &query);
    // The query without leading and trailing white space and line breaks.
    QString trimmedQuery() const { return m_artistQuery.trimmed(); }
    bool searchEnabled() const;
    ViewRowsModel *searchResult() const { return m_searchResult; }
    QString searchStatus() const { return m_searchStatus.value_or(QString()); }
    const std::optional<AIService::ArtistNews> &searchedItem() const { return m_searchedItem; }
    bool storyShown() const { return m_selectedStory.has_value(); }
    const std::optional<AIService::ArtistNews> &selectedStory() const { return m_selectedStory; }
    QVariantMap story() const;
    ViewRowsModel *storySources() const { return m_storySources; }
    ViewRowsModel *relatedSearches() const { return m_relatedSearches; }

    // The screen came or went; the list's refresh follows.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    // A forced refresh, not tied to the screen.
    Q_INVOKABLE void refresh();
    // The Search button and Return in the field; nothing for a blank query
    // or while the service loads.
    Q_INVOKABLE void search();
    Q_INVOKABLE void openStory(int row);
    Q_INVOKABLE void openSearchResult();
    // The story's back action: the list again.
    Q_INVOKABLE void closeStory();
    // The selected story's source or related search at `row`, in the
    // browser.
    Q_INVOKABLE void openSource(int row);
    Q_INVOKABLE void openRelatedSearch(int row);

Q_SIGNALS:
    void changed();
    void storyChanged();

private:
    Status currentStatus() const;
    QVariantMap rowOf(const AIService::ArtistNews &item, qsizetype position) const;
    void rebuildStories();
    void setSearched(std::optional<AIService::ArtistNews> item, std::optional<QString> status);
    void select(std::optional<AIService::ArtistNews> item);
    void startListRefresh();
    void stopListRefresh();
    static QCoro::Task<> runSearch(QPointer<MacGroundedNewsViewModel> self, ArtistNewsService *news, QString query);

    Services m_services;
    MacArtistNewsArtworkSource *m_artwork;
    ViewRowsModel *m_stories;
    ViewRowsModel *m_searchResult;
    ViewRowsModel *m_storySources;
    ViewRowsModel *m_relatedSearches;
    QString m_artistQuery;
    std::optional<AIService::ArtistNews> m_searchedItem;
    std::optional<QString> m_searchStatus;
    std::optional<AIService::ArtistNews> m_selectedStory;
    QList<MacArtistNewsStory::SourceRow> m_sourceRows;
    QList<MacArtistNewsStory::RelatedSearch> m_related;
    bool m_appeared = false;
    // The list's own refresh while it shows.
    std::optional<CancellationSource> m_listRefresh;
};

} // namespace velmo
