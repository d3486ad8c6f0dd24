#include "platform/byte_budget.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace velmo;

// Shares that fit run side by side; one that does not waits for a share to
// come back; one above the whole budget takes all of it and runs alone.
TEST(ByteBudgetTest, ASharePastWhatIsFreeWaitsForOneToComeBack)
{
    ByteBudget budget(100);
    EXPECT_EQ(budget.take(60), 60);
    EXPECT_EQ(budget.take(40), 40);

    std::atomic<bool> taken = false;
    auto waiting = QtConcurrent::run([&] {
        const qint64 share = budget.take(1000);
        taken = true;
        return share;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken);
    budget.giveBack(60);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(taken) << "took the whole budget while 40 bytes were out";
    budget.giveBack(40);
    waiting.waitForFinished();
    EXPECT_TRUE(taken);
    EXPECT_EQ(waiting.result(), 100);
    budget.giveBack(100);
    EXPECT_EQ(budget.take(0), 0);
}

// A share taken without waiting leaves the reserve free, whatever it asks.
TEST(ByteBudgetTest, ATryLeavesTheReserveFree)
{
    ByteBudget budget(100);
    EXPECT_TRUE(budget.tryTake(30, 50));
    EXPECT_TRUE(budget.tryTake(20, 50));
    EXPECT_FALSE(budget.tryTake(1, 50));
    EXPECT_FALSE(budget.tryTake(500, 0));
    budget.giveBack(20);
    EXPECT_FALSE(budget.tryTake(21, 50));
    EXPECT_TRUE(budget.tryTake(20, 50));
    EXPECT_EQ(budget.take(50), 50); // a waiting share takes the reserve too
}
