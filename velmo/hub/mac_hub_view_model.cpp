/*
 * Drives the Hub: builds the rows of its cards and holds the one open page with its model. Signals
 * from the order, the library, the radio and the news all end in refreshCards(), which rebuilds
 * every row from the current state. Opening and closing share one sequence: the old model is
 * scheduled for deletion, the new state is stored, the window's Apple Music callback runs, and
 * only then does destinationChanged go out. The two request setters compare a number with the last
 * one seen and lead into that same path.
 */
#include "velmo/hub/mac_hub_view_model.h"

#include "velmo/aihub/mac_ai_mixes_view_model.h"
#include "velmo/aihub/mac_ai_radio_view_model.h"
#include "velmo/aihub/mac_grounded_news_view_model.h"
#include "velmo/aihub/mac_videos_view_model.h"
#include "velmo/artists/artist_news_service.h"
#include "velmo/hub/mac_analytics_view_model.h"
#include "velmo/hub/mac_hub_palette.h"
#include "velmo/library/mac_library.h"
#include "velmo/radio/mac_radio_coordinator.h"

namespace velmo {

namespace {

// The keys under which card() fills a row. A key added or renamed here has to change there too,
// and shownCards() reads "destination" back.
const QByteArrayList kCardRoles {
    "destination", "kind", "title", "subtitle", "action", "tint", "picture", "accessibleName", "accessibleHint"};

} // namespace

// m_services is declared before m_order, so it is already filled when m_order takes the defaults
// from it; the parameter itself has been moved from by then.
MacHubViewModel::MacHubViewModel(Services services, int rootRequest, int handledAppleMusicRequest, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_order(m_services.defaults, kOrderKey, allRawValues<MacHubDestination>()),
      m_cards(kCardRoles),
      m_rootRequest(rootRequest),
      m_handledAppleMusicRequest(handledAppleMusicRequest)
{
    connect(&m_order, &ReorderableOrder::orderChanged, this, &MacHubViewModel::refreshCards);
    if (m_services.library)
        connect(m_services.library, &MacLibrary::tracksChanged, this, &MacHubViewModel::refreshCards);
    if (m_services.radio)
        connect(m_services.radio, &MacRadioCoordinator::recentSessionChanged, this, &MacHubViewModel::refreshCards);
    if (m_services.news)
        connect(m_services.news, &ArtistNewsService::feedChanged, this, &MacHubViewModel::refreshCards);
    // The signals only tell of later changes, so the first rows are built here.
    refreshCards();
}

MacHubViewModel::~MacHubViewModel() = default;

QString MacHubViewModel::title() const
{
    return QStringLiteral("Hub");
}

QString MacHubViewModel::subtitle() const
{
    return QStringLiteral("Your library, expanded \u2014 while your music stays yours.");
}

QString MacHubViewModel::destinationRawValue() const
{
    return m_destination ? rawValue(*m_destination) : QString();
}

// A text that matches no raw value is ignored: the page shown stays and no signal goes out.
void MacHubViewModel::openDestination(const QString &raw)
{
    if (const auto destination = fromRawValue<MacHubDestination>(raw))
        openDestination(*destination);
}

// The page already shown keeps its model: asking for it again neither rebuilds it nor signals.
void MacHubViewModel::openDestination(MacHubDestination destination)
{
    if (m_destination == destination)
        return;
    // The page going may still read its model while it goes.
    if (m_page)
        m_page->deleteLater();
    m_destination = destination;
    m_page = makePage(destination);
    // Runs for every destination, so that going straight from Apple Music to another page also
    // leaves Apple Music.
    if (m_services.showAppleMusic)
        m_services.showAppleMusic(destination == MacHubDestination::appleMusic);
    Q_EMIT destinationChanged();
}

void MacHubViewModel::closeDestination()
{
    if (!m_destination)
        return;
    if (m_page)
        m_page->deleteLater();
    // The deletion waits for the event loop, and a QPointer clears itself only once the object is
    // destroyed. Without this line page() would still return the old model to whoever hears the
    // signal.
    m_page = nullptr;
    m_destination.reset();
    if (m_services.showAppleMusic)
        m_services.showAppleMusic(false);
    Q_EMIT destinationChanged();
}

// Any different number counts, a lower one too: with 4 stored, 4 does nothing, while 5 or 3 closes
// the page. The value is stored even when the grid is already shown.
void MacHubViewModel::setRootRequest(int value)
{
    if (value == m_rootRequest)
        return;
    m_rootRequest = value;
    closeDestination();
}

void MacHubViewModel::setAppleMusicRootRequest(int value)
{
    if (value < 1 || value == m_handledAppleMusicRequest)
        return;
    // Recorded and announced before the page opens, so the request counts as handled even when
    // Apple Music is already shown and openDestination() returns early. With 3 handled, another 3
    // is ignored and 4 opens the page.
    m_handledAppleMusicRequest = value;
    Q_EMIT appleMusicRequestHandled(value);
    openDestination(MacHubDestination::appleMusic);
}

QStringList MacHubViewModel::shownCards() const
{
    QStringList shown;
    for (const QVariantMap &row : m_cards.rows())
        shown << row.value(QStringLiteral("destination")).toString();
    return shown;
}

void MacHubViewModel::refreshCards()
{
    // Every track belongs to an album group: no need to make the groups here.
    const bool hasAlbums = m_services.library && !m_services.library->tracks().isEmpty();
    QList<QVariantMap> rows;
    if (!hasAlbums) {
        rows << card(MacHubDestination::appleMusic);
    } else {
        // Each entry is dereferenced without a check, so the order has to hold known raw values
        // only; it is constructed with the list from allRawValues().
        for (const QString &raw : m_order.order())
            rows << card(*fromRawValue<MacHubDestination>(raw));
    }
    m_cards.setRows(std::move(rows));
}

QVariantMap MacHubViewModel::card(MacHubDestination destination) const
{
    QString kind = QStringLiteral("artwork");
    QString title;
    QString subtitle;
    QString action;
    QColor tint;
    QString picture;
    QString accessibleName;
    QString accessibleHint = kDragHint;
    switch (destination) {
    case MacHubDestination::appleMusic:
        kind = QStringLiteral("appleMusic");
        title = QStringLiteral("Apple Music");
        subtitle = QStringLiteral("Your subscription in one listening place.\nNo distractions.");
        action = QStringLiteral("Explore your music");
        tint = MacHubPalette::red();
        accessibleName = QStringLiteral("Apple Music, your subscription in one listening place, no distractions");
        accessibleHint = QStringLiteral("Opens Apple Music");
        break;
    case MacHubDestination::mixes:
        title = QStringLiteral("AI Mixes");
        subtitle = QStringLiteral("Build exactly what you want to hear");
        action = QStringLiteral("Create a mix");
        tint = MacHubPalette::red();
        picture = QStringLiteral("hub-mixes");
        break;
    case MacHubDestination::radio: {
        title = QStringLiteral("AI Radio");
        // A resumable session titled "Late Jazz" reads "Resume Late Jazz"; one that is resumable
        // but has no stored session reads "Resume your station".
        if (m_services.radio && m_services.radio->canResumeRecentSession()) {
            const auto &recent = m_services.radio->recentSession();
            subtitle = QStringLiteral("Resume ") + (recent ? recent->title : QStringLiteral("your station"));
            action = QStringLiteral("Continue listening");
        } else {
            subtitle = QStringLiteral("A station that follows your library");
            action = QStringLiteral("Explore stations");
        }
        tint = MacHubPalette::blue();
        picture = QStringLiteral("hub-radio");
        break;
    }
    case MacHubDestination::videos:
        title = QStringLiteral("Videos");
        subtitle = QStringLiteral("Official videos, live clips, and interviews");
        action = QStringLiteral("Explore videos");
        tint = MacHubPalette::green();
        picture = QStringLiteral("hub-videos");
        break;
    case MacHubDestination::news:
        title = QStringLiteral("News");
        // The first story's headline stands in for the fixed text. The service is optional, so it
        // is tested before its feed.
        subtitle = m_services.news && !m_services.news->feed().isEmpty()
            ? m_services.news->feed().first().headline
            : QStringLiteral("Stories from the artists you play");
        action = QStringLiteral("Open today's briefing");
        tint = MacHubPalette::amber();
        picture = QStringLiteral("hub-news");
        break;
    case MacHubDestination::analytics:
        title = QStringLiteral("velmo lytics");
        subtitle = QStringLiteral("Your listening, visualised");
        action = QStringLiteral("Open velmo lytics");
        tint = MacHubPalette::slate();
        picture = QStringLiteral("hub-lytics");
        break;
    }
    // Filled after the switch so that it carries the final subtitle, a resumed station or a
    // headline included. With nothing to resume, the radio card is read as "AI Radio, A station
    // that follows your library, Explore stations". Apple Music has set its own name, which stays.
    if (accessibleName.isEmpty())
        accessibleName = title + QStringLiteral(", ") + subtitle + QStringLiteral(", ") + action;
    return {{QStringLiteral("destination"), rawValue(destination)}, {QStringLiteral("kind"), kind},
        {QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}, {QStringLiteral("action"), action},
        {QStringLiteral("tint"), tint}, {QStringLiteral("picture"), picture},
        {QStringLiteral("accessibleName"), accessibleName}, {QStringLiteral("accessibleHint"), accessibleHint}};
}

// The Hub is handed over as the parent, so that a model still open or still awaiting deletion goes
// with it. Null is a normal result here, not a failure: the destination is shown all the same.
QObject *MacHubViewModel::makePage(MacHubDestination destination)
{
    const Pages &pages = m_services.pages;
    switch (destination) {
    case MacHubDestination::appleMusic:
        return nullptr;
    case MacHubDestination::mixes:
        // The result becomes a QObject pointer here, which needs the complete class: hence the
        // includes of the page models' headers.
        return pages.mixes ? pages.mixes(this) : nullptr;
    case MacHubDestination::radio:
        return pages.radio ? pages.radio(this) : nullptr;
    case MacHubDestination::videos:
        return pages.videos ? pages.videos(this) : nullptr;
    case MacHubDestination::news:
        return pages.news ? pages.news(this) : nullptr;
    case MacHubDestination::analytics:
        return new MacAnalyticsViewModel(
            {m_services.library, m_services.player, m_services.defaults, m_services.clock, m_services.calendar}, this);
    }
    return nullptr;
}

} // namespace velmo
