// The BlueZ backend against the mock daemon on a private bus: which devices a pass reports, with what
// names and classes, the radios, and the failure an operator sees when something is missing.
#include "tests/support/MockBlueZ.h"

#include "base/LastError.h"
#include "bluetooth/DiscoveryHost.h"
#include "bluetooth/bluez/BlueZPlatform.h"
#include "bluetooth/bluez/BlueZRadios.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

constexpr std::size_t InquiryBuffer = 1000;

struct TSeen {
    std::string Name;
    std::uint32_t Class;
    std::string Address;
    bool operator==(const TSeen&) const = default;
};

void PrintTo(const TSeen& seen, std::ostream* out) {
    *out << "{\"" << seen.Name << "\", 0x" << std::hex << seen.Class << std::dec << ", " << seen.Address
         << "}";
}

// An inquiry begin that fails with EXPECTED, the error the operator reads.
void ExpectInquiryFails(TBluetoothPlatform& platform, std::uint32_t expected) {
    TLookupHandle lookup = 0;
    EXPECT_FALSE(platform.InquiryBegin(lookup));
    EXPECT_EQ(GetLastError(), expected) << GetLastErrorText();
}

void ExpectNoRadio(TBluetoothPlatform& platform, std::uint32_t expected) {
    TRadioFindHandle find = 0;
    TRadioHandle radio = 0;
    EXPECT_FALSE(platform.FindFirstRadio(find, radio));
    EXPECT_EQ(GetLastError(), expected) << GetLastErrorText();
}

class BlueZPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Bus.Running()) << "dbus-daemon did not start";
        Mock = std::make_unique<TMockBlueZ>(Bus.Directory() + "/mock.log");
        ASSERT_TRUE(Mock->Running()) << "the bluez5 mock did not start";
    }

    // One inquiry through the platform's lookup: begin, every next, end.
    std::vector<TSeen> Inquire(TBluetoothPlatform& platform) {
        std::vector<TSeen> seen;
        TLookupHandle lookup = 0;
        if (!platform.InquiryBegin(lookup)) {
            EXPECT_EQ(GetLastError(), leServiceNotFound) << GetLastErrorText();
            return seen;
        }
        TInquiryResult result;
        while (platform.InquiryNext(lookup, InquiryBuffer, result)) {
            std::string address;
            EXPECT_TRUE(
                platform.AddressToString(0, result.RemoteAddress, result.RemoteAddressLength, address));
            seen.push_back({result.Name, result.ClassOfDevice, address});
        }
        EXPECT_EQ(GetLastError(), leNoMoreResults) << GetLastErrorText();
        platform.InquiryEnd(lookup);
        return seen;
    }

    struct TRadio {
        TRadioInformation Information;
        bool Discoverable;
        bool Connectable;
    };

    // Every radio through the platform's radio search, as the radio information window reads them.
    std::vector<TRadio> ReadAllRadios() {
        auto platform = CreateBlueZPlatform();
        TRadioFindHandle find = 0;
        TRadioHandle radio = 0;
        std::vector<TRadio> radios;
        for (bool more = platform->FindFirstRadio(find, radio); more;
             more = platform->FindNextRadio(find, radio)) {
            TRadio read{};
            EXPECT_TRUE(platform->GetRadioInfo(radio, read.Information));
            read.Discoverable = platform->IsDiscoverable(radio);
            read.Connectable = platform->IsConnectable(radio);
            radios.push_back(read);
            platform->CloseRadio(radio);
        }
        EXPECT_EQ(GetLastError(), leNoMoreItems);
        platform->FindRadioClose(find);
        return radios;
    }

    TPrivateBus Bus;
    std::unique_ptr<TMockBlueZ> Mock;
};

TEST_F(BlueZPlatform, PassReportsDevicesAddedOrHeardDuringTheWindow) {
    Mock->AddAdapter("hci0", "Lab computer");
    const auto cached = Mock->AddDevice("hci0", "00:0A:3A:54:12:34", "Cached");
    const auto returning = Mock->AddDevice("hci0", "00:0A:3A:54:12:35", "Returning");

    // What happens on air while the pass listens, in this order.
    std::thread air([&] {
        ASSERT_TRUE(Mock->WaitUntilDiscovering("/org/bluez/hci0"));
        const auto phone =
            Mock->AddDevice("hci0", "5C:F3:70:00:00:01", "Caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x8E\xA7");
        Mock->SetProperty(phone, "org.bluez.Device1", "Class", "u", 0x5A020C);
        Mock->SetProperty(phone, "org.bluez.Device1", "Alias", "s", "Alias, not the name");
        Mock->AddNamelessDevice("hci0", "5C:F3:70:00:00:02", 0x20C);
        Mock->SetProperty(returning, "org.bluez.Device1", "RSSI", "n", -50);
        Mock->SetProperty(cached, "org.bluez.Device1", "Name", "s", "Renamed but not heard");
        const auto odd = Mock->AddDevice("hci0", "5C:F3:70:00:00:03", "Odd");
        Mock->SetProperty(odd, "org.bluez.Device1", "Class", "s", "not a number");
    });
    auto platform = CreateBlueZPlatform({.InquiryWindow = 2500ms});
    const auto seen = Inquire(*platform);
    air.join();

    EXPECT_THAT(
        seen,
        ElementsAre(TSeen{"Caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x8E\xA7", 0x5A020C, "(5C:F3:70:00:00:01)"},
                    TSeen{"", 0x20C, "(5C:F3:70:00:00:02)"}, TSeen{"Returning", 0, "(00:0A:3A:54:12:35)"},
                    TSeen{"Odd", 0, "(5C:F3:70:00:00:03)"}));
    EXPECT_EQ(Mock->DiscoveryFilter("/org/bluez/hci0").Transport, "auto");
    EXPECT_FALSE(Mock->Discovering("/org/bluez/hci0")) << "discovery is stopped after the window";
}

TEST_F(BlueZPlatform, QuietPassFindsNothing) {
    Mock->AddAdapter("hci0", "Lab computer");
    Mock->AddDevice("hci0", "00:0A:3A:54:12:34", "Cached");
    auto platform = CreateBlueZPlatform({.InquiryWindow = 300ms});
    ExpectInquiryFails(*platform, leServiceNotFound);
}

TEST_F(BlueZPlatform, ResultLargerThanTheBufferStaysForTheNextCall) {
    Mock->AddAdapter("hci0", "Lab computer");
    std::thread air([&] {
        ASSERT_TRUE(Mock->WaitUntilDiscovering("/org/bluez/hci0"));
        Mock->AddDevice("hci0", "00:0A:3A:54:12:34", "Phone");
    });
    auto platform = CreateBlueZPlatform({.InquiryWindow = 1000ms});
    TLookupHandle lookup = 0;
    const bool begun = platform->InquiryBegin(lookup);
    air.join();
    ASSERT_TRUE(begun) << GetLastErrorText();
    TInquiryResult result;
    EXPECT_FALSE(platform->InquiryNext(lookup, 20, result));
    EXPECT_EQ(GetLastError(), leInsufficientBuffer);
    EXPECT_TRUE(platform->InquiryNext(lookup, InquiryBuffer, result));
    EXPECT_EQ(result.Name, "Phone");
    platform->InquiryEnd(lookup);
}

TEST_F(BlueZPlatform, TerminationRequestEndsTheWindowEarly) {
    Mock->AddAdapter("hci0", "Lab computer");
    TSimpleHost host;
    host.Terminated = true;
    auto platform = CreateBlueZPlatform({.InquiryWindow = 60s});
    const auto start = std::chrono::steady_clock::now();
    TLookupHandle lookup = 0;
    platform->InquiryBegin(lookup);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(Mock->Discovering("/org/bluez/hci0"));
}

// A daemon or bus that hangs answers no call: every wait for it is bounded by the backend's short bus
// time-out, set low here, instead of the bus's default of 25 s. The bound asserted is generous.
constexpr auto ShortBusTimeout = 300ms;
constexpr auto FarBelowTheBusDefault = 10s;

TEST_F(BlueZPlatform, HangingDaemonDoesNotHoldTheEndOfAPass) {
    Mock->AddAdapter("hci0", "Lab computer");
    TSimpleHost host;
    // The daemon hangs during the pass; then the program closes, and the pass stops discovery.
    std::thread air([&] {
        ASSERT_TRUE(Mock->WaitUntilDiscovering("/org/bluez/hci0"));
        Mock->Freeze();
        host.Terminated = true;
    });
    auto platform = CreateBlueZPlatform({.InquiryWindow = 60s, .BusTimeout = ShortBusTimeout});
    const auto start = std::chrono::steady_clock::now();
    TLookupHandle lookup = 0;
    platform->InquiryBegin(lookup);
    const auto taken = std::chrono::steady_clock::now() - start;
    air.join();
    Mock->Thaw();
    EXPECT_LT(taken, FarBelowTheBusDefault);
}

TEST_F(BlueZPlatform, HangingDaemonOrBusHoldsTheRadioSearchOnlyBriefly) {
    Mock->AddAdapter("hci0", "Lab computer");
    auto platform = CreateBlueZPlatform({.BusTimeout = ShortBusTimeout});
    const struct {
        const char* What;
        std::function<void()> Freeze;
        std::function<void()> Thaw;
    } hangs[] = {
        {"the daemon", [&] { Mock->Freeze(); }, [&] { Mock->Thaw(); }},
        {"the bus", [&] { Bus.Freeze(); }, [&] { Bus.Thaw(); }},
    };
    for (const auto& hang : hangs) {
        SCOPED_TRACE(hang.What);
        hang.Freeze();
        const auto start = std::chrono::steady_clock::now();
        ExpectNoRadio(*platform, leTimedOut);
        const auto taken = std::chrono::steady_clock::now() - start;
        hang.Thaw();
        EXPECT_LT(taken, FarBelowTheBusDefault);
    }
}

TEST_F(BlueZPlatform, RadiosShowTheAdaptersAndTheStateTheDaemonKnows) {
    Mock->AddAdapter("hci0", "Lab computer");
    Mock->AddAdapter("hci1", "Spare");
    Mock->SetProperty("/org/bluez/hci1", "org.bluez.Adapter1", "Alias", "s",
                      "Spare \xC3\xBC \xE5\xB0\x8F\xF0\x9F\x8E\xA7");

    const auto radios = ReadAllRadios();

    ASSERT_EQ(radios.size(), 2u);
    // This machine's kernel offers no Bluetooth sockets: maker and version fall back, and the powered
    // state stands for connectable.
    const std::array<std::uint8_t, 6> firstAddress{5, 4, 3, 2, 1, 0};
    EXPECT_EQ(radios[0].Information.Address, firstAddress);
    EXPECT_EQ(radios[0].Information.Name, u"Lab computer");
    EXPECT_EQ(radios[0].Information.ClassOfDevice, 268u);
    EXPECT_EQ(radios[0].Information.Manufacturer, UnknownManufacturer);
    EXPECT_EQ(radios[0].Information.LmpSubversion, 0);
    EXPECT_FALSE(radios[0].Discoverable);
    EXPECT_TRUE(radios[0].Connectable);
    EXPECT_EQ(radios[1].Information.Name, u"Spare \u00FC \u5C0F\U0001F3A7");
}

struct TRadioStateCase {
    const char* Name;
    bool Powered;
    bool Discoverable;
    bool ShownDiscoverable;
    bool ShownConnectable;
};

void PrintTo(const TRadioStateCase& row, std::ostream* out) {
    *out << row.Name;
}

class BlueZRadioState : public BlueZPlatform, public ::testing::WithParamInterface<TRadioStateCase> {};

// The daemon keeps Discoverable true while the adapter is off; the window must not show it so.
TEST_P(BlueZRadioState, PoweredOffRadioIsNeitherDiscoverableNorConnectable) {
    const TRadioStateCase& c = GetParam();
    Mock->AddAdapter("hci0", "Lab computer");
    Mock->SetProperty("/org/bluez/hci0", "org.bluez.Adapter1", "Discoverable", "b", int(c.Discoverable));
    Mock->SetProperty("/org/bluez/hci0", "org.bluez.Adapter1", "Powered", "b", int(c.Powered));

    const auto radios = ReadAllRadios();

    ASSERT_EQ(radios.size(), 1u);
    EXPECT_EQ(radios[0].Discoverable, c.ShownDiscoverable);
    EXPECT_EQ(radios[0].Connectable, c.ShownConnectable);
}

INSTANTIATE_TEST_SUITE_P(States, BlueZRadioState,
                         ::testing::Values(TRadioStateCase{"OnAndDiscoverable", true, true, true, true},
                                           TRadioStateCase{"OnAndHidden", true, false, false, true},
                                           TRadioStateCase{"OffButDiscoverableKept", false, true, false,
                                                           false},
                                           TRadioStateCase{"OffAndHidden", false, false, false, false}),
                         [](const auto& row) { return std::string(row.param.Name); });

// The daemon refuses the start of discovery with a plain failure when the adapter is switched off
// meanwhile: the pass then names the cause it finds, and keeps the plain failure when there is none.
TEST_F(BlueZPlatform, StartRefusedWhileTheAdapterGoesOffSaysItIsOff) {
    // In order: the first adapter is off after its case, so the pass takes the second one next.
    const struct {
        const char* Adapter;
        const char* SwitchOff;
        std::uint32_t Expected;
    } cases[] = {
        {"hci0", "self.props['org.bluez.Adapter1']['Powered'] = False\n", leAdapterPoweredOff},
        {"hci1", "", leBluetoothFailure},
    };
    auto platform = CreateBlueZPlatform({.InquiryWindow = 200ms});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Adapter);
        Mock->AddAdapter(c.Adapter, "Lab computer");
        Mock->AddMethod(
            std::string("/org/bluez/") + c.Adapter, "org.bluez.Adapter1", "StartDiscovery",
            std::string(c.SwitchOff) +
                "raise dbus.exceptions.DBusException('Not Powered', name='org.bluez.Error.Failed')");
        ExpectInquiryFails(*platform, c.Expected);
    }
}

// What an operator sees when a piece is missing: a failed begin with the error that names it.
TEST_F(BlueZPlatform, MissingPiecesAreNamed) {
    auto platform = CreateBlueZPlatform({.InquiryWindow = 200ms});
    ExpectInquiryFails(*platform, leNoAdapter);
    ExpectNoRadio(*platform, leNoMoreItems);

    Mock->AddAdapter("hci0", "Lab computer");
    Mock->SetProperty("/org/bluez/hci0", "org.bluez.Adapter1", "Powered", "b", 0);
    ExpectInquiryFails(*platform, leAdapterPoweredOff);

    // The daemon goes away and comes back: the next pass needs no new platform.
    Mock.reset();
    ExpectInquiryFails(*platform, leBluetoothServiceMissing);
    EXPECT_EQ(GetLastErrorText(), "The Bluetooth service is not running.\r\n");
    Mock = std::make_unique<TMockBlueZ>(Bus.Directory() + "/mock.log");
    ASSERT_TRUE(Mock->Running());
    Mock->AddAdapter("hci0", "Lab computer");
    ExpectInquiryFails(*platform, leServiceNotFound);
}

TEST(BlueZPlatformWithoutBus, NoBusMeansNoBluetoothService) {
    char directory[] = "/tmp/orvelle-nobus-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + std::string(directory) + "/none").c_str(), 1);
    auto platform = CreateBlueZPlatform({.InquiryWindow = 200ms});
    ExpectInquiryFails(*platform, leBluetoothServiceMissing);
    ExpectNoRadio(*platform, leBluetoothServiceMissing);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    rmdir(directory);
}

// A bus that starts the daemon on demand answers with why the start failed when it cannot: to the
// operator that is a Bluetooth service that is not running.
class BlueZActivation : public ::testing::TestWithParam<const char*> {};

TEST_P(BlueZActivation, DaemonThatCannotBeStartedIsAServiceNotRunning) {
    TPrivateBus bus(GetParam());
    ASSERT_TRUE(bus.Running());
    auto platform = CreateBlueZPlatform({.InquiryWindow = 200ms});
    ExpectInquiryFails(*platform, leBluetoothServiceMissing);
    ExpectNoRadio(*platform, leBluetoothServiceMissing);
}

// A daemon that exits at once, and one whose program is missing.
INSTANTIATE_TEST_SUITE_P(Execs, BlueZActivation, ::testing::Values("/bin/false", "/nonexistent/bluetoothd"));

TEST(BlueZPlatformServices, AddressThatIsNotAnAddressTextIsRefused) {
    auto platform = CreateBlueZPlatform();
    TLookupHandle lookup = 0;
    for (const char* text : {"", "00:0A:3A:54:12:34", "(00:0A:3A:54:12)", "(00:0A:3A:54:12:3G)"}) {
        EXPECT_FALSE(platform->ServiceBegin(text, lookup)) << text;
        EXPECT_EQ(GetLastError(), leInvalidParameter) << text;
    }
}

} // namespace
} // namespace orvelle::test
