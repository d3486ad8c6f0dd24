/*
 * Gathers what an About sheet displays: version, web links, a mail link and licence notices. The
 * constructor reads the notices file once and keeps either its rows or an error message, while the
 * link getters validate the configured values on each call. A value that fails validation becomes
 * an empty string, which openLink() ignores.
 */
#include "velmo/settings/mac_about_view.h"

#include "platform/app_paths.h"
#include "platform/desktop/url_opener.h"
#include "velmo/settings/settings_texts.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace velmo {

namespace {

QString shown(const QUrl &url)
{
    const bool web = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http");
    return url.isValid() && web && !url.host().isEmpty() ? url.toString() : QString();
}

} // namespace

MacAboutView::Links MacAboutView::Links::ofThisBuild()
{
    // Strict parsing makes a malformed configured URL invalid instead of repairing it, and shown()
    // then hides it.
    return {QUrl(QStringLiteral(VELMO_PRIVACY_POLICY_URL), QUrl::StrictMode),
        QUrl(QStringLiteral(VELMO_TERMS_OF_USE_URL), QUrl::StrictMode), QStringLiteral(VELMO_SUPPORT_ADDRESS)};
}

MacAboutView::MacAboutView(UrlOpener &opener, const QString &noticesFile, Links links, QObject *parent)
    : QObject(parent), m_opener(opener), m_links(std::move(links))
{
    // Added before the file is read, so this row remains even when the file cannot be opened or
    // decoded.
    QList<MacLicenseNotice> notices {MacLicenseNotice::velmo()};
    QFile file(noticesFile);
    const Result<QList<MacLicenseNotice>> read = file.open(QIODevice::ReadOnly)
        ? decodeLicenseNotices(file.readAll())
        : Result<QList<MacLicenseNotice>>(unreadableLicenseNotices());
    if (read)
        notices << *read;
    else
        m_noticesError = read.error().message;
    // Parented to this view, which therefore deletes the model.
    m_notices = new LicenseNoticeModel(std::move(notices), this);
}

QString MacAboutView::versionLine() const
{
    return velmo::versionLine(buildInfoDictionary());
}

QString MacAboutView::privacyPolicyURL() const
{
    return shown(m_links.privacyPolicy);
}

QString MacAboutView::termsOfUseURL() const
{
    return shown(m_links.termsOfUse);
}

QString MacAboutView::sourceRequestMailURL() const
{
    // The address enters the link unescaped, so characters such as "?" and "&", which would start
    // or split the query, are refused.
    static const QRegularExpression address(QStringLiteral("^[^@\\s?&#/:]+@[^@\\s?&#/:]+$"));
    if (!address.match(m_links.supportAddress).hasMatch())
        return {};
    return QStringLiteral("mailto:") + m_links.supportAddress
        + QStringLiteral("?subject=Velmo%20open-source%20materials");
}

QString MacAboutView::applicationNoticesFile()
{
    return QDir(AppPaths::resourceFolder()).filePath(QString::fromLatin1(kLicenseNoticesFileName));
}

void MacAboutView::openLink(const QString &url)
{
    if (!url.isEmpty())
        m_opener.open(QUrl(url));
}

} // namespace velmo
