#include "velmo/sources/audio_cd_hand_over.h"

#include "velmo/library/mac_library.h"

#include <QPointer>
#include <QTimer>

namespace velmo {

namespace {

void importNow(MacLibrary &library, const QStringList &files)
{
    const QPointer<MacLibrary> target(&library);
    const qsizetype count = files.size();
    library.importFiles(files, false, [target, count] {
        if (target)
            target->setStatus(importedTracksStatus(count));
    });
}

// Waits, with the library as its parent, for the running import to end.
class PendingHandOver : public QObject {
public:
    PendingHandOver(MacLibrary &library, QStringList files)
        : QObject(&library), m_library(library), m_files(std::move(files))
    {
        connect(&library, &MacLibrary::isImportingChanged, this, [this] {
            // After the import's last step: its own status and completion
            // come right after it announces its end.
            if (!m_library.isImporting())
                QTimer::singleShot(0, this, &PendingHandOver::tryNow);
        });
    }

private:
    void tryNow()
    {
        if (m_library.isImporting())
            return; // another import began first: wait for that one too
        importNow(m_library, m_files);
        deleteLater();
        disconnect(&m_library, nullptr, this, nullptr);
    }

    MacLibrary &m_library;
    QStringList m_files;
};

} // namespace

void handOverCopiedTracks(MacLibrary &library, const QStringList &files)
{
    if (library.isImporting())
        new PendingHandOver(library, files);
    else
        importNow(library, files);
}

QString importedTracksStatus(qsizetype count)
{
    return QStringLiteral("Imported %1 CD track%2.").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace velmo
