// The generated-cover flow against the fake Gemini on loopback: the image
// request, the dialog's states and waits on a clock moved by hand, the
// normalised cover reaching the store, removal, and every failure's alert.
#include "platform/app_paths.h"
#include "tests/support/fake_gemini.h"
#include "tests/support/gemini_rig.h"
#include "tests/support/manual_player_clock.h"
#include "tests/support/qt_waits.h"
#include "tests/support/temp_home.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/unwritable_folder.h"
#include "velmo/ai/ai_config.h"
#include "velmo/artworkmotion/cover_image_generator.h"
#include "velmo/artworkmotion/generated_cover_jpeg.h"
#include "velmo/artworkmotion/generated_cover_sheet.h"
#include "velmo/artworkmotion/generated_covers.h"
#include "velmo/artworkmotion/station_cover_controls_model.h"
#include "velmo/artworkmotion/station_cover_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// Answers with a fixed key, so the key check passes without anything being stored. The on and off
// switches are still read from the defaults, which is how the tests below turn Gemini off.
class KeyedConfig : public AIConfig {
public:
    bool hasKey() const override { return true; }
    QCoro::Task<std::optional<QString>> storedAPIKey() override
    {
        co_return std::optional<QString>(QStringLiteral("test-key"));
    }
};

// Builds an answer whose first part is text and whose second holds the picture as Base64. The
// generator therefore has to look past the text to find the image.
QByteArray imageAnswer(const QByteArray &image, const QString &type = QStringLiteral("image/png"))
{
    return test::FakeGemini::candidateAnswer(QJsonArray {test::FakeGemini::part(QStringLiteral("Here it is.")),
        QJsonObject {{QStringLiteral("inlineData"),
            QJsonObject {{QStringLiteral("mimeType"), type},
                {QStringLiteral("data"), QString::fromLatin1(image.toBase64())}}}}});
}

const QString kDecade = QStringLiteral("decade:1960");

// Carries a cover from the dialog to the store in three steps that must run in order: open,
// generate, useAndSave. Answers from the fake server arrive in real time, while the sheet's own
// waits pass only when sheetClock is advanced. What is used here without being declared, such as
// defaults, transport and gemini, comes from the base classes.
class GeneratedCoverTest : public test::TempHomeTest, protected test::GeminiRig {
protected:
    void SetUp() override { defaults.set(AIConfig::kGeminiEnabledKey, true); }

    // A station's controls over the store, as the radio screen places them.
    std::unique_ptr<StationCoverControlsModel> controls()
    {
        // The model is given the address of the fixture's covers, so it must not outlive the
        // fixture. Title and context are what the sheet turns into its two concepts.
        auto model = std::make_unique<StationCoverControlsModel>();
        model->setCovers(&covers);
        model->setKey(kDecade);
        model->setTitle(QStringLiteral("1960s Radio"));
        model->setContext(QStringLiteral("Songs from the 1960s in your library"));
        return model;
    }

    // Present, then the 0.3 s wait: the dialog opens.
    void open(GeneratedCoverSheet &sheet)
    {
        sheet.present();
        sheetClock.advance(GeneratedCoverSheet::kOpeningWait);
        // A failed ASSERT in a helper leaves only the helper, and the calling test carries on. The
        // same holds for the two helpers below.
        ASSERT_TRUE(sheet.systemPresented());
    }

    // Generate and wait for the answer (15 s of real time at most).
    void generate(GeneratedCoverSheet &sheet)
    {
        // An answer must already be queued on the fake server. The generating flag is up as soon
        // as the call returns, so the wait that follows cannot pass before the request has begun.
        sheet.generate();
        ASSERT_TRUE(sheet.generating());
        VELMO_TRY_VERIFY(!sheet.generating(), 15000);
    }

    // Use the picture, wait for its normalisation and then the 0.35 s.
    void useAndSave(GeneratedCoverSheet &sheet)
    {
        // Closes the dialog at once but keeps the accepted bytes while they are normalised.
        sheet.use();
        ASSERT_FALSE(sheet.systemPresented());
        ASSERT_TRUE(sheet.hasAcceptedData());
        // The saving wait starts only when normalisation is done, and the pending timer is the
        // sign of it. Advancing the clock earlier would use up the time before the timer exists,
        // and the save would not come.
        VELMO_TRY_VERIFY(sheetClock.pendingTimers() > 0, 15000);
        // Stops 0.01 s short, at 0.34 of 0.35 s, to show that the data is still held. The last
        // hundredth then runs the save and clears the data, whether or not the save succeeds.
        sheetClock.advance(GeneratedCoverSheet::kSavingWait - 0.01);
        ASSERT_TRUE(sheet.hasAcceptedData());
        sheetClock.advance(0.01);
        ASSERT_FALSE(sheet.hasAcceptedData());
    }

    // Members are built in the order they are declared, and each is handed to a later one: config
    // to the generator, then store, generator and clock to covers. Reordering them would pass on
    // objects not yet built.
    KeyedConfig config;
    CoverImageGenerator generator {{defaults, config, transport}};
    test::ManualPlayerClock sheetClock;
    StationCoverStore store {StationCoverStore::defaultPath()};
    GeneratedCovers covers {store, generator, sheetClock};
};

} // namespace

TEST_F(GeneratedCoverTest, ASketchAsksTheImageModelForOneSquareImageOfBothConcepts)
{
    const QByteArray png = test::solidImage({512, 512}, QColor(200, 120, 40), "PNG");
    // Queued before the dialog opens, so the answer is ready when the request arrives.
    gemini.answer(test::FakeHttpResponse::json(imageAnswer(png)));
    auto station = controls();
    GeneratedCoverSheet &sheet = *station->sheet();
    open(sheet);
    EXPECT_EQ(sheet.styles(), (QStringList {"Any", "Illustration", "Sketch", "Animation"}));
    EXPECT_EQ(sheet.styleIndex(), 0);
    EXPECT_EQ(sheet.concepts(),
        (QStringList {"Square music cover artwork for 1960s Radio", "Songs from the 1960s in your library"}));
    // Index 2 is Sketch in the list checked above, and the prompt has to name it further down.
    sheet.setStyleIndex(2);
    generate(sheet);

    const QList<test::RecordedRequest> requests = gemini.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path, "/v1beta/models/gemini-2.5-flash-image:generateContent");
    const QJsonObject body = QJsonDocument::fromJson(requests[0].body).object();
    const QJsonObject config = body.value("generationConfig").toObject();
    EXPECT_EQ(config.value("responseModalities").toArray(), (QJsonArray {"IMAGE"}));
    EXPECT_EQ(config.value("imageConfig").toObject().value("aspectRatio").toString(), "1:1");
    // Looking up a missing member or index in Qt's JSON types gives an undefined value, which ends
    // as an empty string. A request of another shape therefore fails the text checks below and
    // does not crash.
    const QString text = body.value("contents")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("parts")
                             .toArray()
                             .at(0)
                             .toObject()
                             .value("text")
                             .toString();
    EXPECT_TRUE(text.contains("Square music cover artwork for 1960s Radio"));
    EXPECT_TRUE(text.contains("Songs from the 1960s in your library"));
    EXPECT_TRUE(text.contains("sketch", Qt::CaseInsensitive));

    // The answer's picture previews as it came.
    EXPECT_EQ(sheet.preview(), png);
    // The preview keeps the PNG type of the answer. Conversion to JPEG belongs to use(), not to
    // generating.
    EXPECT_TRUE(sheet.previewSource().startsWith("data:image/png;base64,"));
    EXPECT_TRUE(sheet.canUse());
    EXPECT_TRUE(sheet.generationError().isEmpty());
}

TEST_F(GeneratedCoverTest, UseStoresTheNormalisedJPEGUnderTheKeyAndRemovalWritesAnEmptyObject)
{
    // Larger than the normaliser's 1600 pixels on the longer side, and a PNG, so storing the
    // answer unchanged could not pass the comparison below.
    const QByteArray png = test::solidImage({4000, 3000}, QColor(30, 140, 90), "PNG");
    gemini.answer(test::FakeHttpResponse::json(imageAnswer(png)));
    auto station = controls();
    QSignalSpy coverShown(station.get(), &StationCoverControlsModel::hasCoverChanged);
    GeneratedCoverSheet &sheet = *station->sheet();
    EXPECT_FALSE(station->hasCover());
    open(sheet);
    generate(sheet);
    useAndSave(sheet);

    // The expected bytes come from the same normaliser run on the same picture, which allows a
    // byte for byte comparison with the store.
    const std::optional<QByteArray> jpeg = generatedCoverJPEG(png);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(store.covers().value(kDecade), *jpeg);
    EXPECT_EQ(QJsonDocument::fromJson(test::readFile(store.path())).object().value(kDecade).toString(),
        QString::fromLatin1(jpeg->toBase64()));
    EXPECT_TRUE(station->hasCover());
    // At least one signal is asked for, so the test does not fix how often the model repeats it.
    EXPECT_GE(coverShown.count(), 1);
    EXPECT_TRUE(sheet.error().isEmpty());
    EXPECT_FALSE(sheet.presented());

    // Removing the only cover leaves a file with an empty object; the file itself is not deleted.
    station->remove();
    EXPECT_FALSE(station->hasCover());
    EXPECT_FALSE(station->removalFailed());
    EXPECT_EQ(test::readFile(store.path()), "{}");
}

TEST_F(GeneratedCoverTest, ARemovalThatCannotWriteKeepsTheCoverAndShowsItsAlert)
{
    // Saved straight into the store, since this test needs a cover to remove and not the flow that
    // makes one.
    ASSERT_TRUE(store.save(test::solidImage({64, 64}, Qt::red, "JPEG"), kDecade));
    auto station = controls();
    ASSERT_TRUE(station->hasCover());
    {
        test::ScopedUnwritableFolder unwritable(AppPaths::applicationSupportDirectory());
        // Where the folder could not be made unwritable, the removal would succeed and the checks
        // below would mean nothing.
        if (!unwritable.active())
            GTEST_SKIP() << "the folder stays writable here";
        station->remove();
    }
    // Checked after the folder is writable again: the failure stays set until the alert is
    // dismissed.
    EXPECT_TRUE(station->removalFailed());
    EXPECT_EQ(station->removalAlertTitle(), "Artwork Not Removed");
    EXPECT_EQ(station->removalAlertMessage(), "Your current artwork is unchanged. Please try again.");
    EXPECT_EQ(station->removeLabel(), "Remove artwork for 1960s Radio");
    EXPECT_TRUE(station->hasCover());
    station->dismissRemovalAlert();
    EXPECT_FALSE(station->removalFailed());
}

TEST_F(GeneratedCoverTest, WhenGeminiIsNotReadyTheAlertSaysWhyAndNothingIsSent)
{
    struct Case {
        const char *name;
        std::function<void()> setUp;
        QString message;
    };
    // The cases run in this order on the same defaults, so a switch set by one is still set in the
    // next.
    const Case cases[] = {
        {"online features off", [this] { defaults.set(OnlineFeatures::kEnabledKey, false); },
            "Google Gemini is paused because Online Features are off. Your current artwork is unchanged."},
        {"gemini off",
            [this] {
                // Undoes the first case, so that the Gemini switch is the only one off.
                defaults.set(OnlineFeatures::kEnabledKey, true);
                defaults.set(AIConfig::kGeminiEnabledKey, false);
            },
            "Enable Google Gemini to use AI in this edition. Your current artwork is unchanged."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        auto station = controls();
        GeneratedCoverSheet &sheet = *station->sheet();
        // The refusal comes within the call itself: the flow does not start and the error is
        // filled in before any time passes.
        sheet.present();
        EXPECT_FALSE(sheet.presented());
        EXPECT_EQ(sheet.error(), c.message);
        // One second is well past the 0.3 s opening wait, so a timer left running would open the
        // dialog here.
        sheetClock.advance(1);
        EXPECT_FALSE(sheet.systemPresented());
        sheet.dismissError();
        EXPECT_TRUE(sheet.error().isEmpty());
    }
    EXPECT_TRUE(gemini.requests().isEmpty());
}

TEST_F(GeneratedCoverTest, TheDialogOpensOnceAfterItsWaitAndNeverOnceTheFlowWentAway)
{
    auto station = controls();
    GeneratedCoverSheet &sheet = *station->sheet();
    // Counts changes in both directions, so closing an open dialog adds one as well. That is why
    // the count is taken before close() and cleared before the next part.
    QSignalSpy opened(&sheet, &GeneratedCoverSheet::systemPresentedChanged);

    // Two quick taps: one flow, one opening.
    sheet.present();
    // The taps come at 0 and 0.2 s. At 0.29 s the dialog is still closed and at 0.3 s it opens, so
    // the second tap neither restarts the wait, which would end at 0.5 s, nor adds an opening of
    // its own.
    sheetClock.advance(0.2);
    sheet.present();
    sheetClock.advance(0.09);
    EXPECT_FALSE(sheet.systemPresented());
    sheetClock.advance(0.01);
    EXPECT_TRUE(sheet.systemPresented());
    sheetClock.advance(1);
    EXPECT_EQ(opened.count(), 1);

    // Cancel closes the dialog and ends the flow.
    sheet.close();
    EXPECT_FALSE(sheet.systemPresented());
    EXPECT_FALSE(sheet.presented());

    // Cancelled during the wait: it never opens.
    opened.clear();
    sheet.present();
    sheetClock.advance(0.1);
    // Cancelled at 0.1 s, inside the wait. The clock then runs to 1.1 s and queued events are
    // handled, so a late opening would be counted.
    sheet.close();
    sheetClock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened.count(), 0);

    // The controls go away during the wait: nothing opens or runs on.
    station->sheet()->present();
    // Destroys the sheet along with its controls. The reference taken at the top is dangling from
    // here on, so the checks below ask only the clock and the server.
    station.reset();
    sheetClock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(sheetClock.pendingTimers(), 0u);
    EXPECT_TRUE(gemini.requests().isEmpty());
}

TEST_F(GeneratedCoverTest, AFailedGenerationShowsTheSentenceInTheDialogToTryAgain)
{
    // Status 503 is reported as a service failure. The dialog stays open, so generate() can be
    // called again without a new present().
    gemini.answer(test::FakeHttpResponse::json("{\"error\":{}}", 503));
    auto station = controls();
    GeneratedCoverSheet &sheet = *station->sheet();
    open(sheet);
    generate(sheet);
    EXPECT_EQ(sheet.generationError(), description(GeminiFailure::service));
    EXPECT_FALSE(sheet.canUse());
    EXPECT_TRUE(sheet.systemPresented());

    // An answer without a picture: the model declined.
    gemini.answerText(QStringLiteral("I would rather describe it."));
    generate(sheet);
    EXPECT_EQ(sheet.generationError(), description(GeminiFailure::refused));

    // A success clears the sentence left by the two failures. error() is the alert outside the
    // dialog and stays empty throughout, unlike generationError().
    gemini.answer(test::FakeHttpResponse::json(imageAnswer(test::solidImage({64, 64}, Qt::blue, "PNG"))));
    generate(sheet);
    EXPECT_TRUE(sheet.generationError().isEmpty());
    EXPECT_TRUE(sheet.canUse());
    EXPECT_TRUE(sheet.error().isEmpty());
    // One request for each of the three calls: a failure is not retried without the user asking.
    EXPECT_EQ(gemini.requests().size(), 3);
}

TEST_F(GeneratedCoverTest, ARejectedPictureOrAFailedSaveEndsInTheAlertWithTheAcceptedDataCleared)
{
    struct Case {
        const char *name;
        QByteArray picture;
        Result<void> saved;
        QString message;
    };
    // The first picture is too narrow for the normaliser, so its save result is never asked for.
    // The second passes and reaches a save that fails.
    const Case cases[] = {
        {"20 x 2000", test::solidImage({20, 2000}, Qt::green, "PNG"), {},
            "The generated image could not be read. Your current artwork is unchanged. Please try again."},
        {"save fails", test::solidImage({64, 64}, Qt::green, "PNG"), Error::failure("disk full"),
            "The artwork could not be saved. Please try again."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gemini.answer(test::FakeHttpResponse::json(imageAnswer(c.picture)));
        // Built without station controls: the save function set below takes the place of the store
        // and lets each case choose the result.
        GeneratedCoverSheet sheet(generator, sheetClock);
        sheet.setCover(QStringLiteral("Night Drive"), QStringLiteral("Late synth songs"));
        int saves = 0;
        sheet.setSave([&](const QByteArray &) {
            ++saves;
            return c.saved;
        });
        open(sheet);
        generate(sheet);
        useAndSave(sheet);
        EXPECT_EQ(sheet.error(), c.message);
        // Only the failed save reaches the function, once. The unreadable picture ends before it,
        // with a count of 0.
        EXPECT_EQ(saves, c.message == GeneratedCoverSheet::kNotSaved ? 1 : 0);
        // Nothing left to save again.
        sheetClock.advance(5);
        EXPECT_EQ(saves, c.message == GeneratedCoverSheet::kNotSaved ? 1 : 0);
        // After the alert the hint still names the title given to setCover.
        EXPECT_EQ(sheet.hint(), "Create custom artwork for Night Drive with Google Gemini");
    }
}
