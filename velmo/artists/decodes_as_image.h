#pragma once

#include <QByteArray>

namespace velmo {

// Whether the bytes hold an image that decodes, in any format the image
// plug-ins read (JPEG, PNG, WebP…). Decodes, so run it off the main thread.
bool decodesAsImage(const QByteArray &bytes);

} // namespace velmo
