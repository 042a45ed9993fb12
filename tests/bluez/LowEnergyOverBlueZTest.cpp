// Low Energy discovery through the BlueZ backend and the mock daemon: the filter each transport
// choice sets, what a pass reports of advertising devices, and devices heard again in later passes.
#include "tests/support/MockBlueZ.h"

#include "base/LastError.h"
#include "bluetooth/bluez/BlueZPlatform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// Object path of the adapter that SetUp adds to the mock as hci0.
constexpr const char* Adapter = "/org/bluez/hci0";

class LowEnergyOverBlueZ : public ::testing::Test {
protected:
    // Each test starts with one adapter, hci0, and no devices.
    void SetUp() override {
        ASSERT_TRUE(Daemon.Running()) << "the private bus or the bluez5 mock did not start";
        Daemon.Mock.AddAdapter("hci0", "Lab computer");
    }

    // One pass of PLATFORM while AIR happens once discovery has started; every result it reports.
    std::vector<TInquiryResult> Pass(TBluetoothPlatform& platform, const std::function<void()>& air) {
        // AIR runs on a second thread as soon as the mock reports discovery started, and that
        // thread is joined after InquiryBegin returns. A failed begin must be leServiceNotFound
        // and yields an empty list; otherwise InquiryNext is drained until it returns false.
        std::thread onAir([&] {
            // A failed assertion here only leaves this lambda; gtest still records it as a failure
            // of the test.
            ASSERT_TRUE(Daemon.Mock.WaitUntilDiscovering(Adapter));
            air();
        });
        std::vector<TInquiryResult> seen;
        TLookupHandle lookup = 0;
        const bool begun = platform.InquiryBegin(lookup);
        // Read at once, before the join and the calls that follow can change the last error.
        const std::uint32_t error = GetLastError();
        onAir.join();
        if (!begun) {
            EXPECT_EQ(error, leServiceNotFound);
            return seen;
        }
        TInquiryResult result;
        // A false return ends the loop; the last result is not pushed.
        while (platform.InquiryNext(lookup, 1000, result))
            seen.push_back(result);
        platform.InquiryEnd(lookup);
        return seen;
    }

    TMockBlueZOnBus Daemon;
};

TEST_F(LowEnergyOverBlueZ, FilterFollowsTheTransportChoiceAndAsksForEveryAdvertisement) {
    // Each choice must reach the daemon's filter under its own name, with duplicate data on every
    // time, so that every advertisement is reported and not only changes.
    const std::pair<TTransportFilter, const char*> cases[] = {
        {tfAuto, "auto"}, {tfBREDR, "bredr"}, {tfLE, "le"}};
    for (const auto& [choice, sent] : cases) {
        auto platform = CreateBlueZPlatform({.Transport = choice, .InquiryWindow = 200ms});
        TLookupHandle lookup = 0;
        // No device appears, so the short pass ends with no result and leServiceNotFound; only the
        // filter it set is examined.
        EXPECT_FALSE(platform->InquiryBegin(lookup));
        EXPECT_EQ(GetLastError(), leServiceNotFound) << GetLastErrorText();
        const TMockDiscoveryFilter filter = Daemon.Mock.DiscoveryFilter(Adapter);
        EXPECT_EQ(filter.Transport, sent);
        EXPECT_EQ(filter.DuplicateData, true) << sent;
    }
    // The default settings choose auto.
    EXPECT_EQ(TBlueZSettings().Transport, tfAuto);
}

TEST_F(LowEnergyOverBlueZ, PassReportsWhatAdvertisingDevicesSay) {
    auto platform = CreateBlueZPlatform({.InquiryWindow = 2500ms});
    const auto seen = Pass(*platform, [this] {
        // Static random address (top bits 11) and only LE signs, so it is reported as LE alone.
        // Its manufacturer data is the company id in little-endian order plus the value.
        Daemon.Mock.AddDeviceWith(
            "hci0", "C1:A2:B3:C4:D5:E6",
            {{"AddressType", std::string("random")},
             {"Name", std::string("Wrist watch")},
             {"RSSI", std::int16_t{-58}},
             {"TxPower", std::int16_t{-4}},
             {"Appearance", std::uint16_t{0x00C2}},
             {"ManufacturerData",
              std::map<std::uint16_t, std::string>{{0x0075, std::string("\x42\x04\x01", 3)}}},
             {"UUIDs", std::vector<std::string>{"0000180d-0000-1000-8000-00805f9b34fb"}},
             {"AdvertisingFlags", TMockBytes{"\x06"}}});
        // Top bits 01 give resolvable private. Service data alone marks it LE, and with no TxPower
        // property it reports NoPowerLevel.
        Daemon.Mock.AddDeviceWith("hci0", "4A:11:22:33:44:55",
                                  {{"AddressType", std::string("random")},
                                   {"RSSI", std::int16_t{-80}},
                                   {"ServiceData", std::map<std::string, std::string>{
                                                       {"0000fd6f-0000-1000-8000-00805f9b34fb", "\x01"}}}});
        // A nonzero class together with nonzero flags gives both transports.
        Daemon.Mock.AddDeviceWith("hci0", "00:1B:66:00:00:02",
                                  {{"AddressType", std::string("public")},
                                   {"Name", std::string("Laptop")},
                                   {"Class", std::uint32_t{0x5A010C}},
                                   {"RSSI", std::int16_t{-40}},
                                   {"AdvertisingFlags", TMockBytes{"\x1A"}}});
    });

    // Results come in the order the devices were added.
    ASSERT_EQ(seen.size(), 3u);
    const TInquiryResult& watch = seen[0];
    EXPECT_EQ(watch.RemoteAddress.Address, 0xC1A2B3C4D5E6u);
    EXPECT_EQ(watch.Name, "Wrist watch");
    EXPECT_EQ(watch.ClassOfDevice, 0u);
    EXPECT_EQ(watch.AddressType, atStaticRandom);
    EXPECT_EQ(watch.Transports, TTransports{ltLE});
    EXPECT_EQ(watch.RSSI, -58);
    EXPECT_EQ(watch.TxPower, -4);
    EXPECT_EQ(watch.Appearance, 0x00C2);
    EXPECT_THAT(watch.ManufacturerData, ElementsAre(std::string("\x75\x00\x42\x04\x01", 5)));
    EXPECT_THAT(watch.ServiceUUIDs, ElementsAre("{0000180D-0000-1000-8000-00805F9B34FB}"));

    const TInquiryResult& phone = seen[1];
    EXPECT_EQ(phone.AddressType, atResolvablePrivate);
    EXPECT_EQ(phone.Transports, TTransports{ltLE});
    EXPECT_EQ(phone.TxPower, NoPowerLevel);

    const TInquiryResult& laptop = seen[2];
    EXPECT_EQ(laptop.AddressType, atPublic);
    EXPECT_EQ(laptop.ClassOfDevice, 0x5A010Cu);
    EXPECT_EQ(laptop.Transports, (TTransports{ltBREDR, ltLE}));
}

// With duplicate data the daemon reports every advertisement: a device in range is heard in every
// pass, with the signal strength of the latest one, also when only its advertised data came again.
TEST_F(LowEnergyOverBlueZ, DeviceInRangeIsHeardInEveryPassWithItsLatestSignal) {
    auto platform = CreateBlueZPlatform({.InquiryWindow = 2500ms});
    std::string tag;
    const std::vector<TMockProperty> advertised{{"AddressType", std::string("random")},
                                                {"Name", std::string("Tag")},
                                                {"RSSI", std::int16_t{-70}},
                                                {"AdvertisingFlags", TMockBytes{"\x06"}},
                                                {"ManufacturerData", std::map<std::uint16_t, std::string>{}}};
    // Four passes over one device: added, RSSI changed, only manufacturer data changed, then only
    // the name changed. The first three are heard, so strengths has three entries. The fourth pass
    // must report nothing, since a name is not a property only an advertisement sets.
    const std::function<void()> passes[] = {
        [&] { tag = Daemon.Mock.AddDeviceWith("hci0", "C3:00:00:00:00:07", advertised); },
        [&] {
            Daemon.Mock.UpdateDevice(tag, {{"RSSI", std::int16_t{-45}}});
        },
        [&] {
            Daemon.Mock.UpdateDevice(tag, {{"ManufacturerData", std::map<std::uint16_t, std::string>{
                                                                    {0x004C, std::string("\x12", 1)}}}});
        },
        [&] {
            Daemon.Mock.UpdateDevice(tag, {{"Name", std::string("Renamed, not heard")}});
        },
    };
    // The third pass keeps -45: only the advertised data came again, and the reported signal is
    // the latest one the daemon holds.
    const std::int32_t strengths[] = {-70, -45, -45};
    for (std::size_t pass = 0; pass < std::size(passes); ++pass) {
        SCOPED_TRACE(pass);
        const auto seen = Pass(*platform, passes[pass]);
        if (pass < std::size(strengths)) {
            ASSERT_EQ(seen.size(), 1u);
            EXPECT_EQ(seen[0].RSSI, strengths[pass]);
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
}

// A dual-mode device's inquiry response sets its flags to zero again after its advertisement: the
// pass still knows it heard the device over LE, and a device whose flags were only ever zero is
// classic.
TEST_F(LowEnergyOverBlueZ, FlagsResetByAnInquiryResponseStillMeanLowEnergy) {
    auto platform = CreateBlueZPlatform({.InquiryWindow = 2500ms});
    const auto seen = Pass(*platform, [this] {
        // A class plus flags 0x06, then the flags reset to one zero byte. It is still reported on
        // both transports, because the nonzero flags were already seen in this pass.
        const std::string laptop = Daemon.Mock.AddDeviceWith("hci0", "00:1B:DC:4F:72:A9",
                                                             {{"Class", std::uint32_t{0x3A010C}},
                                                              {"RSSI", std::int16_t{-55}},
                                                              {"AdvertisingFlags", TMockBytes{"\x06"}}});
        Daemon.Mock.UpdateDevice(laptop, {{"AdvertisingFlags", TMockBytes{std::string(1, '\0')}}});
        // Only ever zero flags and no class give no sign at all, so auto gives BR/EDR.
        Daemon.Mock.AddDeviceWith(
            "hci0", "00:0D:44:A1:33:7E",
            {{"RSSI", std::int16_t{-60}}, {"AdvertisingFlags", TMockBytes{std::string(1, '\0')}}});
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Transports, (TTransports{ltBREDR, ltLE}));
    EXPECT_EQ(seen[1].Transports, (TTransports{ltBREDR}));
}

// Once a device is paired the daemon learns its identity and reports it under its identity address
// on the object that the private address had: the pass reports that address, which is no private one.
TEST_F(LowEnergyOverBlueZ, PairedDeviceIsReportedUnderItsIdentityAddress) {
    auto platform = CreateBlueZPlatform({.InquiryWindow = 2500ms});
    std::string phone;
    // First pass: a random address with top bits 01, reported as resolvable private.
    const auto first = Pass(*platform, [&] {
        phone = Daemon.Mock.AddDeviceWith("hci0", "4A:11:22:33:44:55",
                                          {{"AddressType", std::string("random")},
                                           {"RSSI", std::int16_t{-70}},
                                           {"AdvertisingFlags", TMockBytes{"\x1A"}}});
    });
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].AddressType, atResolvablePrivate);

    const auto second = Pass(*platform, [&] {
        // The same object's Address and AddressType change to a public identity. The second pass
        // reports the new address as public, and still LE only, since no class was ever sent.
        Daemon.Mock.UpdateDevice(phone, {{"Address", std::string("00:1B:66:00:00:09")},
                                         {"AddressType", std::string("public")},
                                         {"RSSI", std::int16_t{-50}}});
    });
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].RemoteAddress.Address, 0x001B66000009u);
    EXPECT_EQ(second[0].AddressType, atPublic);
    EXPECT_EQ(second[0].Transports, TTransports{ltLE});
}

} // namespace
} // namespace orvelle::test
