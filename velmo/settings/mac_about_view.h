#pragma once

#include "velmo/settings/license_notice_model.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class UrlOpener;

// The About sheet: the version line, the legal links and the open-source
// notices of this build with the offer of its source. Links that the build
// did not configure are not drawn.
class MacAboutView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its About sheet.")
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(LicenseNoticeModel *notices READ notices CONSTANT)
    Q_PROPERTY(QString noticesError READ noticesError CONSTANT)
    Q_PROPERTY(QString privacyPolicyURL READ privacyPolicyURL CONSTANT)
    Q_PROPERTY(QString termsOfUseURL READ termsOfUseURL CONSTANT)
    Q_PROPERTY(QString sourceRequestMailURL READ sourceRequestMailURL CONSTANT)

public:
    // The build's link targets; an empty or invalid one is not drawn.
    struct Links {
        QUrl privacyPolicy;
        QUrl termsOfUse;
        QString supportAddress; // a mail address
        // This build's configuration values.
        static Links ofThisBuild();
    };

    // `noticesFile`: the notices the build wrote; Velmo's own row comes first.
    MacAboutView(UrlOpener &opener, const QString &noticesFile, Links links, QObject *parent = nullptr);

    QString versionLine() const;
    LicenseNoticeModel *notices() { return m_notices; }
    QString noticesError() const { return m_noticesError; }
    QString privacyPolicyURL() const;
    QString termsOfUseURL() const;
    // "mailto:<support>?subject=Velmo%20open-source%20materials"; empty without
    // a support address.
    QString sourceRequestMailURL() const;

    // The notices file among the application's resources.
    static QString applicationNoticesFile();

    Q_INVOKABLE void openLink(const QString &url);

private:
    UrlOpener &m_opener;
    Links m_links;
    LicenseNoticeModel *m_notices = nullptr;
    QString m_noticesError;
};

} // namespace velmo
