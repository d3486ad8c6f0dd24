/*
 * Checks how the order of the hub cards is restored, changed by dragging and stored. The fixture
 * gives each test its own settings file in a temporary folder, and the raw values of the hub
 * destinations serve as the default order. A test builds an order object over that file, calls
 * restore() and the drag methods, then compares the order in memory with the comma-joined text in
 * the settings. The last test covers the exact matching of raw values.
 */
#include "platform/user_defaults.h"
#include "velmo/hub/mac_hub_kinds.h"
#include "velmo/hub/reorderable_order.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmo {
namespace {

const QString kKey = QStringLiteral("mac.hub.card.order");

struct OrderFixture : ::testing::Test {
    QTemporaryDir folder;
    UserDefaults defaults {folder.filePath("defaults.json")};
    QStringList cards = allRawValues<MacHubDestination>();
};

TEST_F(OrderFixture, OnlyAnExactPermutationIsRestored)
{
    // The rows that expect the default cards each fail to name all six: a leading space, Mixes
    // twice in place of velmo lytics, a name left out, a lower-case first letter or an empty text
    // rejects the whole stored order.
    const struct {
        const char *stored;
        QStringList expected;
    } cases[] = {
        {"velmo lytics,News,Videos,Radio,Mixes,Apple Music",
            {"velmo lytics", "News", "Videos", "Radio", "Mixes", "Apple Music"}},
        // An unknown piece among all six is dropped.
        {"Mixes,Apple Music,,Jazz,Radio,Videos,News,velmo lytics",
            {"Mixes", "Apple Music", "Radio", "Videos", "News", "velmo lytics"}},
        {"Apple Music, Mixes,Radio,Videos,News,velmo lytics", cards},
        {"Apple Music,Mixes,Mixes,Radio,Videos,News", cards},
        {"Apple Music,Mixes,Radio,Videos,News", cards},
        {"apple music,Mixes,Radio,Videos,News,velmo lytics", cards},
        {"", cards},
    };
    for (const auto &entry : cases) {
        defaults.set(kKey, QString::fromUtf8(entry.stored));
        ReorderableOrder order(&defaults, kKey, cards);
        order.restore();
        EXPECT_EQ(order.order(), entry.expected) << entry.stored;
        // Restoring never writes.
        EXPECT_EQ(defaults.stringValue(kKey), QString::fromUtf8(entry.stored));
    }
}

TEST_F(OrderFixture, TheDraggedItemTakesTheHoveredPlaceAndIsSavedOnlyAfterTheRestore)
{
    ReorderableOrder order(&defaults, kKey, cards);
    // restore() has not run on this object, so Videos moves from index 3 to index 0 in memory
    // while the settings stay untouched, even after endDrag().
    order.beginDrag("Videos");
    order.dragOver("Apple Music");
    EXPECT_EQ(order.order(), (QStringList {"Videos", "Apple Music", "Mixes", "Radio", "News", "velmo lytics"}));
    EXPECT_FALSE(defaults.contains(kKey));
    order.endDrag();

    ReorderableOrder restored(&defaults, kKey, cards);
    restored.restore();
    // Nothing was stored, so this starts from the default. Apple Music goes from index 0 to News's
    // index 4 and the items between move up by one. The text is already saved during the hover,
    // before an endDrag().
    restored.beginDrag("Apple Music");
    restored.dragOver("News");
    EXPECT_EQ(restored.order(), (QStringList {"Mixes", "Radio", "Videos", "News", "Apple Music", "velmo lytics"}));
    EXPECT_EQ(defaults.stringValue(kKey), "Mixes,Radio,Videos,News,Apple Music,velmo lytics");
    QSignalSpy changes(&restored, &ReorderableOrder::orderChanged);
    // Hovering over the dragged item itself must not announce a change.
    restored.dragOver("Apple Music");
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(OrderFixture, ADragThatEndedOrBeganElsewhereReordersNothing)
{
    ReorderableOrder order(&defaults, kKey, cards);
    order.restore();
    order.dragOver("News");
    order.beginDrag("Radio");
    order.endDrag();
    order.dragOver("News");
    // A text that is not one of the cards does not start a drag.
    order.beginDrag("Text from another program");
    order.dragOver("News");
    EXPECT_EQ(order.order(), cards);
    EXPECT_FALSE(defaults.contains(kKey));
}

TEST(HubKinds, RawValuesMatchExactly)
{
    EXPECT_EQ(fromRawValue<MacHubDestination>("velmo lytics"), MacHubDestination::analytics);
    EXPECT_EQ(fromRawValue<MacHubDestination>("Velmo lytics"), std::nullopt);
    EXPECT_EQ(fromRawValue<MacAnalyticsDashboardSection>("libraryReach"), MacAnalyticsDashboardSection::libraryReach);
    EXPECT_EQ(fromRawValue<MacAnalyticsInsight>(" songsHeard"), std::nullopt);
    EXPECT_EQ(rawValue(MacAnalyticsInsight::artistsHeard), "artistsHeard");
}

} // namespace
} // namespace velmo
