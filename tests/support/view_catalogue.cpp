#include "tests/support/view_catalogue.h"

#include "tests/support/audio_cd_fixtures.h"
#include "velmo_mac_direct/shell/gallery_model.h"

#include <QtQml/QQmlExtensionPlugin>

// The views' modules, kept by the static linker.
Q_IMPORT_QML_PLUGIN(Velmo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SourcesPlugin)

namespace velmo::test {

namespace {

QUrl moduleFile(const char *module, const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/%1/%2").arg(QLatin1String(module), QLatin1String(file)));
}

} // namespace

const std::vector<ViewEntry> &viewCatalogue()
{
    static const std::vector<ViewEntry> catalogue {
        {QStringLiteral("main"), moduleFile("Shell", "Main.qml"), true, {}, {}},
        {QStringLiteral("gallery"), moduleFile("Shell", "Gallery.qml"), false, {1180, 760},
            [](ViewServices &, QObject &owner) {
                return QVariantMap {{QStringLiteral("model"), QVariant::fromValue(new GalleryModel(&owner))}};
            }},
        {QStringLiteral("audio-cd-import"), moduleFile("Sources", "MacAudioCDImportView.qml"), true, {},
            [](ViewServices &services, QObject &owner) {
                return audioCDImportProperties(services.library, {}, owner);
            }},
        {QStringLiteral("audio-cd-import-disc"), moduleFile("Sources", "MacAudioCDImportView.qml"), true, {},
            [](ViewServices &services, QObject &owner) {
                return audioCDImportProperties(services.library, {makeSampleDiscRoot()}, owner);
            }},
    };
    return catalogue;
}

const ViewEntry *findView(const QString &name)
{
    for (const ViewEntry &entry : viewCatalogue()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

QStringList viewNames()
{
    QStringList names;
    for (const ViewEntry &entry : viewCatalogue())
        names << entry.name;
    return names;
}

} // namespace velmo::test
