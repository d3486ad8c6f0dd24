// The routing of AI requests: availability, prompt fitting, artwork errors.
#include "platform/online_features.h"
#include "platform/user_defaults.h"
#include "tests/support/run_on_clock.h"
#include "tests/support/temp_home.h"
#include "velmo/ai/ai_config.h"
#include "velmo/ai/apple_ai_request.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace velmo;
using Availability = AppleAIRequest::Availability;
using Prompt = AppleAIRequest::Prompt;
using FittedRequest = AppleAIRequest::FittedRequest;

namespace {

// Checks three steps around an AI request without sending one. Stored switches and the presence of
// a key are turned into an availability, with its sentence and its routes; a prompt is fitted to a
// byte budget by dropping catalogue rows from the end; and failures are turned into the artwork
// messages and kinds. The first and last parts run over tables of cases, while the fitting tests
// wait on a coroutine and take their budgets from the prompt's own text, so they sit exactly on
// the limits.
const QString kPaused = QStringLiteral("Google Gemini is paused because Online Features are off.");
const QString kEnable = QStringLiteral("Enable Google Gemini to use AI in this edition.");
const QString kAddKey = QStringLiteral("Add your Google AI Studio API key to use Gemini.");
const QString kReady
    = QStringLiteral("Google Gemini is ready. Your Google account's model availability and usage limits apply.");

class AvailabilityTest : public test::TempHomeTest {
protected:
    UserDefaults defaults {UserDefaults::standardFilePath()};
};

// Crosses three online values with six switch and key rows, 18 cases in all. They share one
// defaults store, so each case must set or remove both settings, or the previous case would leak
// into it.
TEST_F(AvailabilityTest, RoutesAndSentencesFollowTheSwitchesAndTheKey)
{
    // By "ai.gemini.enabled" and whether a key is stored, with online features on.
    const struct {
        // No value means the setting was never stored. It gives the same sentence as false: Gemini
        // has to be switched on explicitly.
        std::optional<bool> geminiSwitch;
        bool hasKey;
        QString sentence;
    } onlineRows[] = {
        {std::nullopt, false, kEnable},
        {std::nullopt, true, kEnable},
        {false, false, kEnable},
        {false, true, kEnable},
        {true, false, kAddKey},
        {true, true, kReady},
    };
    // The string "false" is the trap: QVariant would convert it to a false bool, yet it must count
    // as online.
    const struct {
        const char *name;
        std::optional<QVariant> online;
    } onlineValues[] = {
        {"off", QVariant(false)},
        {"a string", QVariant(QStringLiteral("false"))},
        {"absent", std::nullopt},
    };
    for (const auto &online : onlineValues) {
        for (const auto &row : onlineRows) {
            SCOPED_TRACE(::testing::Message()
                << online.name << " switch " << row.geminiSwitch.value_or(-1) << " key " << row.hasKey);
            // Absent has to be a real removal, because storing a default value would test a
            // different case.
            if (online.online)
                defaults.set(OnlineFeatures::kEnabledKey, *online.online);
            else
                defaults.remove(OnlineFeatures::kEnabledKey);
            if (row.geminiSwitch)
                defaults.set(AIConfig::kGeminiEnabledKey, *row.geminiSwitch);
            else
                defaults.remove(AIConfig::kGeminiEnabledKey);

            const Availability availability = Availability::current(defaults, row.hasKey);
            // Only a stored value of type bool that is false turns the features off. The type
            // check comes before toBool, so the string row and the absent row both stay online.
            const bool off = online.online && online.online->typeId() == QMetaType::Bool && !online.online->toBool();
            // Being offline outranks the row: even with the switch on and a key stored, the
            // sentence is the paused one.
            const QString sentence = off ? kPaused : row.sentence;
            EXPECT_EQ(availability.online, !off);
            EXPECT_EQ(availability.statusText(), sentence);
            // The direct message is filled in every case, the ready one included, so its presence
            // alone does not mean that a request is blocked.
            EXPECT_EQ(availability.directMessage.value_or(QString()), sentence);
            // Of the four sentences only the ready one comes with a route, and Gemini is then the
            // single entry; the others give an empty list.
            EXPECT_EQ(availability.routes(true),
                sentence == kReady ? QList<AppleAIRequest::Route> {AppleAIRequest::Route::gemini}
                                   : QList<AppleAIRequest::Route> {});
            EXPECT_FALSE(availability.local || availability.cloud || availability.cloudEnabled
                || availability.quotaReached || availability.cloudAuthorised);
        }
    }
}

class PromptFittingTest : public ::testing::Test {
protected:
    // Waits for the fitting by running the event loop. A timeout gives a general failure rather
    // than inputTooLarge, so a fitting that hangs cannot pass for a rejected budget.
    static AIResult<FittedRequest> fit(const Prompt &prompt, qint64 budget, CancellationToken cancel = {})
    {
        // Held jointly with the coroutine, which can still be running after a timeout has ended
        // this call.
        const auto result = std::make_shared<std::optional<AIResult<FittedRequest>>>();
        QCoro::Task<> running = test::detail::keepResult(AppleAIRequest::perform(prompt, budget, cancel), result);
        if (!QTest::qWaitFor([&] { return result->has_value(); }, 15000))
            return AIFailure(Error::failure(QStringLiteral("the fitting did not end")));
        return **result;
    }
    // Budgets are in UTF-8 bytes, not QString units: "Été" is 3 units but 5 bytes.
    static qint64 bytes(const QString &text) { return text.toUtf8().size(); }
    static bool tooLarge(const AIResult<FittedRequest> &result)
    {
        return !result.ok() && result.failure().request() == AIRequestFailure::inputTooLarge();
    }
};

TEST_F(PromptFittingTest, TheUserTextCarriesTheCatalogueLineTheSubsetSentenceAndTheRows)
{
    // The first line of the catalogue text becomes the header, and the remaining lines become the
    // rows.
    const Prompt prompt = Prompt::make(
        QStringLiteral("Be brief."), QStringLiteral("Calm songs"), QStringLiteral("#\tTitle\n1\tA\n2\tB\n3\tC"));
    EXPECT_EQ(prompt.header, QStringLiteral("#\tTitle"));
    EXPECT_EQ(prompt.catalogue, (QStringList {QStringLiteral("1\tA"), QStringLiteral("2\tB"), QStringLiteral("3\tC")}));
    EXPECT_EQ(prompt.userText(3),
        QStringLiteral("Calm songs\n\nCatalogue: 3 of 3 candidate tracks. This may be a retrieved subset. Never infer "
                       "complete-library counts or absence from it.\n#\tTitle\n1\tA\n2\tB\n3\tC"));
    // The second number stays the full row count when rows are left out, so the model is told 1 of
    // 3.
    EXPECT_EQ(prompt.userText(1),
        QStringLiteral("Calm songs\n\nCatalogue: 1 of 3 candidate tracks. This may be a retrieved subset. Never infer "
                       "complete-library counts or absence from it.\n#\tTitle\n1\tA"));

    // With no catalogue there is neither sentence nor header, and asking for five rows changes
    // nothing.
    const Prompt bare = Prompt::make(QStringLiteral("i"), QStringLiteral("Just this"), QString());
    EXPECT_TRUE(bare.catalogue.isEmpty());
    EXPECT_EQ(bare.userText(5), QStringLiteral("Just this"));
}

TEST_F(PromptFittingTest, FitsTheMostLeadingRowsTheBudgetAllows)
{
    // The ID is the first field after any leading tabs, with an optional sign. "+7" gives 7, "x"
    // gives none, the second 7 merges in the set and the last row gives 12: five rows, three IDs.
    const Prompt prompt = Prompt::make(QString(), QStringLiteral("Mix"),
        QStringLiteral("#\tTitle\n+7\tÉté\n-3\tB\nx\tnot an id\n7\trepeat\n\t\t12\tled by tabs"));
    // The exact size of the text with all five rows, and so the smallest budget that keeps them.
    const qint64 all = bytes(prompt.userText(5));

    const AIResult<FittedRequest> whole = fit(prompt, all);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole->userText, prompt.userText(5));
    EXPECT_EQ(whole->rowCount, 5);
    EXPECT_EQ(whole->rowIDs, (QSet<qint64> {7, -3, 12}));

    // One byte short costs the whole last row, since rows are not cut. ID 12 goes with it; the
    // fourth row's 7 is already in the set.
    const AIResult<FittedRequest> four = fit(prompt, all - 1);
    ASSERT_TRUE(four.ok());
    EXPECT_EQ(four->rowCount, 4);
    EXPECT_EQ(four->rowIDs, (QSet<qint64> {7, -3}));

    // "Été" counts in UTF-8 bytes.
    const AIResult<FittedRequest> first = fit(prompt, bytes(prompt.userText(1)));
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first->rowCount, 1);
    // Sending no rows is not a fallback: a prompt that has a catalogue is too large once its first
    // row does not fit.
    EXPECT_TRUE(tooLarge(fit(prompt, bytes(prompt.userText(1)) - 1)));
    EXPECT_TRUE(tooLarge(fit(prompt, bytes(prompt.userText(0)) - 1)));
}

TEST_F(PromptFittingTest, BudgetsTooSmallAndCancellation)
{
    const Prompt bare = Prompt::make(QString(), QStringLiteral("Exactly"), QString());
    // "Exactly" is 7 bytes, so the limit is inclusive. With no catalogue, a row count of 0 is a
    // success.
    const AIResult<FittedRequest> exact = fit(bare, 7);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(*exact, (FittedRequest {QStringLiteral("Exactly"), {}, 0}));
    EXPECT_TRUE(tooLarge(fit(bare, 6)));
    // Zero and negative budgets are ordinary "too large" results, not a way to say "no limit".
    EXPECT_TRUE(tooLarge(fit(bare, 0)));
    EXPECT_TRUE(tooLarge(fit(bare, -1)));

    const Prompt rows = Prompt::make(QString(), QStringLiteral("Mix"), QStringLiteral("#\n1\tA\n2\tB"));
    // Cancelled before the fitting begins, and with a budget far above the text's size, so the
    // failure can only come from the token.
    CancellationSource cancel;
    cancel.cancel();
    const AIResult<FittedRequest> cancelled = fit(rows, 100'000, cancel.token());
    EXPECT_TRUE(!cancelled.ok() && cancelled.failure().isCancelled());
}

TEST(ArtworkErrorsTest, NameWhatRuns)
{
    // Failures of several types convert to AIFailure here. An unavailable failure shows its own
    // text, while a general error's "disk full" is replaced by a fixed sentence and does not reach
    // the user.
    const struct {
        AIFailure failure;
        QString message;
    } cases[] = {
        {GeminiFailure::timeout, QStringLiteral("Gemini took too long to respond. Please try again.")},
        {AIFailure::cancelled(), QStringLiteral("Artwork preparation was cancelled.")},
        {Error::failure(QStringLiteral("disk full")),
            QStringLiteral("Google Gemini’s artwork request failed unexpectedly. Please try again later.")},
        {AIRequestFailure::unavailable(QStringLiteral("Enable it.")), QStringLiteral("Enable it.")},
        {AIRequestFailure::quotaReached(), QStringLiteral("Google Gemini's usage limit was reached.")},
        {AIRequestFailure::inputTooLarge(),
            QStringLiteral("This request is too large for the available model. Shorten the request and try again.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_EQ(AppleAIRequest::artworkErrorMessage(c.failure), c.message);
    }
    using Kind = AppleAIRequest::ArtworkErrorKind;
    // Kinds are coarser than messages: a request that is too large is reported as unprocessable.
    EXPECT_EQ(AppleAIRequest::artworkErrorKind(AIRequestFailure::inputTooLarge()), Kind::unprocessable);
    EXPECT_EQ(AppleAIRequest::artworkErrorKind(AIRequestFailure::timedOut()), Kind::timeout);
    EXPECT_EQ(AppleAIRequest::artworkErrorKind(AIRequestFailure::unavailable(QString())), Kind::unavailable);
    // This text is chosen by kind alone, so unlike artworkErrorMessage it cannot carry the
    // sentence inside an unavailable failure.
    EXPECT_EQ(AppleAIRequest::text(Kind::unavailable),
        QStringLiteral("Google Gemini is currently unavailable. Check Google Gemini and Online Features in Settings."));
}

} // namespace
