/*
 * Checks how the order of the settings cards is read from text, changed by dragging and stored
 * again. The first tests cover the plain functions: parsing a stored list, writing it back and
 * moving one card within a list. The model tests then join these with the defaults:
 * restoreCardOrder reads the stored text, beginDrag and dragEntered move cards, and each move is
 * stored at once. Restoring has to come first, because moves made before it are not written.
 */
#include "platform/user_defaults.h"
#include "tests/support/temp_home.h"
#include "velmo/settings/mac_settings_card.h"
#include "velmo/settings/mac_settings_card_order_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace velmo;

namespace {

// The eleven cards in the order shown when nothing usable is stored. The tests below rely on
// positions in it, such as library at index 6.
const QString kDefault
    = QStringLiteral("addMusic,online,lastFM,intelligence,playback,appleMusic,library,safety,appearance,about,related");
const QString kReversed
    = QStringLiteral("related,about,appearance,safety,library,appleMusic,playback,intelligence,lastFM,online,addMusic");

struct RestoreCase {
    const char *name;
    QString stored;
    std::optional<QString> restored; // none: the default order stays
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RestoreCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const RestoreCase &c, std::ostream *out)
{
    *out << c.name;
}

class RestoredOrder : public ::testing::TestWithParam<RestoreCase> { };

TEST_P(RestoredOrder, TakesEveryCardOnceOrNothing)
{
    const RestoreCase &c = GetParam();
    const std::optional<QList<MacSettingsCard>> order = restoredSettingsCardOrder(c.stored);
    // An assertion and not an expectation, because the line below dereferences c.restored when
    // order has a value.
    ASSERT_EQ(order.has_value(), c.restored.has_value());
    if (order)
        EXPECT_EQ(storedSettingsCardOrder(*order), *c.restored);
}

// Unknown and empty parts are skipped, then every card must be there exactly once. Names are
// compared exactly: "AddMusic" or " about" counts as unknown, which leaves that card missing and
// the whole text refused. The lambda turns the first field into the test's name, so it must be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, RestoredOrder,
    ::testing::Values(RestoreCase {"Empty", QString(), std::nullopt}, RestoreCase {"Default", kDefault, kDefault},
        RestoreCase {"Reversed", kReversed, kReversed},
        RestoreCase {"CardMissing", QString(kDefault).remove(QStringLiteral(",related")), std::nullopt},
        RestoreCase {"CardTwice", kDefault + QStringLiteral(",about"), std::nullopt},
        RestoreCase {"WrongCase", QString(kDefault).replace(QStringLiteral("addMusic"), QStringLiteral("AddMusic")),
            std::nullopt},
        RestoreCase {
            "PaddedName", QString(kDefault).replace(QStringLiteral("about"), QStringLiteral(" about")), std::nullopt},
        RestoreCase {"UnknownNameSkipped", QStringLiteral("widgets,") + kReversed, kReversed},
        RestoreCase {"StrayCommas",
            QStringLiteral(",,") + QString(kDefault).replace(QStringLiteral(","), QStringLiteral(",,"))
                + QStringLiteral(","),
            kDefault},
        RestoreCase {"OnlyUnknownNames", QStringLiteral("a,b,c"), std::nullopt}),
    [](const ::testing::TestParamInfo<RestoreCase> &info) { return std::string(info.param.name); });

TEST(MovingSettingsCard, TakesTheDestinationsPlace)
{
    using C = MacSettingsCard;
    // The moved card ends at the index its destination had. Going down it therefore lands behind
    // that card, going up in front of it.
    const QList<C> abcd {C::addMusic, C::online, C::lastFM, C::intelligence};
    // A over C: B, C, A, D; D over B: A, D, B, C; over itself: unchanged.
    EXPECT_EQ(movingSettingsCard(abcd, C::addMusic, C::lastFM),
        (QList<C> {C::online, C::lastFM, C::addMusic, C::intelligence}));
    EXPECT_EQ(movingSettingsCard(abcd, C::intelligence, C::online),
        (QList<C> {C::addMusic, C::intelligence, C::online, C::lastFM}));
    EXPECT_EQ(movingSettingsCard(abcd, C::lastFM, C::lastFM), abcd);
    // A card that is not in the list cannot be moved, and the list comes back as it was.
    EXPECT_EQ(movingSettingsCard(abcd, C::about, C::online), abcd);
}

class CardOrderModelTest : public test::TempHomeTest {
protected:
    UserDefaults defaults {home.filePath(QStringLiteral("defaults.json"))};
};

TEST_F(CardOrderModelTest, NothingStoredShowsTheDefaultAndWritesNothingUntilAMove)
{
    // The second argument names the cards that are drawn. The others keep their rows and differ in
    // DrawnRole: playback, at index 4, is drawn and addMusic, at index 0, is not.
    MacSettingsCardOrderModel model(defaults, {MacSettingsCard::playback});
    model.restoreCardOrder();
    EXPECT_EQ(storedSettingsCardOrder(model.cardOrder()), kDefault);
    EXPECT_FALSE(defaults.contains(MacSettingsCardOrderModel::kStoredOrderKey));
    EXPECT_EQ(model.index(4).data(MacSettingsCardOrderModel::CardRole).toString(), QStringLiteral("playback"));
    EXPECT_TRUE(model.index(4).data(MacSettingsCardOrderModel::DrawnRole).toBool());
    EXPECT_FALSE(model.index(0).data(MacSettingsCardOrderModel::DrawnRole).toBool());
}

TEST_F(CardOrderModelTest, AStoredOrderOpensAsStoredAndABadOneIsKept)
{
    // The second text begins with "AddMusic", an unknown name, so the model shows the default
    // order while the text stays in the defaults.
    for (const QString &stored : {kReversed, QString(kDefault).replace(0, 1, QStringLiteral("A"))}) {
        defaults.set(MacSettingsCardOrderModel::kStoredOrderKey, stored);
        MacSettingsCardOrderModel model(defaults, {});
        // Attached after the set above, so the test's own write is not counted.
        QSignalSpy written(&defaults, &UserDefaults::valueChanged);
        model.restoreCardOrder();
        model.restoreCardOrder(); // once only
        EXPECT_EQ(storedSettingsCardOrder(model.cardOrder()), stored == kReversed ? kReversed : kDefault);
        // A restored order is written back unchanged; a bad one stays as it was.
        EXPECT_EQ(defaults.stringValue(MacSettingsCardOrderModel::kStoredOrderKey), stored);
        EXPECT_EQ(written.count(), 0);
    }
}

TEST_F(CardOrderModelTest, DraggingMovesLiveAndStoresEveryMove)
{
    MacSettingsCardOrderModel model(defaults, {});
    model.restoreCardOrder();
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);

    // Entering a card with nothing dragged changes nothing.
    model.dragEntered(QStringLiteral("library"));
    EXPECT_FALSE(defaults.contains(MacSettingsCardOrderModel::kStoredOrderKey));

    model.beginDrag(QStringLiteral("addMusic"));
    EXPECT_EQ(model.draggedCardText(), QStringLiteral("addMusic"));
    model.dragEntered(QStringLiteral("addMusic"));
    model.dragEntered(QStringLiteral("library"));
    // addMusic goes from index 0 to library's index 6 and library slides to 5. The text is stored
    // while the drag is still going on, before any drop.
    EXPECT_EQ(defaults.stringValue(MacSettingsCardOrderModel::kStoredOrderKey),
        QStringLiteral(
            "online,lastFM,intelligence,playback,appleMusic,library,addMusic,safety,appearance,about,related"));
    // Two cards were entered but one move was made: entering the dragged card itself moves no row.
    EXPECT_EQ(moved.count(), 1);

    // Back over "online": the first place again.
    model.dragEntered(QStringLiteral("online"));
    // online now holds index 0, so addMusic returns there. The key keeps the default order as text
    // and is not removed.
    EXPECT_EQ(defaults.stringValue(MacSettingsCardOrderModel::kStoredOrderKey), kDefault);
    model.performDrop();
    EXPECT_FALSE(model.draggedCard());
    // The drop ended the drag, so entering another card has no effect.
    model.dragEntered(QStringLiteral("related"));
    EXPECT_EQ(storedSettingsCardOrder(model.cardOrder()), kDefault);
}

TEST_F(CardOrderModelTest, NothingIsWrittenBeforeTheStoredOrderWasRead)
{
    MacSettingsCardOrderModel model(defaults, {});
    // restoreCardOrder is left out on purpose. The move shows in the model but is not stored, so
    // an early drag cannot replace an order that was never read.
    model.beginDrag(QStringLiteral("about"));
    model.dragEntered(QStringLiteral("addMusic"));
    EXPECT_EQ(model.cardOrder().first(), MacSettingsCard::about);
    EXPECT_FALSE(defaults.contains(MacSettingsCardOrderModel::kStoredOrderKey));
}

} // namespace
