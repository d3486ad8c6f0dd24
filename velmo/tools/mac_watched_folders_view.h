#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace velmo {

class FilePanelPresenter;
class MacLibrary;
class MacWatchedFolders;

// The watched-folders manager: the folders in watch order, "Add Folder…"
// (scanned at once, or after the running scan), "Scan Now", "Stop Watching",
// and the scan's progress and status, all following the service.
class MacWatchedFoldersView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings window makes the watched-folders sheet.")
    // Each {id, name, pathHint}.
    Q_PROPERTY(QVariantList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanChanged)
    Q_PROPERTY(QString scanButtonTitle READ scanButtonTitle NOTIFY scanChanged)
    Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY scanChanged)
    Q_PROPERTY(QString status READ status NOTIFY scanChanged)
    Q_PROPERTY(bool showsProgressBar READ showsProgressBar NOTIFY scanChanged)
    Q_PROPERTY(double progress READ progress NOTIFY scanChanged)

public:
    MacWatchedFoldersView(
        MacLibrary &library, MacWatchedFolders &watched, FilePanelPresenter &panels, QObject *parent = nullptr);

    QVariantList folders() const;
    bool scanning() const;
    QString scanButtonTitle() const;
    bool scanEnabled() const;
    QString status() const;
    // The import phase with a known total: a bar instead of the reassurance.
    bool showsProgressBar() const;
    double progress() const;

    Q_INVOKABLE void addWatchedFolder();
    Q_INVOKABLE void scanNow();
    // `id` as the folder list gives it.
    Q_INVOKABLE void stopWatching(const QString &id);

    // "Add Folder…", awaited by tests: ends once the scan is asked for.
    QCoro::Task<> runAddWatchedFolder();

Q_SIGNALS:
    void foldersChanged();
    void scanChanged();

private:
    MacLibrary &m_library;
    MacWatchedFolders &m_watched;
    FilePanelPresenter &m_panels;
};

} // namespace velmo
