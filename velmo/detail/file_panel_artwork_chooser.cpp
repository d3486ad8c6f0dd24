/*
 * Runs the two ways a cover reaches an album, a file picked in the open panel or image bytes
 * handed in, as coroutines that end in the same apply step. Squaring the image, and reading it
 * when it comes from a file, happens in the background, and the coroutine then goes on to save
 * through the library. The flows are static and hold guarded pointers and their own copy of the
 * album key, so each finishes for its own album even if the chooser is destroyed.
 */
#include "velmo/detail/file_panel_artwork_chooser.h"

#include "platform/async.h"
#include "platform/file_panel_presenter.h"
#include "platform/regular_file.h"
#include "velmo/library/mac_library.h"
#include "velmo/tools/image_file_panel.h"
#include "velmo/tools/square_artwork_jpeg.h"

#include <QFile>

namespace velmo {

FilePanelArtworkChooser::FilePanelArtworkChooser(MacLibrary &library, FilePanelPresenter &panels, QObject *parent)
    : AlbumArtworkChooser(parent), m_library(library), m_panels(panels)
{ }

void FilePanelArtworkChooser::chooseArtworkFile(const MacAlbum &album)
{
    // Dropping the task does not stop the coroutine, which runs on by itself. It takes the key by
    // value because the album reference need not live past this call.
    QCoro::Task<> flow = runChooseArtworkFile(this, &m_panels, &m_library, album.key);
    Q_UNUSED(flow);
}

void FilePanelArtworkChooser::applyChosenArtwork(const QByteArray &image, const MacAlbum &album)
{
    QCoro::Task<> flow = runApply(this, &m_library, album.key, image);
    Q_UNUSED(flow);
}

QCoro::Task<> FilePanelArtworkChooser::runChooseArtworkFile(
    QPointer<FilePanelArtworkChooser> self, FilePanelPresenter *panels, QPointer<MacLibrary> library, QString key)
{
    QCoro::Task<std::optional<QStringList>> asking
        = panels->runOpenPanel(imageFilePanel(QStringLiteral("Choose Album Artwork")));
    const std::optional<QStringList> chosen = co_await asking;
    // A dismissed panel and an empty selection both count as cancelled: the choice ends with false
    // and no alert.
    if (!chosen || chosen->isEmpty()) {
        if (self)
            Q_EMIT self->choiceFinished(false);
        co_return;
    }
    // Only a regular file of a cover's size is read, and never on the main
    // thread: a pipe named like an image would hold the window, a huge file
    // would fill the memory.
    QCoro::Task<std::optional<QByteArray>> squaring
        = runInBackground([path = QFile::encodeName(chosen->first())]() -> std::optional<QByteArray> {
              // An unread file skips the squaring and gives no JPEG, which apply reports as an
              // unusable image.
              const std::optional<QByteArray> bytes = readRegularFile(path, kMaxFileBytes);
              return bytes ? squareArtworkJPEG(*bytes, kMaxPixelSize) : std::nullopt;
          });
    const std::optional<QByteArray> jpeg = co_await squaring;
    apply(self, library, key, jpeg);
}

QCoro::Task<> FilePanelArtworkChooser::runApply(
    QPointer<FilePanelArtworkChooser> self, QPointer<MacLibrary> library, QString key, QByteArray image)
{
    QCoro::Task<std::optional<QByteArray>> squaring
        = runInBackground([image = std::move(image)] { return squareArtworkJPEG(image, kMaxPixelSize); });
    const std::optional<QByteArray> jpeg = co_await squaring;
    apply(self, library, key, jpeg);
}

void FilePanelArtworkChooser::apply(QPointer<FilePanelArtworkChooser> self, QPointer<MacLibrary> library,
    const QString &key, const std::optional<QByteArray> &jpeg)
{
    bool saved = false;
    QString error;
    // The image is tested first, so the save error is reported only when there was a usable JPEG
    // to store.
    if (!jpeg)
        error = kUnusableImage;
    else if (!library || !library->saveChosenArtwork(*jpeg, key))
        error = kSaveFailed;
    else
        saved = true;
    // By now the cover is already stored if it could be; a destroyed chooser only loses the
    // reports.
    if (!self)
        return;
    if (!saved)
        self->reportError(error);
    Q_EMIT self->choiceFinished(saved);
}

} // namespace velmo
