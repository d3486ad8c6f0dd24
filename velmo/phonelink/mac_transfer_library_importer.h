#pragma once

#include "velmo/phonelink/mac_transfer_importing.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

namespace velmo {

class MacLibrary;

// Takes verified uploads into the library. Each file is kept in one folder,
// named after its content hash, for as long as a track refers to it; the
// importer decides whether it is a new track, an upgrade of a held one or an
// encoding the library already holds at the same or better quality.
//
// Hand-overs to the library run one at a time, in arrival order: an upload
// waits for the earlier uploads' imports to end, and only an import the
// importer did not start (the user's) turns an upload away. Once a file is
// handed over nothing ends the wait before the library's import has ended,
// so the staged file is never deleted under it.
class MacTransferLibraryImporter final : public QObject, public MacTransferImporting {
    Q_OBJECT
public:
    static inline const QString kReceivedFolderName = QStringLiteral("Received Music");

    // The application's "Received Music".
    static QString defaultReceivedDirectory();

    // The library must outlive the importer.
    explicit MacTransferLibraryImporter(
        MacLibrary &library, std::optional<QString> receivedDirectory = std::nullopt, QObject *parent = nullptr);

    const QString &receivedDirectory() const { return m_receivedDirectory; }

    bool containsContent(const QString &sha256) const override;
    QCoro::Task<MacTransferImportResult> importVerifiedFile(QString filePath, QString sha256) override;
    VelmoTransferContract::LibraryOverlayReceipt applyLibraryOverlay(
        const VelmoTransferContract::LibraryOverlay &overlay) override;

Q_SIGNALS:
    // A hand-over ended: the next one may begin.
    void handOverEnded();

private:
    class Turn;
    QCoro::Task<MacTransferImportResult> importInTurn(QString filePath, QString sha256);
    // Whether a track's file is the file at `path`, both with their links resolved.
    bool anyTrackRefersTo(const QString &path) const;

    QPointer<MacLibrary> m_library;
    QString m_receivedDirectory;
    quint64 m_nextTurn = 0;
    quint64 m_currentTurn = 0;
};

} // namespace velmo
