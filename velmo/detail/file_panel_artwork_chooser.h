#pragma once

#include "velmo/detail/album_artwork_chooser.h"
#include "velmo/library/artwork_acceptance.h"

#include <QPointer>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace velmo {

class FilePanelPresenter;
class MacLibrary;

// The artwork chooser over the file panels: "Choose Image File…" reads the
// chosen image file and squares it off the main thread, then the library
// stores it on every track of the album and reports the change in its
// status. Every choice applies to the album it was made for, also while
// another is still being read. Lives on the main thread.
class FilePanelArtworkChooser : public AlbumArtworkChooser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the artwork chooser.")

public:
    // The largest side of a stored cover, and the largest file read (the
    // library's own limit for artwork).
    static constexpr int kMaxPixelSize = 1600;
    static constexpr qint64 kMaxFileBytes = ArtworkAcceptance::kMaxBytes;

    static inline const QString kUnusableImage
        = QStringLiteral("Choose a readable image at least 64 pixels wide and high.");
    static inline const QString kSaveFailed
        = QStringLiteral("The image was read but could not be saved to this album.");

    // Both outlive the chooser.
    FilePanelArtworkChooser(MacLibrary &library, FilePanelPresenter &panels, QObject *parent = nullptr);

    bool canChooseFile() const override { return true; }
    void chooseArtworkFile(const MacAlbum &album) override;
    void applyChosenArtwork(const QByteArray &image, const MacAlbum &album) override;

Q_SIGNALS:
    // A choice ended: stored, refused with the alert, or cancelled.
    void choiceFinished(bool saved);

private:
    static QCoro::Task<> runChooseArtworkFile(
        QPointer<FilePanelArtworkChooser> self, FilePanelPresenter *panels, QPointer<MacLibrary> library, QString key);
    static QCoro::Task<> runApply(
        QPointer<FilePanelArtworkChooser> self, QPointer<MacLibrary> library, QString key, QByteArray image);
    // Stores the squared cover, or reports why not.
    static void apply(QPointer<FilePanelArtworkChooser> self, QPointer<MacLibrary> library, const QString &key,
        const std::optional<QByteArray> &jpeg);

    MacLibrary &m_library;
    FilePanelPresenter &m_panels;
};

} // namespace velmo
