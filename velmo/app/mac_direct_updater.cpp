/*
 * Fetches a small JSON document over https and compares its version string with the running
 * version. updateFeedURL decides whether an address is usable; start and checkForUpdates both lead
 * to fetch, which hands a size-limited body to updateCheckResult. A failure comes back as a
 * default-constructed result, whose outcome is failed, not as a separate error. Checks may
 * overlap, so m_checks counts those in flight.
 */
#include "velmo/app/mac_direct_updater.h"

#include "platform/online_features.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>

#include <qcoro/qcoronetworkreply.h>

namespace velmo {

std::optional<QUrl> updateFeedURL(const QVariant &value)
{
    // An unset value or one of another type is refused, not converted, so a number or a QUrl in
    // the variant gives no address.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty() || text.contains(QStringLiteral("$(")))
        return std::nullopt;
    // The scheme must be exactly "https"; QUrl would lower-case it.
    if (!text.startsWith(QLatin1String("https:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString UpdateCheckResult::text() const
{
    switch (outcome) {
    case Outcome::available:
        return QStringLiteral("Velmo %1 is available.").arg(version);
    case Outcome::upToDate:
        return QStringLiteral("Velmo is up to date.");
    case Outcome::failed:
        break;
    }
    return QStringLiteral("Velmo could not check for updates.");
}

UpdateCheckResult updateCheckResult(const QByteArray &feed, const QVersionNumber &running)
{
    // Nine digits at most keep each part inside an int: 999999999 is below 2147483647.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]{1,9}\\.[0-9]{1,9}\\.[0-9]{1,9}$"));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
    // Broken JSON or a top-level array gives an empty object here, so the value is undefined and
    // the test below reports a failure.
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    if (error.error != QJsonParseError::NoError || !version.isString()
        || !versionPattern.match(version.toString()).hasMatch())
        return {};
    // Parts compare as numbers, so 1.10.0 is newer than 1.9.3 although it sorts lower as text. An
    // equal or older feed version counts as up to date.
    if (QVersionNumber::fromString(version.toString()) > running)
        return {UpdateCheckResult::Outcome::available, version.toString()};
    return {UpdateCheckResult::Outcome::upToDate, {}};
}

std::optional<QUrl> MacDirectUpdater::buildFeedURL()
{
    static const std::optional<QUrl> url = updateFeedURL(QString::fromUtf8(VELMO_UPDATE_FEED_URL));
    return url;
}

MacDirectUpdater::MacDirectUpdater(
    std::optional<QUrl> feedURL, OnlineFeatures &online, QVersionNumber running, QObject *parent)
    : QObject(parent),
      m_feedURL(std::move(feedURL)),
      m_online(online),
      m_running(std::move(running)),
      m_network(new QNetworkAccessManager(this))
{ }

MacDirectUpdater::~MacDirectUpdater() = default;

void MacDirectUpdater::start()
{
    // The online setting is consulted here and not in checkForUpdates, so a check asked for
    // directly runs regardless of it.
    if (m_feedURL && m_online.enabled())
        checkAtStart();
}

QCoro::Task<> MacDirectUpdater::checkAtStart()
{
    co_await checkForUpdates();
}

QCoro::Task<UpdateCheckResult> MacDirectUpdater::checkForUpdates()
{
    // The updater may be destroyed while the fetch is suspended; this pointer is tested before a
    // member is touched again.
    const QPointer<MacDirectUpdater> self(this);
    // Two overlapping checks take the count through 1, 2, 1, 0, and checkingChanged is emitted at
    // the first and last of these steps.
    ++m_checks;
    if (m_checks == 1)
        Q_EMIT checkingChanged();
    UpdateCheckResult result;
    if (m_feedURL)
        result = co_await fetch(*m_feedURL);
    if (!self)
        co_return result;
    --m_checks;
    if (m_checks == 0)
        Q_EMIT checkingChanged();
    Q_EMIT checkFinished(result);
    co_return result;
}

QCoro::Task<UpdateCheckResult> MacDirectUpdater::fetch(QUrl url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(kTimeoutMs);
    // Redirects stay on https; TLS errors are never ignored.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setRawHeader("Accept", "application/json");
    QNetworkReply *reply = m_network->get(request);
    bool tooLarge = false;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so the received count is tested as well.
        // Aborting finishes the reply, which resumes the co_await below.
        if (received > kMaxFeedBytes || total > kMaxFeedBytes) {
            tooLarge = true;
            reply->abort();
        }
    });
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge || reply->error() != QNetworkReply::NoError || status < 200 || status > 299
        || reply->url().scheme() != QStringLiteral("https"))
        co_return UpdateCheckResult {};
    // Asking for one byte over the limit tells a full body from an oversized one: 65536 bytes
    // pass, 65537 fail.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() > kMaxFeedBytes)
        co_return UpdateCheckResult {};
    co_return updateCheckResult(body, m_running);
}

} // namespace velmo
