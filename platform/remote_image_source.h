#pragma once

#include <QString>
#include <QUrl>

namespace velmo {

// The image source through which a view shows a picture from the web
// ("image://remote/<address, base64url>", served by the application's
// remote image provider); empty for an address the network session never
// sends to.
QString remoteImageSource(const QUrl &address);

} // namespace velmo
