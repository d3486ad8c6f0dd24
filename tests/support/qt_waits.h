#pragma once

#include <QTest>

#include <gtest/gtest.h>

// QTest's QTRY_ macros report to QTest's own log, which a gtest test never
// reads: a wait that ran out would end the test there, as a pass. These fail
// it instead. Like ASSERT_*, they end the enclosing void function.
#define VELMO_TRY_VERIFY(condition, timeoutMs)                                                                         \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, timeoutMs)) << "waited for: " #condition

#define VELMO_TRY_COMPARE(actual, expected, timeoutMs)                                                                 \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, timeoutMs);                                      \
        ASSERT_EQ(actual, expected);                                                                                   \
    } while (false)
