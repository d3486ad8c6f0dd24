/*
 * Reads the upload page from the Qt resources once, on first use; if opening fails, the page stays
 * empty.
 */
#include "velmo/phonelink/browser_upload_page.h"

#include <QFile>

namespace velmo {

const QByteArray &browserUploadPage()
{
    static const QByteArray page = [] {
        QFile file(QStringLiteral(":/velmo/phonelink/browser_upload_page.html"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return page;
}

} // namespace velmo
