#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace velmo {
class MacLibrary;
}

namespace velmo::test {

// A disc folder `name` in `root`: ".TOC.plist" and an AIFF file of a few
// distinct frames for each of `trackFiles`. Returns its path.
QString makeDiscFolder(const QString &root, const QString &name, const QStringList &trackFiles);

// A folder in the current home holding one disc folder of twelve tracks;
// returns the folder, a volume root.
QString makeSampleDiscRoot();

// The Audio CD import sheet's properties: its model over the library,
// looking for discs under `volumeRoots` and in no drive.
QVariantMap audioCDImportProperties(MacLibrary &library, const QStringList &volumeRoots, QObject &owner);

} // namespace velmo::test
