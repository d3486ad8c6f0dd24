// The settings window over the container's own services in a temporary home:
// the Gemini block with its key in the test environment's Secret Service,
// and the sonic block over the analysis of generated files with a generated
// tagging model.
#include "platform/bookmark.h"
#include "platform/keyring/keyring_credential_store.h"
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/library/library_fixtures.h"
#include "tests/radio/model_file.h"
#include "tests/support/keyring_probe.h"
#include "tests/support/qt_waits.h"
#include "tests/support/recording_services.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/settings_list.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/keyring_ai_config.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/app/settings_services.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/radio/local_sonic_service.h"
#include "velmo/settings/mac_settings_view.h"

#include <QDir>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// A test calls open() before services() or the window helpers, since services() dereferences a
// pointer that open() fills. The recorders are plain members, so they outlive the container and
// view that TearDown() takes down.
class SettingsOverServicesTest : public test::TempHomeTest {
protected:
    // The order matters: the window's QML uses the view as its "model", and the view was built
    // over the container. Left to the members' destructors, the view and container would go first
    // and the harness with its window last.
    void TearDown() override
    {
        delete harness.window();
        m_view.reset();
        m_services.reset();
    }

    // The container, then the settings window over it.
    void open(MacAppServices::Factories factories)
    {
        // The view gets its services from this container and from the opener, so both must live as
        // long as the view does.
        m_services = std::make_unique<MacAppServices>(std::move(factories));
        m_view = std::make_unique<MacSettingsView>(settingsServices(*m_services, opener));
        // A failed ASSERT here leaves open() but not the test that called it, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(harness.loadUrl(QUrl(QStringLiteral("qrc:/qt/qml/Velmo/Settings/SettingsWindow.qml")),
            {{QStringLiteral("model"), QVariant::fromValue(m_view.get())}}, false, {920, 1000}));
    }

    MacAppServices &services() const { return *m_services; }

    // A missing item gives the same empty string as an item without text, so a waiting condition
    // can call this before the item exists. An expected empty string does not prove that the item
    // is there.
    QString text(const QString &name) const
    {
        QQuickItem *item = harness.find(name);
        return item ? item->property("text").toString() : QString();
    }

    void reveal(const QString &name) { test::revealSetting(harness, name); }

    // Unlike text(), this and isChecked() dereference the item directly, so the name must exist in
    // the loaded window.
    bool isEnabled(const QString &name) const { return harness.find(name)->isEnabled(); }
    bool isChecked(const QString &name) const { return harness.find(name)->property("checked").toBool(); }

    test::ViewHarness harness;
    test::RecordingServices recording;
    test::RecordingUrlOpener opener;

private:
    std::unique_ptr<MacAppServices> m_services;
    std::unique_ptr<MacSettingsView> m_view;
};

} // namespace

TEST_F(SettingsOverServicesTest, TheGeminiKeyGoesToTheKeyringAndTheStatusFollowsTheSwitches)
{
    VELMO_NEED_SECRET_SERVICE();
    // No key from an earlier test.
    KeyringCredentialStore keyring(AIConfig::kCredentialService);
    keyring.remove(AIConfig::kAPIKeyAccount);
    // Removal ends asynchronously. A removal that is already over passes by isIdle(), a later one
    // by the signal, and the spy exists before the question is asked, so no end is missed between
    // the two.
    QSignalSpy idle(&keyring, &KeyringCredentialStore::idle);
    ASSERT_TRUE(keyring.isIdle() || idle.wait(10000));

    ASSERT_NO_FATAL_FAILURE(open(recording.factories()));
    // The recording factories must still give the container a keyring-backed configuration. Any
    // other type makes the cast null and stops the test before it relies on the keyring.
    auto *config = qobject_cast<KeyringAIConfig *>(&services().aiConfig());
    ASSERT_NE(config, nullptr);
    QSignalSpy loaded(config, &KeyringAIConfig::loaded);
    // The key is read from the keyring asynchronously, so the controls are examined only once the
    // configuration has its answer.
    ASSERT_TRUE(config->isLoaded() || loaded.wait(10000));
    UserDefaults &defaults = services().defaults();

    EXPECT_TRUE(harness.controlsWithoutAccessibleName().isEmpty())
        << harness.controlsWithoutAccessibleName().join(QLatin1Char(' ')).toStdString();
    reveal(QStringLiteral("directGemini.key"));
    EXPECT_FALSE(isEnabled(QStringLiteral("directGemini.remove")));
    harness.click(QStringLiteral("directGemini.key"));
    // The spaces are deliberate: the field keeps them as typed, while the stored secret is
    // expected as "k-123" without them.
    harness.type(QStringLiteral("  k-123  "));
    // Return in the field saves nothing.
    harness.press(Qt::Key_Return);
    // Gives a save wrongly started by Return time to reach the keyring, as the checks below are
    // for things that must not have happened.
    QTest::qWait(200);
    EXPECT_FALSE(harness.find(QStringLiteral("directGemini.keyMessage"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("directGemini.key")), QStringLiteral("  k-123  "));
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);
    // Read in order: the switch, the field, Save, the model.
    QStringList geminiOrder;
    // Other cards' controls are filtered out. The remove button is disabled while no key is
    // stored, so the expected order goes from Save straight to the model.
    for (const QString &name : harness.tabOrder()) {
        if (name.startsWith(QLatin1String("directGemini.")))
            geminiOrder << name;
    }
    EXPECT_EQ(geminiOrder,
        (QStringList {QStringLiteral("directGemini.enabled"), QStringLiteral("directGemini.key"),
            QStringLiteral("directGemini.save"), QStringLiteral("directGemini.model")}));

    harness.click(QStringLiteral("directGemini.save"));
    // The save answers later, so this waits for any message and leaves the wording to the next
    // check, which prints the actual text when it differs.
    VELMO_TRY_VERIFY(text(QStringLiteral("directGemini.keyMessage")) != QString(), 10000);
    EXPECT_EQ(text(QStringLiteral("directGemini.keyMessage")),
        QStringLiteral("API key saved in this computer's system keyring."));
    EXPECT_EQ(text(QStringLiteral("directGemini.key")), QString());
    // Storing a key does not turn Gemini on: the switch stays off, and the status asks for it
    // instead of for a key.
    EXPECT_FALSE(isChecked(QStringLiteral("directGemini.enabled")));
    EXPECT_EQ(
        text(QStringLiteral("directGemini.status")), QStringLiteral("Enable Google Gemini to use AI in this edition."));
    EXPECT_TRUE(isEnabled(QStringLiteral("directGemini.remove")));
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), QByteArray("k-123"));
    // Pending settings are written out first, so that the search through the home's files would
    // also find a key that had gone into the settings.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(test::filesHolding(home.path(), "k-123"), QStringList());

    harness.click(QStringLiteral("directGemini.enabled"));
    EXPECT_EQ(defaults.boolValue(AIConfig::kGeminiEnabledKey), true);
    EXPECT_EQ(text(QStringLiteral("directGemini.status")),
        QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply."));

    reveal(QStringLiteral("online.enabled"));
    // Online Features override the Gemini switch without changing it: the switch is disabled but
    // stays checked, so turning them on again brings back the earlier choice.
    harness.click(QStringLiteral("online.enabled"));
    EXPECT_EQ(defaults.boolValue(OnlineFeatures::kEnabledKey), false);
    EXPECT_EQ(text(QStringLiteral("directGemini.status")),
        QStringLiteral("Google Gemini is paused because Online Features are off."));
    EXPECT_FALSE(isEnabled(QStringLiteral("directGemini.enabled")));
    EXPECT_TRUE(isChecked(QStringLiteral("directGemini.enabled")));
    harness.click(QStringLiteral("online.enabled"));
    EXPECT_TRUE(isEnabled(QStringLiteral("directGemini.enabled")));

    reveal(QStringLiteral("directGemini.remove"));
    harness.click(QStringLiteral("directGemini.remove"));
    // Waits for the exact words, because a wait for any text could be met by the message of the
    // earlier save.
    VELMO_TRY_VERIFY(text(QStringLiteral("directGemini.keyMessage")) == QStringLiteral("API key removed."), 10000);
    EXPECT_FALSE(isEnabled(QStringLiteral("directGemini.remove")));
    EXPECT_EQ(text(QStringLiteral("directGemini.status")),
        QStringLiteral("Add your Google AI Studio API key to use Gemini."));
    EXPECT_EQ(test::secretLookup(AIConfig::kCredentialService, AIConfig::kAPIKeyAccount), std::nullopt);

    harness.click(QStringLiteral("directGemini.model"));
    // Selects the present text, so that typing replaces it instead of adding to it.
    harness.press(Qt::Key_A, Qt::ControlModifier);
    harness.type(QStringLiteral(" My-Model "));
    // The model name is kept exactly as typed, spaces included, unlike the key, which loses them
    // on saving.
    EXPECT_EQ(defaults.stringValue(AIConfig::kGeminiModelKey), QStringLiteral(" My-Model "));
    EXPECT_EQ(config->model(), QStringLiteral(" My-Model "));
}

TEST_F(SettingsOverServicesTest, TheSonicLineFollowsThePassOverTheLibrary)
{
    // The model is in place before start, and the library holds three files.
    QDir().mkpath(LocalSonicService::modelFolder());
    test::patchNetwork(3).save(LocalSonicService::defaultModelPath());
    QList<MacTrack> tracks;
    const QStringList sources {QStringLiteral("sine=frequency=440:duration=3"),
        QStringLiteral("sine=frequency=880:duration=2"), QStringLiteral("anoisesrc=duration=2:seed=4")};
    // Each source becomes a file numbered from 1 through ffmpeg's generated lavfi input: the
    // second gives 2.flac, a two-second tone of 880 Hz, for track 2.
    for (int i = 0; i < sources.size(); ++i) {
        const QString path = home.filePath(QStringLiteral("%1.flac").arg(i + 1));
        test::runTool(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                QStringLiteral("lavfi"), QStringLiteral("-i"), sources[i], path});
        MacTrack track = test::makeTrack(i + 1);
        // The bookmark is made after ffmpeg has written the file, and it ties the made-up track to
        // real audio that the analysis can read.
        const auto bookmark = Bookmark::create(path);
        ASSERT_TRUE(bookmark.ok());
        track.bookmark = *bookmark;
        tracks << track;
    }
    // Saved before open(), so that the container finds the three tracks when it starts and
    // analyses them without being asked.
    ASSERT_TRUE(MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save(tracks));

    MacAppServices::Factories factories = recording.factories();
    // Just the sonic service is the real one; the other factories stay the recording ones.
    factories.sonic = MacAppServices::Factories::standard().sonic;
    ASSERT_NO_FATAL_FAILURE(open(std::move(factories)));
    ASSERT_TRUE(services().sonic().isAvailable());

    reveal(QStringLiteral("intelligence.sonicStatus"));
    // The pass is already under way when the window opens, so the first reading may be any count
    // from 0 to 3.
    const QRegularExpression counted(QStringLiteral("^[0-3] of 3 songs analysed$"));
    EXPECT_TRUE(counted.match(text(QStringLiteral("intelligence.sonicStatus"))).hasMatch())
        << text(QStringLiteral("intelligence.sonicStatus")).toStdString();
    VELMO_TRY_VERIFY(
        text(QStringLiteral("intelligence.sonicStatus")) == QStringLiteral("3 of 3 songs analysed"), 120000);
    // The line can reach "3 of 3" before the pass itself is over, so the button is checked after
    // the container reports the end.
    VELMO_TRY_VERIFY(!services().isRunningLocalAnalysis(), 60000);
    EXPECT_TRUE(isEnabled(QStringLiteral("intelligence.analyse")));
    EXPECT_EQ(text(QStringLiteral("intelligence.caption")),
        QStringLiteral("Embeddings, mood tags and tempo are calculated on this computer and improve local "
                       "similarity, sequencing and AI-result refinement. Audio is never uploaded."));
}

TEST_F(SettingsOverServicesTest, WithoutAModelTheSonicLineNamesTheModelsFolder)
{
    // No model is written to the temporary home here, which is the one condition that differs from
    // the test above in how the sonic service starts.
    ASSERT_TRUE(MacLibraryStore(MacLibraryStore::defaultDirectoryPath()).save({test::makeTrack(1)}));
    MacAppServices::Factories factories = recording.factories();
    factories.sonic = MacAppServices::Factories::standard().sonic;
    ASSERT_NO_FATAL_FAILURE(open(std::move(factories)));

    reveal(QStringLiteral("intelligence.sonicStatus"));
    EXPECT_EQ(text(QStringLiteral("intelligence.sonicStatus")),
        QStringLiteral("No music-tagging model is installed. To analyse your library, put MSD_musicnn.vmodel in "
                       "%1/app.velmo.mac/models and restart Velmo.")
            .arg(home.dataHome()));
    // There is a track to analyse, so it is the missing model that disables the button.
    EXPECT_FALSE(isEnabled(QStringLiteral("intelligence.analyse")));
}
