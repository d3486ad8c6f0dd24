#pragma once

#include "platform/date.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>

namespace velmo {

class FilePanelPresenter;
class MacLibrary;
class MacWatchedFolders;

// The "Add Music" card: its panels (a NAS folder to watch, files and folders
// to import, the music received by AirDrop in Downloads), which rows rest
// while the library imports, and the status section that follows the
// library's import. While an import runs a one-second ticker moves the
// remaining-time line between the library's own updates.
class MacAddMusicSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes its cards.")
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY importChanged)
    Q_PROPERTY(bool chooseFilesEnabled READ chooseFilesEnabled NOTIFY importChanged)
    Q_PROPERTY(bool audioCDEnabled READ audioCDEnabled NOTIFY importChanged)
    Q_PROPERTY(QString status READ status NOTIFY importChanged)
    Q_PROPERTY(bool showsStatus READ showsStatus NOTIFY importChanged)
    // Empty until the import has counted its files: "3 of 12".
    Q_PROPERTY(QString countsText READ countsText NOTIFY importChanged)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY importChanged)
    Q_PROPERTY(QString remainingText READ remainingText NOTIFY remainingTextChanged)
    // What the last import left out, and the link to it ("4 files not imported").
    Q_PROPERTY(QStringList notImportedFiles READ notImportedFiles NOTIFY importChanged)
    Q_PROPERTY(QString notImportedText READ notImportedText NOTIFY importChanged)

public:
    // `report` puts a refusal in the window's "Library Safety" alert; `now`
    // is the ticker's clock.
    MacAddMusicSettingsModel(MacLibrary &library, MacWatchedFolders &watched, FilePanelPresenter &panels,
        std::function<void(const QString &)> report, std::function<Date()> now = &Date::now, QObject *parent = nullptr);

    bool isImporting() const;
    bool chooseFilesEnabled() const { return !isImporting(); }
    bool audioCDEnabled() const { return !isImporting(); }
    QString status() const;
    bool showsStatus() const { return !status().isEmpty(); }
    QString countsText() const;
    double progressFraction() const;
    QString remainingText() const { return m_remainingText; }
    QStringList notImportedFiles() const;
    QString notImportedText() const;
    bool tickerActive() const { return m_ticker.isActive(); }

    // The remaining-time line of the library's import at `now`.
    static QString importRemainingText(const MacLibrary &library, Date now);

    // Rows 1 and 2, and the receive sheet's AirDrop row: each starts its
    // flow and returns.
    Q_INVOKABLE void connectNASFolder();
    Q_INVOKABLE void chooseMusicFiles();
    Q_INVOKABLE void importAirDroppedMusic();

    // The flows, awaited by tests. The NAS flow ends once its scan is asked
    // for; the scan runs on by itself.
    QCoro::Task<> runConnectNASFolder();
    QCoro::Task<> runChooseMusicFiles();
    QCoro::Task<> runImportAirDroppedMusic();

Q_SIGNALS:
    void importChanged();
    void remainingTextChanged();

private:
    void importStateChanged();
    void updateRemainingText();

    MacLibrary &m_library;
    MacWatchedFolders &m_watched;
    FilePanelPresenter &m_panels;
    std::function<void(const QString &)> m_report;
    std::function<Date()> m_now;
    QTimer m_ticker;
    QString m_remainingText;
};

} // namespace velmo
