/*
 * Passes valid links to the desktop; an invalid URL gives false.
 */
#include "platform/desktop/url_opener.h"

#include <QDesktopServices>

namespace velmo {

bool DesktopUrlOpener::open(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace velmo
