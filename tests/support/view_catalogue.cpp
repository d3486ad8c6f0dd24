#include "tests/support/view_catalogue.h"

#include "tests/support/audio_cd_fixtures.h"
#include "tests/support/main_window_fixture.h"
#include "velmo_mac_direct/library/mac_library.h"
#include "velmo_mac_direct/mainwindow/main_window_model.h"
#include "velmo_mac_direct/mainwindow/main_window_view.h"
#include "velmo_mac_direct/shell/gallery_model.h"

#include <QtQml/QQmlExtensionPlugin>

// The views' modules, kept by the static linker.
Q_IMPORT_QML_PLUGIN(Velmo_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_MainWindowPlugin)
Q_IMPORT_QML_PLUGIN(Velmo_SourcesPlugin)

namespace velmo::test {

namespace {

QUrl moduleFile(const char *module, const char *file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmo/%1/%2").arg(QLatin1String(module), QLatin1String(file)));
}

// The main window over its model; `arrange` puts the model in the state shown.
ViewEntry mainWindow(const char *name, std::function<void(MainWindowModel &, MacLibrary &)> arrange)
{
    return {QString::fromLatin1(name), moduleFile("Shell", "Main.qml"), true, {},
        [arrange](ViewServices &services, QObject &owner) {
            auto *fixture = new MainWindowFixture(services.library, services.defaults, &owner);
            arrange(fixture->model(), services.library);
            return QVariantMap {{QStringLiteral("view"), QVariant::fromValue(&fixture->view())}};
        }};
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
        mainWindow("main-shelf", [](MainWindowModel &, MacLibrary &) {}),
        mainWindow("main-album",
            [](MainWindowModel &model, MacLibrary &library) {
                if (!library.albums().isEmpty())
                    model.openAlbum(library.albums().first());
            }),
        mainWindow("main-settings", [](MainWindowModel &model, MacLibrary &) { model.showSettingsOverlay(); }),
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
