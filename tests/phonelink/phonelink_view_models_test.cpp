/*
 * Checks the wording, number formatting and view states behind the connections page and the send
 * and receive sheets, without a window, server or network. The functions are called on their
 * classes, so no model object has to be set up, and several tests walk a table of inputs and
 * expected results, streaming the input or the expected text so that a failure names its row. Only
 * the sound settings test hands in a collaborator, a launcher that records what it was asked to
 * start.
 */
#include "tests/support/recording_program_launcher.h"
#include "velmo/phonelink/mac_connections_model.h"
#include "velmo/phonelink/mac_transfer_receiver_view_model.h"
#include "velmo/phonelink/mac_transfer_sheet_model.h"
#include "velmo/phonelink/receiver_activities_model.h"
#include "velmo/phonelink/transfer_sheet_rows_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmo {
namespace {

using State = TransferModel::Item::State;
using StatusView = TransferSheetRowsModel::StatusView;

// Zero, NaN and negative rates all count as unknown. Below 1000 the fraction is dropped, not
// rounded, so 999.9 gives 999 Hz; 44100 is divided by 1000 and keeps one decimal, 44.1 kHz.
TEST(ConnectionsTexts, OutputRateFollowsTheDeviceUntilARateIsKnown)
{
    const struct {
        double rate;
        const char *text;
    } cases[] = {{0, "Rate follows device"}, {std::numeric_limits<double>::quiet_NaN(), "Rate follows device"},
        {-44100, "Rate follows device"}, {500, "500 Hz"}, {999.9, "999 Hz"}, {44100, "44.1 kHz"}, {48000, "48.0 kHz"}};
    for (const auto &c : cases)
        EXPECT_EQ(MacConnectionsModel::outputRateText(c.rate), QString::fromUtf8(c.text)) << c.rate;
}

// The locale is an argument, so the results don't depend on the machine's settings. It changes
// only the digit grouping: 12345 becomes 12,345 or 12.345 while the sentence stays English. A
// negative count is treated like zero, and 1 has its own singular form.
TEST(ConnectionsTexts, SendSummaryCountsSongsWithTheLocalesGrouping)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(MacConnectionsModel::sendSummary(0, english), "Add music before sending to another device.");
    EXPECT_EQ(MacConnectionsModel::sendSummary(-3, english), "Add music before sending to another device.");
    EXPECT_EQ(MacConnectionsModel::sendSummary(1, english), "1 song available to send.");
    EXPECT_EQ(MacConnectionsModel::sendSummary(12, english), "12 songs available to send.");
    EXPECT_EQ(MacConnectionsModel::sendSummary(12345, english), "12,345 songs available to send.");
    EXPECT_EQ(MacConnectionsModel::sendSummary(12345, german), "12.345 songs available to send.");
}

// The programs are tried in a fixed order, and the mixer is started only if the settings program
// is missing. The launcher records failed attempts too, which is why a missing program still
// appears in the expected lists.
TEST(ConnectionsTexts, ChooseOutputOpensTheDesktopsSoundSettingsElseTheMixer)
{
    test::RecordingProgramLauncher launcher;
    EXPECT_TRUE(MacConnectionsModel::openSoundSettings(launcher));
    EXPECT_EQ(launcher.launches, (QList<QStringList> {{"gnome-control-center", "sound"}}));

    // The launcher keeps adding to its list, so each case has to start from an empty one.
    launcher.launches.clear();
    launcher.missing = {"gnome-control-center"};
    EXPECT_TRUE(MacConnectionsModel::openSoundSettings(launcher));
    EXPECT_EQ(launcher.launches, (QList<QStringList> {{"gnome-control-center", "sound"}, {"pavucontrol"}}));

    launcher.launches.clear();
    launcher.missing = {"gnome-control-center", "pavucontrol"};
    EXPECT_FALSE(MacConnectionsModel::openSoundSettings(launcher));
    // Both programs were tried, once each, before the call gave up and returned false.
    EXPECT_EQ(launcher.launches.size(), 2);
}

// Filtering comes before the cut to six: "12a3-4567" leaves 1234567, of which 123456 is kept.
// Scripts may be mixed, so two fullwidth digits, two Devanagari digits and " 56" become 121256.
// Input without digits gives an empty string, not an error.
TEST(TransferSheetTexts, PairingCodeKeepsTheFirstSixDecimalDigitsOfAnyScriptAsAscii)
{
    const struct {
        const char *typed;
        const char *stored;
    } cases[] = {{"12a3-4567", "123456"}, {"\u0661\u0662\u0663\u0664\u0665\u0666", "123456"},
        // Other numerals have no single digit: superscripts, fractions, Roman numerals.
        {"12\u00B23456", "123456"}, {"\u00BD\u216B9", "9"}, {"\uFF11\uFF12\u0967\u0968 56", "121256"}, {"", ""},
        {"code", ""}, {"1234567890", "123456"}};
    for (const auto &c : cases)
        EXPECT_EQ(MacTransferSheetModel::cleanedPairingCode(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored))
            << c.typed;
}

// Sending needs at least one track, no address or code message, and either a selected receiver or
// some typed host. The code message blocks sending even when a receiver is selected. The title
// does not follow these rules: it still reads "Send 0 Tracks" when the button would be disabled.
TEST(TransferSheetTexts, SendButtonTitleAndEnabling)
{
    EXPECT_EQ(MacTransferSheetModel::sendTitle(1), "Send 1 Track");
    EXPECT_EQ(MacTransferSheetModel::sendTitle(12), "Send 12 Tracks");
    EXPECT_EQ(MacTransferSheetModel::sendTitle(0), "Send 0 Tracks");

    // One text serves for both messages, since the rows vary only in whether a message is present.
    const QString message = QStringLiteral("message");
    const struct {
        int tracks;
        std::optional<QString> host;
        std::optional<QString> code;
        bool selected;
        const char *manualHost;
        bool enabled;
    } cases[] = {
        {3, {}, {}, true, "", true}, {3, {}, {}, false, "", false}, // nothing chosen, nothing typed
        {3, {}, {}, false, " ", true}, // any character counts
        {3, {}, {}, false, "10.0.0.2", true}, {0, {}, {}, true, "", false}, // no tracks
        {3, message, {}, false, "10.0.0.2:0", false}, // the address message
        {3, {}, message, true, "", false}, // the code message
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            MacTransferSheetModel::sendEnabled(c.tracks, c.host, c.code, c.selected, QString::fromUtf8(c.manualHost)),
            c.enabled)
            << c.tracks << " " << c.selected << " '" << c.manualHost << "'";
}

// Each receipt carries the same phone message, so the sent rows differ only in the three values
// passed in. Those choose the title, symbol and tone, while the message goes through unchanged as
// the detail.
VelmoTransferContract::Receipt receipt(VelmoTransferContract::Outcome outcome,
    std::optional<VelmoTransferContract::LibraryAction> action,
    std::optional<VelmoTransferContract::CandidateMatch> match)
{
    VelmoTransferContract::Receipt receipt;
    receipt.outcome = outcome;
    receipt.libraryAction = action;
    receipt.candidateMatch = match;
    receipt.message = QStringLiteral("From the phone.");
    return receipt;
}

// The expected values are in the order kind, text, symbol, tone, detail, fraction. A fraction of 1
// means the item is finished, not that it succeeded: failed and cancelled items have it too.
// Before that it is 0, except during an upload, which passes on its own fraction. For a cancelled
// item the flag alone decides whether the result is called unknown.
TEST(TransferSheetTexts, EveryItemStateHasItsStatusView)
{
    using namespace VelmoTransferContract;
    // Two different texts show where the detail came from: the phone's receipt or the reason
    // stored with a failure or cancellation.
    const QString detail = QStringLiteral("From the phone.");
    const QString because = QStringLiteral("Because.");
    const struct {
        State state;
        StatusView view;
    } cases[] = {
        {State(State::Case::pending), {"working", "Waiting", "clock", "secondary", {}, 0}},
        {State(State::Case::preparing),
            {"working", "Preparing original file", "icloud.and.arrow.down", "secondary", {}, 0}},
        {State(State::Case::hashing), {"working", "Verifying exact bytes", "number", "secondary", {}, 0}},
        {State(State::Case::connecting), {"working", "Connecting nearby", "wifi", "secondary", {}, 0}},
        {State(State::Case::awaitingReceipt),
            {"working", "iPhone is verifying and importing", "checkmark.shield", "secondary", {}, 0}},
        {State::uploading(0.125), {"uploading", "Uploading 13%", {}, "secondary", {}, 0.125}},
        // Replaced wins over the alternate encoding.
        {State::sent(receipt(Outcome::imported, LibraryAction::replacedExisting, CandidateMatch::alternateEncoding)),
            {"final", "Upgraded on iPhone", "arrow.up.circle.fill", "green", detail, 1}},
        {State::sent(receipt(Outcome::duplicate, LibraryAction::keptExisting, CandidateMatch::alternateEncoding)),
            {"final", "Alternate already represented", "equal.circle.fill", "secondary", detail, 1}},
        {State::sent(receipt(Outcome::duplicate, LibraryAction::keptExisting, CandidateMatch::exactContent)),
            {"final", "Exact file already there", "equal.circle.fill", "secondary", detail, 1}},
        {State::sent(receipt(Outcome::imported, LibraryAction::imported, CandidateMatch::newContent)),
            {"final", "Imported on iPhone", "checkmark.circle.fill", "green", detail, 1}},
        {State::failed(FailureCode::incompleteUpload, because, true),
            {"final", "Receipt not confirmed", "exclamationmark.triangle.fill", "red", because, 1}},
        {State::failed(FailureCode::rejected, because, false),
            {"final", "Couldn\u2019t send", "exclamationmark.triangle.fill", "red", because, 1}},
        {State::cancelled(because, true),
            {"final", "Cancelled \u00B7 result unknown", "xmark.circle.fill", "secondary", because, 1}},
        {State::cancelled(because, false), {"final", "Cancelled", "xmark.circle.fill", "secondary", because, 1}},
    };
    // Fields are compared one at a time so that a failure shows which one is wrong, with the
    // expected title to identify the row.
    for (const auto &c : cases) {
        const StatusView view = TransferSheetRowsModel::statusView(c.state);
        EXPECT_EQ(view.kind, c.view.kind);
        EXPECT_EQ(view.text, c.view.text);
        EXPECT_EQ(view.symbol, c.view.symbol) << qPrintable(c.view.text);
        EXPECT_EQ(view.tone, c.view.tone) << qPrintable(c.view.text);
        EXPECT_EQ(view.detail, c.view.detail) << qPrintable(c.view.text);
        EXPECT_DOUBLE_EQ(view.fraction, c.view.fraction) << qPrintable(c.view.text);
    }
}

// 0.125 is exact in binary, so 12.5 is a true half: away from zero gives 13, where rounding to
// even would give 12. NaN and infinity have no percentage and show as 0%.
TEST(TransferSheetTexts, UploadPercentageRoundsHalvesAwayFromZero)
{
    const struct {
        double fraction;
        const char *text;
    } cases[] = {{0, "Uploading 0%"}, {0.125, "Uploading 13%"}, {0.124, "Uploading 12%"}, {1, "Uploading 100%"},
        {std::numeric_limits<double>::quiet_NaN(), "Uploading 0%"},
        {std::numeric_limits<double>::infinity(), "Uploading 0%"}};
    for (const auto &c : cases)
        EXPECT_EQ(TransferSheetRowsModel::uploadingText(c.fraction), QString::fromUtf8(c.text)) << c.fraction;
}

// Progress is done divided by total, held to at most 1, so 5 of 4 fills the bar. A total of 0
// gives 0 instead of a division by zero.
TEST(ReceiveSheetTexts, BatchLineBarAndRows)
{
    EXPECT_EQ(MacTransferReceiverViewModel::batchLine(1, 1), "1 of 1 tracks processed");
    EXPECT_DOUBLE_EQ(MacTransferReceiverViewModel::clampedProgress(1, 4), 0.25);
    EXPECT_DOUBLE_EQ(MacTransferReceiverViewModel::clampedProgress(5, 4), 1.0); // more done than the total: full
    EXPECT_DOUBLE_EQ(MacTransferReceiverViewModel::clampedProgress(3, 0), 0.0);

    // Zero and negative sizes show no text. QString() compares equal to any empty string, so null
    // and empty are not told apart here.
    EXPECT_EQ(ReceiverActivitiesModel::sizeText(0), QString());
    EXPECT_EQ(ReceiverActivitiesModel::sizeText(-1), QString());
    EXPECT_EQ(ReceiverActivitiesModel::sizeText(2'000), "2 KB");

    using ActivityState = MacTransferReceiver::Activity::State;
    using View = ReceiverActivitiesModel::StateView;
    // Receiving and importing set the first field and have neither symbol nor tone; the four
    // finished states clear it and have both.
    EXPECT_EQ(ReceiverActivitiesModel::stateView(ActivityState::receiving), (View {true, {}, {}}));
    EXPECT_EQ(ReceiverActivitiesModel::stateView(ActivityState::importing), (View {true, {}, {}}));
    EXPECT_EQ(
        ReceiverActivitiesModel::stateView(ActivityState::imported), (View {false, "checkmark.circle.fill", "green"}));
    EXPECT_EQ(
        ReceiverActivitiesModel::stateView(ActivityState::duplicate), (View {false, "equal.circle.fill", "secondary"}));
    EXPECT_EQ(ReceiverActivitiesModel::stateView(ActivityState::failed),
        (View {false, "exclamationmark.triangle.fill", "red"}));
    EXPECT_EQ(
        ReceiverActivitiesModel::stateView(ActivityState::cancelled), (View {false, "xmark.circle.fill", "secondary"}));
}

} // namespace
} // namespace velmo
