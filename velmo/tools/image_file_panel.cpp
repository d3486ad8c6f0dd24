/*
 * Builds the settings of an open panel that takes a single file and filters by the image formats
 * Qt can read here.
 */
#include "velmo/tools/image_file_panel.h"

#include <QImageReader>

namespace velmo {

OpenPanel imageFilePanel(const QString &title)
{
    QStringList extensions;
    // Lower-cased before duplicates are removed, so that names differing only in case, such as
    // "PNG" and "png", become one entry.
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        extensions.append(QString::fromLatin1(format).toLower());
    extensions.removeDuplicates();
    OpenPanel panel;
    panel.title = title;
    panel.prompt = QStringLiteral("Choose");
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    panel.nameFilters = {panelNameFilter(QStringLiteral("Images"), extensions)};
    return panel;
}

} // namespace velmo
