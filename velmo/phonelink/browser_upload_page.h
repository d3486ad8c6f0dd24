#pragma once

#include <QByteArray>

namespace velmo {

// The page a browser on the local network sends music with: one
// self-contained document (style sheet and script included), as UTF-8.
const QByteArray &browserUploadPage();

} // namespace velmo
