#include "platform/dnssd/avahi_service_publisher.h"
#include "tests/phonelink/dnssd_browse.h"
#include "tests/phonelink/transfer_fixture.h"

using namespace velmo;
using test::TransferTest;

// Scripts/test.sh runs the tests beside an Avahi daemon of their own; by
// hand, without one, this test is skipped.
TEST_F(TransferTest, TheRunningReceiverIsListedOverDnsSd)
{
    if (!test::canBrowse())
        GTEST_SKIP() << "no Avahi daemon";
    AvahiServicePublisher avahi;
    startAnnouncedReceiver(avahi);
    const QString entry = receiver->deviceName() + QLatin1Char(' ') + QString::number(receiver->port());
    EXPECT_TRUE(test::waitUntilListed(QStringLiteral("_velmox._tcp"), entry, true));
    receiver->stop();
    EXPECT_TRUE(test::waitUntilListed(QStringLiteral("_velmox._tcp"), entry, false));
    receiver.reset();
}
