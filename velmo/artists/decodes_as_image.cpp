#include "velmo/artists/decodes_as_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>

namespace velmo {

bool decodesAsImage(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize header = reader.size();
    if (header.isValid() && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // A decoder that scales as it reads still reads every byte, for a
        // fraction of the work.
        reader.setScaledSize(QSize(std::max(1, header.width() / 8), std::max(1, header.height() / 8)));
    }
    return !reader.read().isNull();
}

} // namespace velmo
