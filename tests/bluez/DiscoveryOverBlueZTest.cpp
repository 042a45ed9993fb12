// The inquiry pass of the program over the BlueZ backend and the mock daemon: the devices heard are
// recorded with their names, classes and advertised data, as the program does with a real adapter.
#include "tests/support/MockBlueZ.h"

#include "base/Errors.h"
#include "bluetooth/BTInterface.h"
#include "bluetooth/bluez/BlueZPlatform.h"
#include "inventory/SessionFile.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

TEST(DiscoveryOverBlueZ, PassRecordsTheDevicesHeardWithNamesAndClasses) {
    TPrivateBus bus;
    ASSERT_TRUE(bus.Running());
    TMockBlueZ mock(bus.Directory() + "/mock.log");
    ASSERT_TRUE(mock.Running());
    mock.AddAdapter("hci0", "Lab computer");

    TTestSession session;
    TInstalledPlatform installed(CreateBlueZPlatform({.InquiryWindow = 1500ms}));
    TSimpleHost host;
    std::thread air([&] {
        ASSERT_TRUE(mock.WaitUntilDiscovering("/org/bluez/hci0"));
        const auto phone = mock.AddDevice("hci0", "5C:F3:70:00:00:01", "Pocket phone");
        mock.SetProperty(phone, "org.bluez.Device1", "Class", "u", 0x5A020C);
    });
    // The new device's service query needs an L2CAP socket; where the kernel has none (or the mock's
    // device does not exist on air) it fails, which ends the pass after the device was recorded.
    try {
        BTPerformDiscovery();
    } catch (const EOrvelleError& failure) {
        EXPECT_THAT(failure.what(), StartsWith("Unable to fetch service information.\n\nError: "));
    }
    air.join();

    EXPECT_THAT(host.Log, ElementsAre("Found new device: (5C:F3:70:00:00:01)"));
    TDeviceListLock lock(session.List());
    ASSERT_EQ(session.List().Count(), 1);
    const TBTDevice& phone = session.List().GetDevice(0);
    EXPECT_EQ(phone.Address, "(5C:F3:70:00:00:01)");
    EXPECT_EQ(phone.Name, "Pocket phone");
    EXPECT_EQ(phone.MajorClass(), 2);
    EXPECT_EQ(phone.MinorClass(), 3);
    EXPECT_EQ(phone.Type, dtPhone);
    EXPECT_EQ(phone.SeenCount, 1);
    EXPECT_EQ(phone.Location, "Lab");
}

// Another program's Low Energy scan makes the daemon report advertisers in a classic pass as well.
// Their service query would page a device that does not answer and fail the pass; on this machine
// (no Bluetooth sockets) any query fails, so a pass that ends normally made none.
TEST(DiscoveryOverBlueZ, AdvertiserInAClassicPassIsRecordedButNeverQueried) {
    TMockBlueZOnBus daemon;
    ASSERT_TRUE(daemon.Running());
    daemon.Mock.AddAdapter("hci0", "Lab computer");
    TTestSession session;
    TInstalledPlatform installed(CreateBlueZPlatform({.Transport = tfBREDR, .InquiryWindow = 1500ms}));
    TSimpleHost host;
    std::thread air([&] {
        ASSERT_TRUE(daemon.Mock.WaitUntilDiscovering("/org/bluez/hci0"));
        daemon.Mock.AddDeviceWith("hci0", "C3:00:00:00:00:07",
                                  {{"AddressType", std::string("random")},
                                   {"Name", std::string("Tag")},
                                   {"RSSI", std::int16_t{-66}},
                                   {"AdvertisingFlags", TMockBytes{"\x06"}}});
    });
    EXPECT_NO_THROW(BTPerformDiscovery());
    air.join();

    EXPECT_THAT(host.Log, ElementsAre("Found new device: (C3:00:00:00:00:07)"));
    const TBTDevice tag = Snapshot(session.List(), "(C3:00:00:00:00:07)");
    EXPECT_EQ(tag.Name, "Tag");
    EXPECT_EQ(tag.Transports, TTransports{ltLE});
    EXPECT_EQ(tag.AddressType, atStaticRandom);
    EXPECT_EQ(tag.RSSI, -66);
}

// A phone advertises under a private address that changes every few minutes: each is shown while it
// is heard, none is announced or stored, and the old one is forgotten once inactive.
TEST(DiscoveryOverBlueZ, RotatingPrivateAddressIsShownButNeverKept) {
    TMockBlueZOnBus daemon;
    ASSERT_TRUE(daemon.Running());
    daemon.Mock.AddAdapter("hci0", "Lab computer");
    TTestClock clock(Start);
    TTestSession session;
    TInstalledPlatform installed(CreateBlueZPlatform({.InquiryWindow = 1500ms}));
    TSimpleHost host;
    const auto pass = [&](const char* address) {
        std::thread air([&] {
            ASSERT_TRUE(daemon.Mock.WaitUntilDiscovering("/org/bluez/hci0"));
            daemon.Mock.AddDeviceWith("hci0", address,
                                      {{"AddressType", std::string("random")},
                                       {"RSSI", std::int16_t{-75}},
                                       {"ManufacturerData", std::map<std::uint16_t, std::string>{
                                                                {0x004C, std::string("\x10\x05", 2)}}}});
        });
        EXPECT_NO_THROW(BTPerformDiscovery());
        air.join();
    };

    pass("4A:11:22:33:44:55");
    EXPECT_EQ(Snapshot(session.List(), "(4A:11:22:33:44:55)").AddressType, atResolvablePrivate);
    clock.Set(Start + ActiveSeconds + 1);
    pass("5B:66:77:88:99:00");

    EXPECT_TRUE(host.Log.empty()) << host.Log.front();
    TDeviceListLock lock(session.List());
    ASSERT_EQ(session.List().Count(), 1);
    EXPECT_EQ(session.List().GetDevice(0).Address, "(5B:66:77:88:99:00)");
    EXPECT_THAT(ComponentToText(session.State()), Not(HasSubstr("5B:66:77:88:99:00")));
}

} // namespace
} // namespace orvelle::test
