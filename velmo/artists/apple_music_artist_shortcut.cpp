/*
 * Runs the artist lookup for one page and turns its state into what the page shows. Signals of the
 * lookup are relayed as stateChanged; new matches also refill the choices, and a new selection
 * rebuilds the artist's page. Construction, a new request and a retry all pass through restart,
 * which starts a coroutine only when taskKey differs from the key last run. Both coroutines
 * outlive the call that starts them, so they hold a QPointer to the page and test it after
 * waiting.
 */
#include "velmo/artists/apple_music_artist_shortcut.h"

#include "velmo/artists/apple_music_artist_pages.h"
#include "velmo/artists/artist_portrait_store.h"
#include "velmo/musicservice/apple_music_service.h"

namespace velmo {

// The lookup is built from the stored services, not the moved-from parameter, which works because
// m_services is declared before m_lookup. The service and the defaults are dereferenced here, so
// neither may be null.
AppleMusicArtistShortcut::AppleMusicArtistShortcut(Services services, AppleMusicArtistRequest request,
    QString returnTitle, std::function<void()> goBack, QObject *parent)
    : QObject(parent),
      m_services(std::move(services)),
      m_request(std::move(request)),
      m_returnTitle(std::move(returnTitle)),
      m_goBack(std::move(goBack)),
      m_lookup(*m_services.service, *m_services.defaults)
{
    const auto changed = [this] { Q_EMIT stateChanged(); };
    connect(&m_lookup, &AppleMusicArtistLookup::loadingChanged, this, changed);
    connect(&m_lookup, &AppleMusicArtistLookup::messageChanged, this, changed);
    connect(&m_lookup, &AppleMusicArtistLookup::needsPermissionChanged, this, changed);
    connect(&m_lookup, &AppleMusicArtistLookup::matchesChanged, this, [this] {
        m_choices.setMatches(m_lookup.matches());
        Q_EMIT stateChanged();
    });
    connect(&m_lookup, &AppleMusicArtistLookup::selectedChanged, this, [this] {
        // The page is built first, so that content already has its object when it turns to
        // "artist".
        updatePage();
        Q_EMIT stateChanged();
    });
    // Last, once the signals are connected, so that nothing the lookup publishes straight away is
    // missed.
    restart();
}

AppleMusicArtistShortcut::~AppleMusicArtistShortcut()
{
    m_running.cancel();
}

void AppleMusicArtistShortcut::setRequest(AppleMusicArtistRequest request, QString returnTitle)
{
    const bool titled = m_returnTitle != returnTitle;
    m_returnTitle = std::move(returnTitle);
    // The same request under another title leaves the running lookup alone.
    if (m_request == request) {
        if (titled)
            Q_EMIT requestChanged();
        return;
    }
    m_request = std::move(request);
    Q_EMIT requestChanged();
    restart();
}

QString AppleMusicArtistShortcut::taskKey() const
{
    // The first lookup ends in "|0" and the one after a retry in "|1"; a new request does not
    // reset the count.
    return m_request.id.toString(QUuid::WithoutBraces).toUpper() + QLatin1Char('|') + QString::number(m_retry);
}

QString AppleMusicArtistShortcut::progressText() const
{
    return QStringLiteral("Finding ") + m_request.artist + QChar(0x2026);
}

QString AppleMusicArtistShortcut::content() const
{
    // The order ranks the states: a selection shows even while loading is still true, and a
    // message hides the choices.
    if (m_lookup.selected())
        return QStringLiteral("artist");
    if (m_lookup.loading())
        return QStringLiteral("progress");
    if (m_lookup.message())
        return QStringLiteral("status");
    return QStringLiteral("choices");
}

QString AppleMusicArtistShortcut::statusAction() const
{
    return m_lookup.needsPermission() ? QStringLiteral("Allow Apple Music Access") : QStringLiteral("Try Again");
}

bool AppleMusicArtistShortcut::showsChangeButton() const
{
    return m_lookup.selected() && m_lookup.matches().size() >= 2;
}

QUrl AppleMusicArtistShortcut::pageSource() const
{
    return m_services.pages ? m_services.pages->pageSource() : QUrl();
}

QObject *AppleMusicArtistShortcut::portraits() const
{
    return m_services.portraits;
}

void AppleMusicArtistShortcut::cancel()
{
    m_running.cancel();
}

void AppleMusicArtistShortcut::goBack()
{
    if (m_goBack)
        m_goBack();
}

void AppleMusicArtistShortcut::chooseDifferentArtist()
{
    m_lookup.setSelected(std::nullopt);
}

void AppleMusicArtistShortcut::choose(int row)
{
    if (row < 0 || row >= m_lookup.matches().size())
        return;
    m_lookup.setSelected(m_lookup.matches().at(row).artist);
}

void AppleMusicArtistShortcut::performStatusAction()
{
    if (!m_lookup.needsPermission()) {
        retry();
        return;
    }
    // Runs on by itself; the page may go before the answer.
    QCoro::Task<> asking = askForAccessThenRetry();
    Q_UNUSED(asking);
}

QCoro::Task<> AppleMusicArtistShortcut::askForAccessThenRetry()
{
    // The page can be destroyed while the question is open, so retry, which touches members,
    // depends on this pointer.
    const QPointer<AppleMusicArtistShortcut> self(this);
    // The answer is not read: the lookup reads the new status.
    QCoro::Task<AppleMusic::AuthorizationStatus> asking = m_services.service->requestAuthorization();
    co_await asking;
    if (self)
        retry();
}

void AppleMusicArtistShortcut::retry()
{
    ++m_retry;
    restart();
}

void AppleMusicArtistShortcut::restart()
{
    const QString key = taskKey();
    if (key == m_runningKey)
        return;
    m_runningKey = key;
    m_running.cancel();
    // Gives the new run a token of its own, so that the cancel above stops only the older run.
    m_running = CancellationSource();
    // Runs on by itself; cancelled by the next key or as the page goes.
    QCoro::Task<> running = runLookup(m_request, m_running.token());
    Q_UNUSED(running);
}

QCoro::Task<> AppleMusicArtistShortcut::runLookup(AppleMusicArtistRequest request, CancellationToken cancel)
{
    const QPointer<AppleMusicArtistShortcut> self(this);
    QCoro::Task<> loading = m_lookup.load(std::move(request), cancel);
    co_await loading;
    // The pointer is tested before any member is read. The token is a parameter held by the
    // coroutine itself, so it stays valid without the page.
    if (!self || cancel.isCancelled())
        co_return;
    if (!m_lookup.selected() && m_lookup.matches().isEmpty())
        co_return;
    if (m_services.refreshAccess) {
        QCoro::Task<> refreshing = m_services.refreshAccess();
        co_await refreshing;
    }
}

void AppleMusicArtistShortcut::updatePage()
{
    // deleteLater keeps the old page alive until control returns to the event loop, so a call that
    // began inside it can finish.
    if (m_page)
        m_page->deleteLater();
    m_page = nullptr;
    const std::optional<AppleMusic::Artist> &selected = m_lookup.selected();
    if (selected && m_services.pages) {
        const QPointer<AppleMusicArtistShortcut> self(this);
        m_page = m_services.pages->makePage(
            *selected,
            [self] {
                if (self)
                    self->goBack();
            },
            this);
    }
    Q_EMIT pageChanged();
}

} // namespace velmo
