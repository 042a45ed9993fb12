// The inquiry pass with Low Energy sightings over a scripted platform: what is stored of an
// advertisement, which devices are queried, and the devices with a private address that come and go.
#include "tests/bluetooth/InquiryFixture.h"

#include "bluetooth/BTInterface.h"
#include "inventory/SessionFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::uint64_t Watch = 0xC1A2B3C4D5E6; // static random: top bits 11
constexpr const char* WatchText = "(C1:A2:B3:C4:D5:E6)";
constexpr std::uint64_t Phone = 0x4A1122334455; // resolvable private: top bits 01
constexpr const char* PhoneText = "(4A:11:22:33:44:55)";
constexpr std::uint64_t RotatedPhone = 0x5B6677889900;
constexpr const char* RotatedPhoneText = "(5B:66:77:88:99:00)";

const std::string HeartRate = "{0000180D-0000-1000-8000-00805F9B34FB}";

// An advertisement of ADDRESS with every field a Low Energy device reports.
TInquiryResult Advertisement(std::uint64_t address, TAddressType type, std::int32_t rssi = -60) {
    TInquiryResult result = Sighting(address, "Watch", 0);
    result.Transports = {ltLE};
    result.AddressType = type;
    result.RSSI = rssi;
    result.TxPower = 4;
    result.Appearance = 0x00C1;
    result.ManufacturerData = {ManufacturerDataEntry(0x004C, "\x10\x05")};
    result.ServiceUUIDs = {HeartRate};
    return result;
}

class LowEnergyPass : public InquiryTest {
protected:
    std::size_t Count(const std::string& call) {
        const auto calls = Platform->Calls();
        return std::size_t(std::count(calls.begin(), calls.end(), call));
    }

    // One pass that hears RESULTS.
    void Pass(std::vector<TInquiryResult> results) {
        Platform->Inquiry.clear();
        for (auto& result : results)
            Platform->Inquiry.push_back({std::move(result)});
        EXPECT_TRUE(BTPerformDiscovery());
    }

    bool Listed(const std::string& address) { return !Snapshot(Session.List(), address).Address.empty(); }
};

TEST_F(LowEnergyPass, AdvertisementIsStoredAndAnnouncedButNeverQueried) {
    Pass({Advertisement(Watch, atStaticRandom)});

    const TBTDevice watch = Snapshot(Session.List(), WatchText);
    EXPECT_EQ(watch.Name, "Watch");
    EXPECT_EQ(watch.Transports, TTransports{ltLE});
    EXPECT_EQ(watch.AddressType, atStaticRandom);
    EXPECT_EQ(watch.RSSI, -60);
    EXPECT_EQ(watch.TxPower, 4);
    EXPECT_EQ(watch.Appearance, 0x00C1);
    EXPECT_THAT(watch.ManufacturerData, ElementsAre(std::string("\x4C\x00\x10\x05", 4)));
    EXPECT_THAT(watch.ServiceUUIDs, ElementsAre(HeartRate));
    EXPECT_EQ(watch.Type, dtOther);
    EXPECT_EQ(Count(std::string("log Found new device: ") + WatchText), 1u);
    EXPECT_EQ(Count("new device"), 1u);
    EXPECT_THAT(ServiceBegins(), ElementsAre()) << "an LE-only device has no SDP server to page";
}

// In memory a classic device now knows it was heard over BR/EDR; its record in the session file stays
// as it was written before Low Energy.
TEST_F(LowEnergyPass, ClassicSightingIsWrittenAsBefore) {
    TInquiryResult inquiry = Sighting(Organizer, "Organizer", 0x20C);
    inquiry.RSSI = -50;
    Pass({inquiry, Sighting(Headset, "Headset", 0x240404)});

    TDeviceListLock lock(Session.List());
    const std::string written = ComponentToText(Session.State());
    TSessionState before;
    before.SetLocation("Lab");
    for (int i = 0; i < Session.List().Count(); ++i) {
        TBTDevice& device = before.DeviceList().AddDevice();
        device = Session.List().GetDevice(i);
        EXPECT_EQ(device.Transports, TTransports{ltBREDR});
        device.Transports = {};
        device.RSSI = NoPowerLevel;
    }
    EXPECT_EQ(written, ComponentToText(before));
    EXPECT_THAT(written, Not(HasSubstr("Transports")));
}

struct TQueryCase {
    const char* Name;
    TTransports Transports;
    std::uint32_t ClassOfDevice;
    bool Queried;
};

class LowEnergyQuery : public LowEnergyPass, public ::testing::WithParamInterface<TQueryCase> {};

// Only a device heard over BR/EDR has an SDP server that answers: a query of any other would run into
// the page time-out and fail the pass.
TEST_P(LowEnergyQuery, OnlyADeviceHeardOverBREDRIsQueried) {
    const TQueryCase& c = GetParam();
    TInquiryResult result = Sighting(Organizer, "Organizer", c.ClassOfDevice);
    result.Transports = c.Transports;
    Platform->Services[OrganizerText] = {};

    Pass({result});

    EXPECT_EQ(ServiceBegins().size(), c.Queried ? 1u : 0u);
    EXPECT_EQ(Count("new device"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Sightings, LowEnergyQuery,
                         ::testing::Values(TQueryCase{"ClassicBackend", {}, 0x20C, true},
                                           TQueryCase{"ClassicWithoutClass", {}, 0, true},
                                           TQueryCase{"BREDR", {ltBREDR}, 0, true},
                                           TQueryCase{"DualMode", {ltBREDR, ltLE}, 0x20C, true},
                                           TQueryCase{"LEWithAClassOfDevice", {ltLE}, 0x20C, true},
                                           TQueryCase{"LEOnly", {ltLE}, 0, false}),
                         [](const auto& row) { return std::string(row.param.Name); });

TEST_F(LowEnergyPass, DualModeDeviceHeardOverLEFirstIsQueriedWhenHeardOverBREDR) {
    Platform->Services[OrganizerText] = {};
    Pass({Advertisement(Organizer, atPublic, -70)});
    EXPECT_THAT(ServiceBegins(), ElementsAre());

    Clock.Set(Start + 1);
    TInquiryResult inquiry = Sighting(Organizer, "", 0x20C);
    inquiry.Transports = {ltBREDR};
    inquiry.RSSI = -50;
    Pass({inquiry});

    EXPECT_EQ(ServiceBegins().size(), 1u) << "its services were never asked for";
    const TBTDevice device = Snapshot(Session.List(), OrganizerText);
    EXPECT_EQ(device.Transports, (TTransports{ltBREDR, ltLE}));
    EXPECT_EQ(device.Type, dtPhone);
    EXPECT_EQ(device.RSSI, -50);
    EXPECT_EQ(device.TxPower, 4) << "what the inquiry response left out stays as advertised";
    EXPECT_EQ(device.Appearance, 0x00C1);
    EXPECT_EQ(device.ManufacturerData.size(), 1u);
    EXPECT_THAT(device.ServiceUUIDs, ElementsAre(HeartRate));
    EXPECT_EQ(device.Name, "Watch");

    // An advertisement afterwards does not take the class of device away.
    Clock.Set(Start + 2);
    Pass({Advertisement(Organizer, atPublic)});
    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).Type, dtPhone);
    EXPECT_EQ(ServiceBegins().size(), 1u);
}

TEST_F(LowEnergyPass, DeviceStoredBeforeLowEnergyKeepsItsClassicTransport) {
    Store(OrganizerText, Start - 10);
    Pass({Advertisement(Organizer, atPublic)});

    EXPECT_EQ(Snapshot(Session.List(), OrganizerText).Transports, (TTransports{ltBREDR, ltLE}));
    EXPECT_THAT(ServiceBegins(), ElementsAre()) << "heard a moment ago over BR/EDR and queried then";
}

TEST_F(LowEnergyPass, SignalStrengthIsTheLatestSightings) {
    const std::int32_t strengths[] = {-80, -45, NoPowerLevel};
    for (std::int32_t strength : strengths) {
        Pass({Advertisement(Watch, atStaticRandom, strength)});
        EXPECT_EQ(Snapshot(Session.List(), WatchText).RSSI, strength);
        Clock.Set(Clock.Get() + 10);
    }
    EXPECT_EQ(Snapshot(Session.List(), WatchText).SeenCount, 3);
}

struct TIdentityCase {
    const char* Name;
    TAddressType Type;
    bool Transient;
};

class LowEnergyIdentity : public LowEnergyPass, public ::testing::WithParamInterface<TIdentityCase> {};

// A private address is shown while it is heard but is no news: never announced, never stored, and
// gone once it has not been heard for ActiveSeconds. A public or static address, also the identity
// address the daemon reports for a paired device, is kept like a classic device.
TEST_P(LowEnergyIdentity, PrivateAddressesAreTransient) {
    const TIdentityCase& c = GetParam();
    Pass({Advertisement(Watch, c.Type)});
    Clock.Set(Start + 5);
    Pass({Advertisement(Watch, c.Type)});

    ASSERT_TRUE(Listed(WatchText));
    EXPECT_EQ(Snapshot(Session.List(), WatchText).SeenCount, 2);
    EXPECT_EQ(Count("new device"), c.Transient ? 0u : 1u);
    EXPECT_EQ(Count(std::string("log Found new device: ") + WatchText), c.Transient ? 0u : 1u);
    // The window's list shows a device that is no news all the same.
    EXPECT_EQ(Count("list changed"), c.Transient ? 1u : 0u);
    const auto text = [this] {
        TDeviceListLock lock(Session.List());
        return ComponentToText(Session.State());
    };
    EXPECT_EQ(text().find("C1:A2:B3:C4:D5:E6") == std::string::npos, c.Transient);

    // Still there on the last second of activity, gone after it.
    Clock.Set(Start + 5 + ActiveSeconds);
    Pass({});
    EXPECT_TRUE(Listed(WatchText));
    Clock.Set(Start + 5 + ActiveSeconds + 1);
    Pass({});
    EXPECT_EQ(Listed(WatchText), !c.Transient);
    EXPECT_EQ(Count("list changed"), c.Transient ? 2u : 0u) << "the forgotten device leaves the list";
    EXPECT_THAT(ServiceBegins(), ElementsAre());
}

INSTANTIATE_TEST_SUITE_P(AddressTypes, LowEnergyIdentity,
                         ::testing::Values(TIdentityCase{"Public", atPublic, false},
                                           TIdentityCase{"StaticRandom", atStaticRandom, false},
                                           TIdentityCase{"ResolvablePrivate", atResolvablePrivate, true},
                                           TIdentityCase{"NonResolvablePrivate", atNonResolvablePrivate,
                                                         true}),
                         [](const auto& row) { return std::string(row.param.Name); });

// A phone's private address changes every few minutes: the old one is forgotten, the classic devices
// and the session file are untouched.
TEST_F(LowEnergyPass, RotatingPrivateAddressLeavesNoTrace) {
    Store(HeadsetText, Start - 2 * ActiveSeconds);
    Pass({Advertisement(Phone, atResolvablePrivate)});
    Clock.Set(Start + ActiveSeconds + 1);
    Pass({Advertisement(RotatedPhone, atResolvablePrivate)});

    EXPECT_FALSE(Listed(PhoneText));
    EXPECT_TRUE(Listed(RotatedPhoneText));
    EXPECT_TRUE(Listed(HeadsetText)) << "an inactive classic device stays";
    EXPECT_EQ(Count("new device"), 0u);
    TDeviceListLock lock(Session.List());
    const std::string text = ComponentToText(Session.State());
    EXPECT_THAT(text, HasSubstr("00:1B:66:00:00:01"));
    EXPECT_THAT(text, Not(HasSubstr("5B:66:77:88:99:00")));
}

TEST_F(LowEnergyPass, ForgettingAPrivateDeviceTellsTheWindow) {
    Pass({Advertisement(Phone, atResolvablePrivate)});
    int changes = 0;
    Session.List().SetChangeCallback([&changes] { ++changes; });
    Clock.Set(Start + ActiveSeconds + 1);
    Platform->InquiryBeginError = leServiceNotFound;

    EXPECT_TRUE(BTPerformDiscovery());

    EXPECT_FALSE(Listed(PhoneText)) << "also in a pass that hears nothing";
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Count("list changed"), 2u) << "heard first, then forgotten";
}

} // namespace
} // namespace orvelle::test
