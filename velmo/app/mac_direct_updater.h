#pragma once

#include <QObject>
#include <QUrl>
#include <QVariant>
#include <QVersionNumber>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace velmo {

class OnlineFeatures;

// The update feed's address, accepted only as a non-empty, expanded
// https address ("$(" marks a build setting that was never filled in).
std::optional<QUrl> updateFeedURL(const QVariant &value);

struct UpdateCheckResult {
    enum class Outcome { available, upToDate, failed };
    Outcome outcome = Outcome::failed;
    QString version; // the feed's, when available

    // "Velmo X.Y.Z is available.", "Velmo is up to date." or "Velmo could
    // not check for updates."
    QString text() const;
    bool operator==(const UpdateCheckResult &) const = default;
};

// Reads a feed's answer, {"version": "X.Y.Z"}, against the running version.
UpdateCheckResult updateCheckResult(const QByteArray &feed, const QVersionNumber &running);

// The update check: reads a small JSON feed over HTTPS and reports whether a
// newer version exists. It never downloads or runs anything.
class MacDirectUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
public:
    static constexpr qint64 kMaxFeedBytes = 64 * 1024;
    static constexpr int kTimeoutMs = 15000;

    // This build's feed (the build setting VELMO_UPDATE_FEED_URL), read once.
    static std::optional<QUrl> buildFeedURL();

    MacDirectUpdater(
        std::optional<QUrl> feedURL, OnlineFeatures &online, QVersionNumber running, QObject *parent = nullptr);
    ~MacDirectUpdater() override;

    const std::optional<QUrl> &feedURL() const { return m_feedURL; }
    bool checking() const { return m_checks > 0; }

    // At start: one check when the feed is valid and online features are on.
    void start();
    // A person's check: always runs; without a valid feed it fails at once,
    // sending nothing.
    QCoro::Task<UpdateCheckResult> checkForUpdates();

Q_SIGNALS:
    void checkingChanged();
    void checkFinished(const velmo::UpdateCheckResult &result);

private:
    QCoro::Task<UpdateCheckResult> fetch(QUrl url);
    QCoro::Task<> checkAtStart();

    std::optional<QUrl> m_feedURL;
    OnlineFeatures &m_online;
    QVersionNumber m_running;
    QNetworkAccessManager *m_network;
    int m_checks = 0;
};

} // namespace velmo
