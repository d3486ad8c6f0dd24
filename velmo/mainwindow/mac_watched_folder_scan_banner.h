#pragma once

#include "velmo/mainwindow/main_window_view_rules.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacWatchedFolders;

// The banner over a running watched-folder scan: whether it shows, its
// title, counter, status line and bar or caption, from the scan's progress.
class MacWatchedFolderScanBanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window hands its banner to the views.")
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QString caption READ caption CONSTANT)

public:
    explicit MacWatchedFolderScanBanner(QObject *parent = nullptr);

    // Follows the service's progress from now on; none: idle.
    void follow(MacWatchedFolders *folders);
    // The progress as it is now.
    void setProgress(bool scanning, const QString &status, const ScanBannerProgress &progress);

    bool scanning() const { return m_scanning; }
    QString title() const { return m_texts.title; }
    QString counter() const { return m_texts.counter; }
    QString status() const { return m_status; }
    bool showsBar() const { return m_texts.showsBar; }
    double fraction() const { return m_texts.fraction; }
    QString caption() const { return kScanBannerCaption; }

Q_SIGNALS:
    void changed();

private:
    void readFolders();

    QPointer<MacWatchedFolders> m_folders;
    bool m_scanning = false;
    QString m_status;
    ScanBannerTexts m_texts = scanBannerTexts({});
};

} // namespace velmo
