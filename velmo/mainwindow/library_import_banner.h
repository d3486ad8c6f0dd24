#pragma once

#include "velmo/mainwindow/main_window_view_rules.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmo {

class MacLibrary;

// The banner over an import a person started (panel, drop, the settings
// card, a playlist import): its progress while it runs, then the library's
// status line ("151 added · 4 unreadable") with the files not imported, until
// it is closed or the next import starts. The phone receiver's imports, which
// hash every file, do not show it.
class LibraryImportBanner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The main window hands its banner to the views.")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString counter READ counter NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool showsBar READ showsBar NOTIFY changed)
    Q_PROPERTY(double fraction READ fraction NOTIFY changed)
    Q_PROPERTY(QStringList notImportedFiles READ notImportedFiles NOTIFY changed)
    // "4 files not imported"; empty when every file was taken.
    Q_PROPERTY(QString notImportedText READ notImportedText NOTIFY changed)

public:
    explicit LibraryImportBanner(QObject *parent = nullptr);

    // Follows the library's imports from now on; none: hidden.
    void follow(MacLibrary *library);

    bool shown() const { return m_shown; }
    bool importing() const;
    QString title() const;
    QString counter() const { return texts().counter; }
    QString status() const;
    bool showsBar() const { return importing() && texts().showsBar; }
    double fraction() const { return texts().fraction; }
    QStringList notImportedFiles() const;
    QString notImportedText() const;

    Q_INVOKABLE void dismiss();

Q_SIGNALS:
    void changed();

private:
    void importingChanged();
    ScanBannerTexts texts() const;

    QPointer<MacLibrary> m_library;
    bool m_shown = false;
};

} // namespace velmo
