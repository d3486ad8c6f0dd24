#pragma once

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace velmo::test {

// The private PulseAudio daemon that scripts/test-env.sh starts, with two
// null sinks "velmo_a" (the default) and "velmo_b". Tests of it carry a
// RESOURCE_LOCK so they never change it under each other.
class PulseServerTest : public ::testing::Test {
protected:
    // Skips without a daemon, unless VELMO_REQUIRE_PULSE is set (scripts/test.sh),
    // and puts the two sinks back as they were before each test (present, not
    // suspended, "velmo_a" the default).
    void SetUp() override;
    void TearDown() override;

    // Runs pactl; its standard output.
    static QByteArray pactl(const QStringList &arguments);
    static void removeSink(const QString &name);
    // The sink our (only) playback stream plays on; empty without a stream.
    static QString sinkOfOurStream();
};

} // namespace velmo::test
