// The built-in demo: its file in resources/ is what the program builds in, its devices cover what an
// operator should see, its records render, and a pass over it records them.
#include "bluetooth/simulated/DemoScenario.h"
#include "bluetooth/BTInterface.h"
#include "bluetooth/simulated/SimulatedRadio.h"
#include "sdp/AssignedNumbers.h"
#include "sdp/CompanyNames.h"
#include "sdp/SdpText.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace orvelle::test {
namespace {

TEST(DemoScenarioTest, ResourceFileIsTheBuiltInDemo) {
    // The repository root is taken as three directory levels above ORVELLE_TEST_DATA_DIR, and the
    // demo file is looked for under its resources folder.
    const auto root = std::filesystem::path(ORVELLE_TEST_DATA_DIR).parent_path().parent_path().parent_path();
    const std::string file = (root / "resources" / "demo-scenario.json").string();
    // The file must match the built-in text byte for byte. The failure message names the command
    // that writes it again, so a changed demo gives a clear next step.
    EXPECT_TRUE(ReadAll(file) == DemoScenarioText())
        << file << " differs from the built-in demo; write it again with: orvelle-demo-scenario " << file;
    // Parsing the built-in text and writing it back must reproduce it exactly. The demo text is
    // therefore already in the writer's own layout, which keeps the file comparison above
    // meaningful.
    EXPECT_EQ(ScenarioToJson(ParseScenario(DemoScenarioText())), DemoScenarioText());
}

TEST(DemoScenarioTest, DevicesShowWhatAnOperatorMeets) {
    const TScenario demo = DemoScenario();
    EXPECT_EQ(demo.Radios.size(), 1u);
    std::vector<TScenarioDevice> classic;
    // A device with no transports is kept as classic, since such a device answers over BR/EDR (see
    // AnsweringTransports in the scenario tests).
    std::copy_if(demo.Devices.begin(), demo.Devices.end(), std::back_inserter(classic),
                 [](const TScenarioDevice& device) { return device.Transports.Empty(); });
    EXPECT_GE(classic.size(), 10u);
    // Exactly one classic device has no name and exactly one has no records at all (Records
    // absent, not an empty list), so each of these cases is shown once.
    EXPECT_EQ(std::count_if(classic.begin(), classic.end(), [](const auto& d) { return d.Name.empty(); }), 1);
    EXPECT_EQ(std::count_if(classic.begin(), classic.end(), [](const auto& d) { return !d.Records; }), 1);

    bool returnsAfterAnAbsence = false;
    // Compares each window with the one before it. For example, windows [0, 60] and [400, 460]
    // leave a gap of 340 seconds, which counts only if it exceeds ActiveSeconds.
    for (const TScenarioDevice& device : demo.Devices)
        for (std::size_t i = 1; i < device.InRange.size(); ++i)
            returnsAfterAnAbsence |= device.InRange[i].From - device.InRange[i - 1].To > ActiveSeconds;
    EXPECT_TRUE(returnsAfterAnAbsence) << "some device must come back and be queried again";

    for (const TScenarioDevice& device : demo.Devices) {
        TBTDevice record;
        // A device without records gets an empty list, so it contributes nothing to render or to
        // name.
        record.RawSDPRecords = device.Records.value_or(std::vector<std::string>{});
        for (const std::string& raw : record.RawSDPRecords)
            EXPECT_NO_THROW(SDPRecordToText(raw)) << device.Name;
        for (const std::string& service : record.AdvertisedServices())
            EXPECT_NE(service, "Unknown") << device.Name;
    }
}

TEST(DemoScenarioTest, LowEnergyDevicesShowWhatAnOperatorMeets) {
    std::set<std::uint16_t> categories;
    bool rotating = false;
    bool dualMode = false;
    for (const TScenarioDevice& device : DemoScenario().Devices) {
        if (!device.Transports.Has(ltLE))
            continue;
        SCOPED_TRACE(FormatAddressText(device.Address));
        // The category is the appearance value shifted right by six bits, as in the Bluetooth
        // appearance format. For example, 193 (0x00C1) gives category 3.
        categories.insert(std::uint16_t(device.Appearance >> 6));
        rotating |= device.AddressType == atResolvablePrivate && device.RotationSeconds > 0;
        // A dual-mode device must carry at least one record, not just an empty or absent list.
        dualMode |= device.Transports.Has(ltBREDR) && device.Records && !device.Records->empty();
        EXPECT_GT(std::set<std::int32_t>(device.RSSI.begin(), device.RSSI.end()).size(), 1u)
            << "the signal changes from pass to pass";
        EXPECT_FALSE(device.ManufacturerData.empty());
        for (const std::string& data : device.ManufacturerData)
            EXPECT_NE(CompanyName(ManufacturerCompany(data).value_or(0xFFFF)), "");
        for (const std::string& uuid : device.ServiceUUIDs)
            EXPECT_NE(AdvertisedUUIDName(GuidFromText(uuid).value()), uuid) << "a name the SIG assigned";
    }
    // A phone, a laptop, a watch, a tag and earbuds (the wearable audio devices' category).
    EXPECT_EQ(categories, (std::set<std::uint16_t>{0x001, 0x002, 0x003, 0x008, 0x025}));
    EXPECT_TRUE(rotating) << "a phone with a rotating private address";
    EXPECT_TRUE(dualMode) << "a dual-mode device with its records";
}

// The host registers itself on construction and removes itself on destruction, so no pointer to it
// is left behind after the test. It never asks to stop and ignores every message and notification.
class TQuietHost : public TDiscoveryHost {
public:
    TQuietHost() { SetDiscoveryHost(this); }
    ~TQuietHost() override { SetDiscoveryHost(nullptr); }
    bool IsTerminated() override { return false; }
    void LogMessage(const std::string&) override {}
    void NewDeviceFound() override {}
    void DeviceListChanged() override {}
};

TEST(DemoScenarioTest, PassRecordsTheDevicesInRangeWithTheirRecords) {
    // Holds the clock at a fixed time so that the in-range windows are judged at second 0.
    TTestClock clock(1400000000);
    TTestSession session;
    TQuietHost host;
    const TScenario demo = DemoScenario();
    TInstalledPlatform installed(
        std::make_shared<TSimulatedRadio>(demo, tfAuto, [](std::chrono::milliseconds) {}));

    EXPECT_TRUE(BTPerformDiscovery());

    int inRange = 0;
    for (const TScenarioDevice& device : demo.Devices) {
        // Only devices whose first window holds second 0 are expected in the list after the pass.
        if (!device.InRange.front().Holds(0))
            continue;
        ++inRange;
        const TBTDevice record = Snapshot(session.List(), FormatAddressText(device.Address));
        // A single pass means each device in range is seen exactly once, and each of its records
        // is stored.
        EXPECT_EQ(record.SeenCount, 1) << device.Name;
        EXPECT_EQ(record.RawSDPRecords.size(), device.Records ? device.Records->size() : 0u) << device.Name;
    }
    // The list has exactly the in-range devices, so no device that is out of range at second 0 was
    // recorded.
    EXPECT_EQ(session.List().Count(), inRange);
    EXPECT_GE(inRange, 5);
}

} // namespace
} // namespace orvelle::test
