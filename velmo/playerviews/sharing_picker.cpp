/*
 * Offers a shared image and its text to the clipboard or to a file, encoding the image as PNG for
 * both. The slot owns the picker now on show and swaps it for a new one at each share.
 */
#include "velmo/playerviews/sharing_picker.h"

#include "platform/atomic_file.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velmo {

namespace {

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed encoding yields no bytes at all, which saveImage recognises and reports before any
    // file is touched.
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

SharingPicker::SharingPicker(QImage image, QString text, QObject *parent)
    : QObject(parent), m_image(std::move(image)), m_text(std::move(text))
{ }

void SharingPicker::copy() const
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("image/png"), pngBytes(m_image));
    data->setImageData(m_image);
    data->setText(m_text);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

Result<void> SharingPicker::saveImage(const QString &path) const
{
    const QByteArray bytes = pngBytes(m_image);
    if (bytes.isEmpty())
        return Error::failure(QStringLiteral("The image could not be encoded."));
    return AtomicFile::write(path, bytes);
}

SharingPickerSlot::SharingPickerSlot(QObject *parent) : QObject(parent)
{ }

SharingPickerSlot::~SharingPickerSlot() = default;

SharingPicker *SharingPickerSlot::present(QImage image, QString text)
{
    // The new one first: QML that still shows the old one lets go of it at
    // the change signal, then it goes.
    std::unique_ptr<SharingPicker> previous
        = std::exchange(m_active, std::make_unique<SharingPicker>(std::move(image), std::move(text)));
    Q_EMIT activeSharingPickerChanged();
    previous.reset();
    // The slot keeps ownership; the pointer holds until the next present() or the end of the slot.
    return m_active.get();
}

} // namespace velmo
