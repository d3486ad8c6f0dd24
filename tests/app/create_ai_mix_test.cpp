// "Create AI Mix" from the desktop: the application itself (its entry, its
// container and its main window) on the test session bus and the private
// Xvfb, over a library of generated files and the fake Gemini on loopback;
// and the question the desktop action asks.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/settings_fixture.h"
#include "tests/support/temp_home.h"
#include "tests/support/view_harness.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/mix_intent_request_center.h"
#include "velmo/app/application.h"
#include "velmo/app/mac_app_bus.h"
#include "velmo/app/mac_app_services.h"
#include "velmo/app/mix_prompt_dialog.h"
#include "velmo/library/mac_library.h"
#include "velmo/library/mac_library_store.h"
#include "velmo/library/track_reader.h"
#include "velmo/online/online_endpoints.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The result of one gdbus run: its exit code, which is nonzero for a refused call, and its two
// output streams kept apart. Answers are then looked for in output and D-Bus errors in errors.
struct Answer {
    int status = -1;
    QString output;
    QString errors;
};

// gdbus's call of CreateAIMix; this process's event loop serves it meanwhile.
Answer createAIMix(const QString &prompt)
{
    // The wait has to turn the event loop. QProcess::waitForFinished() would block this thread,
    // and the call could then never be answered, because the application that serves it runs on
    // the same thread.
    QProcess gdbus;
    // The prompt travels as an argument of its own with no shell between, so blanks and line ends
    // in it survive for the tests that depend on them.
    gdbus.start(QStringLiteral("gdbus"),
        {"call", "--session", "--dest", "app.velmo.mac", "--object-path", "/app/velmo/mac", "--method",
            "app.velmo.mac.Intents.CreateAIMix", prompt});
    EXPECT_TRUE(QTest::qWaitFor([&gdbus] { return gdbus.state() == QProcess::NotRunning; }, 30000));
    return {gdbus.exitCode(), QString::fromUtf8(gdbus.readAllStandardOutput()),
        QString::fromUtf8(gdbus.readAllStandardError())};
}

// Gives null until a visible top-level window named "main" exists, so it can be called at any
// point of the start-up.
QQuickWindow *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("main") && window->isVisible())
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// An item of the shown main window, when there is one.
QQuickItem *shown(const QString &name)
{
    // A missing window, a missing item and a hidden item all give null. That makes the function
    // usable both as a condition to poll and as a check that something is not on screen.
    QQuickWindow *window = mainWindow();
    QQuickItem *item = window ? test::ViewHarness::findUnder(window->contentItem(), name) : nullptr;
    return item && item->isVisible() ? item : nullptr;
}

const QString kDialog = QStringLiteral(
    "Your mix request is open in Velmo. You can follow its progress, then choose Play or Save to Library.");

// Preferences and library have to be on disk before runApplication() starts the application, which
// loads them from the test home. SetUp writes the first, and a test calls writeLibrary() for the
// second.
class CreateAIMixTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        UserDefaults defaults(UserDefaults::standardFilePath());
        defaults.set(OnlineFeatures::kEnabledKey, true);
        defaults.set(AIConfig::kGeminiEnabledKey, true);
        // With the welcome album marked as already seeded, the wait for exactly three tracks
        // counts the generated songs alone.
        defaults.set(MacAppServices::kWelcomeAlbumSeededKey, true);
        // Flushes the values to the file, because the application reads them through a defaults
        // object of its own.
        ASSERT_TRUE(defaults.synchronize());
    }

    // Three one-second songs in the library folder of this home.
    void writeLibrary()
    {
        QList<MacTrack> tracks;
        for (int number = 1; number <= 3; ++number) {
            const QString path = home.filePath(QStringLiteral("music/song-%1.mp3").arg(number));
            // QFile::copy neither creates folders nor overwrites a file, so the folder is made
            // first and the copy relies on the home being new.
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(QFile::copy(test::makeMedia(QStringLiteral("mix-intent-%1.mp3").arg(number),
                                        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libmp3lame",
                                            "-b:a", "32k", "-metadata", QStringLiteral("title=Rain %1").arg(number),
                                            "-metadata", QStringLiteral("artist=Artist %1").arg(number)}),
                path));
            // Reads the tags back from the copied file, so the saved records point at files inside
            // this home and carry the titles "Rain 1" to "Rain 3".
            const std::optional<MacTrack> track = TrackReader::read(path, false);
            ASSERT_TRUE(track);
            tracks << *track;
        }
        const QString folder = QDir(home.dataHome()).filePath(QStringLiteral("app.velmo.mac"));
        ASSERT_TRUE(MacLibraryStore(folder).save(tracks));
    }

    // Runs the application in this process with the fake Gemini as its only
    // online service and a key in memory; `whileRunning` runs inside its
    // event loop, then the application quits.
    void runApplication(const std::function<void()> &whileRunning)
    {
        // Starts from the standard factories and replaces just the endpoints and the AI
        // configuration. They have to be installed before velmo::runApplication() below builds the
        // services from them.
        MacAppServices::Factories factories = MacAppServices::Factories::standard();
        factories.endpoints = [this] { return OnlineEndpoints({.gemini = gemini.baseUrl().toString()}); };
        factories.aiConfig = [this](UserDefaults &) {
            auto made = std::make_unique<test::FakeAIConfig>();
            made->setStoredKey(QStringLiteral("test-key"));
            // Ownership goes to the caller with the return. The plain pointer is kept so that a
            // test can take the key away while the application runs, and it must not be used after
            // the application has ended.
            config = made.get();
            return made;
        };
        MacAppServices::setSharedFactories(std::move(factories));
        // The zero timer fires once the event loop is turning. An ASSERT that fails inside
        // whileRunning returns from that function alone, so quit() is still reached and the
        // application does not hang.
        QTimer::singleShot(0, [whileRunning] {
            whileRunning();
            QCoreApplication::quit();
        });
        EXPECT_EQ(velmo::runApplication(*qApp), 0);
    }

    test::FakeGemini gemini;
    test::FakeAIConfig *config = nullptr;
};

} // namespace

TEST_F(CreateAIMixTest, OpensTheRequestOverTheBusAndTheMainWindowRunsIt)
{
    ASSERT_NO_FATAL_FAILURE(writeLibrary());
    // The reply is held for 1.5 seconds, which leaves time to see the progress view before the
    // result replaces it. Its three candidate numbers match the three songs of the library.
    gemini.answer(test::FakeHttpResponse(200, {{"Content-Type", "application/json"}},
        test::FakeGemini::textAnswer(
            QStringLiteral(R"({"title":"Rain Songs","vibe":"Grey and slow.","candidateTrackNumbers":[1,2,3]})")),
        1500));
    runApplication([this] {
        // The bus name shows that the application can be called; a gdbus call made sooner could
        // find nobody to answer it.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("app.velmo.mac"));
            },
            30000));
        MacAppServices &services = MacAppServices::shared();
        ASSERT_TRUE(QTest::qWaitFor([&] { return services.library().tracks().size() == 3; }, 30000));

        // Three spaces count as no prompt at all: the call is refused by name and no request is
        // left open.
        const Answer blank = createAIMix(QStringLiteral("   "));
        EXPECT_NE(blank.status, 0);
        EXPECT_TRUE(blank.errors.contains(
            QLatin1String("app.velmo.mac.Error.EmptyPrompt: Describe the mix you would like to create.")))
            << blank.errors.toStdString();
        EXPECT_FALSE(services.mixRequests().request());

        const Answer opened = createAIMix(QStringLiteral("rainy sunday"));
        EXPECT_EQ(opened.status, 0) << opened.errors.toStdString();
        // gdbus prints the reply as a tuple of one string, hence the quotes and the comma, and
        // ends it with a newline that trimmed() removes.
        EXPECT_EQ(opened.output.trimmed(), QStringLiteral("('%1',)").arg(kDialog));
        ASSERT_TRUE(QTest::qWaitFor([] { return shown(QStringLiteral("intentMixProgress")); }, 10000));
        EXPECT_EQ(shown(QStringLiteral("intentMixPrompt"))->property("text"), QStringLiteral("rainy sunday"));
        // The finished mix in the AI mixes screen, without its composer.
        ASSERT_TRUE(QTest::qWaitFor([] { return shown(QStringLiteral("aiMixes.result")); }, 30000))
            << services.mixRequests().errorMessageText().toStdString();
        EXPECT_EQ(shown(QStringLiteral("aiMixes.title"))->property("text"), QStringLiteral("Rain Songs"));
        EXPECT_EQ(shown(QStringLiteral("aiMixes.caption"))->property("text"), QStringLiteral("AI MIX \u00b7 3 SONGS"));
        EXPECT_FALSE(shown(QStringLiteral("aiMixes.composer")));
        EXPECT_TRUE(shown(QStringLiteral("aiMixes.save")));
        EXPECT_EQ(gemini.requests().size(), 1);

        // Differs from the open request only in the white space around it, so it gets the same
        // answer again and not the busy error. A different prompt, "party", is turned away while
        // the first is open.
        const Answer again = createAIMix(QStringLiteral(" rainy sunday\n"));
        EXPECT_EQ(again.output.trimmed(), QStringLiteral("('%1',)").arg(kDialog)) << again.errors.toStdString();
        const Answer party = createAIMix(QStringLiteral("party"));
        EXPECT_TRUE(party.errors.contains(QLatin1String(
            "app.velmo.mac.Error.Busy: A mix request is already open in Velmo. Finish or close it before starting a "
            "different mix.")))
            << party.errors.toStdString();
        // Gives a stray second request time to arrive before the count is checked again.
        QTest::qWait(100);
        EXPECT_EQ(gemini.requests().size(), 1);

        // Done; then Gemini on without a key, then no music as well.
        QQuickItem *done = shown(QStringLiteral("closeIntentMix"));
        ASSERT_TRUE(done);
        // The click is sent to the window, so the centre of the button is first mapped from its
        // own coordinates to those of the scene.
        QTest::mouseClick(mainWindow(), Qt::LeftButton, {},
            done->mapToScene(QPointF(done->width() / 2, done->height() / 2)).toPoint());
        // The request must be gone before the next calls, or "party" would be refused as busy once
        // more and the later errors would never show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !services.mixRequests().request(); }, 5000));
        config->setStoredKey(std::nullopt);
        const Answer noKey = createAIMix(QStringLiteral("party"));
        EXPECT_TRUE(noKey.errors.contains(
            QLatin1String("app.velmo.mac.Error.AIUnavailable: Add your Google AI Studio API key to use Gemini.")))
            << noKey.errors.toStdString();
        // The key is still missing at this point, so the answer also fixes the order of the
        // checks: an empty library is reported ahead of an unavailable AI.
        services.library().setTracks({});
        const Answer noMusic = createAIMix(QStringLiteral("party"));
        EXPECT_TRUE(noMusic.errors.contains(
            QLatin1String("app.velmo.mac.Error.EmptyLibrary: Add music files to your library before creating a mix.")))
            << noMusic.errors.toStdString();
        EXPECT_FALSE(services.mixRequests().request());
        EXPECT_FALSE(shown(QStringLiteral("mixRequestSheet")));
    });
}

// The desktop action brings no prompt: the dialog asks for it; OK hands it
// on, Cancel leaves a plain launch.
TEST(MixPromptDialog, AsksForThePrompt)
{
    const test::ScopedTempHome home;
    // std::get throws if the arguments parse to anything but a launch request, which fails the
    // test at once.
    const LaunchRequest action
        = std::get<LaunchRequest>(parseLaunchArguments({QStringLiteral("--intent=CreateAIMix")}));
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        // Stands in for the user: it types the same prompt in both rounds and returns it for OK,
        // or nothing for Cancel.
        const LaunchRequest completed = completeLaunchRequest(action, [accept]() -> std::optional<QString> {
            MixPromptDialog dialog;
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create AI Mix"));
            EXPECT_EQ(dialog.labelText(), QStringLiteral("What kind of mix would you like?"));
            auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("mixPromptDialog.prompt"));
            // ASSERT cannot be used in a lambda that returns a value, so a failed check is
            // followed by an explicit return before the pointer is used.
            EXPECT_TRUE(field);
            if (!field)
                return std::nullopt;
            EXPECT_EQ(field->accessibleName(), QStringLiteral("Prompt"));
            QTest::keyClicks(field, QStringLiteral("late night"));
            const auto *buttons = dialog.findChild<QDialogButtonBox *>();
            QPushButton *button
                = buttons ? buttons->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel) : nullptr;
            EXPECT_TRUE(button);
            if (!button)
                return std::nullopt;
            EXPECT_EQ(button->text(), accept ? QStringLiteral("OK") : QStringLiteral("Cancel"));
            // The dialog was opened with show() and not exec(), so the click is handled right here
            // and the result can be read on the next line.
            QTest::mouseClick(button, Qt::LeftButton);
            if (dialog.result() != QDialog::Accepted)
                return std::nullopt;
            return dialog.textValue();
        });
        // OK gives an intent request that carries "late night". Cancel drops the intent along with
        // the typed text, leaving a default request.
        if (accept)
            EXPECT_EQ(completed,
                (LaunchRequest {
                    LaunchRequest::Kind::intent, QStringLiteral("CreateAIMix"), QStringLiteral("late night")}));
        else
            EXPECT_EQ(completed, LaunchRequest {});
    }
}
