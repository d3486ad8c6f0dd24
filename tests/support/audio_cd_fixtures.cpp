/*
 * Writes small disc folders to disk and makes the import sheet's model over them, so that discs
 * are found without a drive. The folders have to exist before the model looks through its volume
 * roots.
 */
#include "tests/support/audio_cd_fixtures.h"

#include "tests/support/test_files.h"
#include "velmo/sources/aiff_writer.h"
#include "velmo/sources/mac_audio_cd_import_model.h"

#include <QDir>

#include <array>

namespace velmo::test {

QString makeDiscFolder(const QString &root, const QString &name, const QStringList &trackFiles)
{
    const QString folder = QDir(root).filePath(name);
    QDir().mkpath(folder);
    writeFile(QDir(folder).filePath(QStringLiteral(".TOC.plist")), QByteArrayLiteral("<plist/>\n"));
    // Runs on across files, so no two tracks match: the first holds 0 to 63, the second 64 to 127.
    qint16 value = 0;
    for (const QString &file : trackFiles) {
        std::array<qint16, 64> samples;
        for (qint16 &sample : samples)
            sample = value++;
        // The 64 samples are interleaved stereo, hence 32 frames announced to open.
        AiffWriter writer;
        (void)writer.open(QDir(folder).filePath(file), qint64(samples.size() / 2));
        writer.write(samples);
        (void)writer.finish();
    }
    return folder;
}

QString makeSampleDiscRoot()
{
    const QString root = QDir::home().filePath(QStringLiteral("Discs"));
    QStringList tracks;
    for (int number = 1; number <= 12; ++number)
        tracks << QStringLiteral("%1 Audio Track.aiff").arg(number);
    makeDiscFolder(root, QStringLiteral("Night Shift Sessions"), tracks);
    return root;
}

QVariantMap audioCDImportProperties(MacLibrary &library, const QStringList &volumeRoots, QObject &owner)
{
    // Owned by the owner; the returned map just points to it.
    auto *model = new MacAudioCDImportModel(library, AudioCDDiscovery {volumeRoots, nullptr}, &owner);
    return {{QStringLiteral("model"), QVariant::fromValue(model)}};
}

} // namespace velmo::test
