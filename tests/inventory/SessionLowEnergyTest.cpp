// The Low Energy properties of the session file: written after Location and only for devices seen
// over LE, each left out at its construction value, read back, rejected when malformed; classic
// devices written byte for byte as before, and devices with a private address never written.
#include "tests/support/InventoryTestSupport.h"

#include "inventory/SessionFile.h"
#include "sdp/Uuid.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

using test::TestData;
using test::WorkedExampleState;

// A session holding one device with the address ADDRESS, filled by FILL; no sound, no location.
template<class Fill>
std::unique_ptr<TSessionState> OneDevice(Fill&& fill, const std::string& address = "(C0:11:22:33:44:55)") {
    // FoundSound is cleared so that no sound line is written and OneItem's fixed text matches.
    // FirstSeen is pinned because construction takes it from the clock.
    auto state = std::make_unique<TSessionState>();
    state->FoundSound.clear();
    TBTDevice& device = state->DeviceList().AddDevice(address);
    device.FirstSeen = 1700000000;
    fill(device);
    return state;
}

// The text of a session with one device item whose property lines are LINES.
std::string OneItem(const std::string& lines) {
    // A device filled only with its address and FirstSeen writes these three lines. LINES follow
    // them, with the CRLF line ends the writer emits.
    return "object TSessionState\r\n"
           "  DeviceList = <\r\n"
           "    item\r\n"
           "      Name = 'Unknown'\r\n"
           "      Address = '(C0:11:22:33:44:55)'\r\n"
           "      FirstSeen = 1700000000\r\n" +
           lines + "    end>\r\nend\r\n";
}

// Every Low Energy field is set on a device whose transports lack ltLE. The text must still equal
// the stored worked example byte for byte, so none of those fields may be written.
TEST(SessionLowEnergy, ClassicDevicesAreWrittenAsBefore) {
    const std::string expected = TestData("worked_example.dat");
    auto state = WorkedExampleState();
    // Everything Low Energy adds, on a device seen over BR/EDR only.
    TBTDevice& device = state->DeviceList().GetDevice(0);
    device.Transports = {ltBREDR};
    device.AddressType = atStaticRandom;
    device.TxPower = 4;
    device.Appearance = 0x00C1;
    device.ManufacturerData = {ManufacturerDataEntry(76, "\x02\x15")};
    device.ServiceUUIDs = {GuidToText(ShortUUIDToGUID(0x180D))};
    device.RSSI = -60;
    EXPECT_EQ(ComponentToText(*state), expected);
}

TEST(SessionLowEnergy, WritesEveryPropertyAfterLocationAndReadsItBack) {
    const std::string heartRate = "{0000180D-0000-1000-8000-00805F9B34FB}";
    const std::string vendor = "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}";
    const auto state = OneDevice([&](TBTDevice& device) {
        device.Location = "Lab";
        device.Transports = {ltLE, ltBREDR};
        device.AddressType = atStaticRandom;
        device.TxPower = -8;
        device.Appearance = 0x00C1;
        device.ManufacturerData = {ManufacturerDataEntry(76, std::string("\x10\x05\x00\x1C", 4)),
                                   ManufacturerDataEntry(0x0075, "")};
        device.ServiceUUIDs = {heartRate, vendor};
        device.RSSI = -71;
    });
    const std::string text = ComponentToText(*state);
    // Appearance is written in decimal (0x00C1 = 193). Each manufacturer entry is its two company
    // bytes, low byte first, then the payload, written with the string escapes: 76 = 0x4C gives
    // 'L'#0, and 0x0075 gives 'u'#0. The UUIDs keep their given order, and RSSI never appears.
    EXPECT_EQ(text, OneItem("      Location = 'Lab'\r\n"
                            "      Transports = [ltBREDR, ltLE]\r\n"
                            "      AddressType = atStaticRandom\r\n"
                            "      TxPower = -8\r\n"
                            "      Appearance = 193\r\n"
                            "      ManufacturerData.Strings = (\r\n"
                            "        'L'#0#16#5#0#28\r\n"
                            "        'u'#0)\r\n"
                            "      ServiceUUIDs.Strings = (\r\n"
                            "        '" +
                            heartRate +
                            "'\r\n"
                            "        '" +
                            vendor + "')\r\n"));

    const auto loaded = ComponentFromText(text);
    ASSERT_NE(loaded, nullptr);
    const TBTDevice& device = loaded->DeviceList().GetDevice(0);
    const TBTDevice& original = state->DeviceList().GetDevice(0);
    EXPECT_EQ(device.Transports, original.Transports);
    EXPECT_EQ(device.AddressType, atStaticRandom);
    EXPECT_EQ(device.TxPower, -8);
    EXPECT_EQ(device.Appearance, 0x00C1);
    EXPECT_EQ(device.ManufacturerData, original.ManufacturerData);
    EXPECT_EQ(device.ServiceUUIDs, original.ServiceUUIDs);
    // The signal strength belongs to the sighting, not to the inventory.
    EXPECT_EQ(device.RSSI, NoPowerLevel);
    // The loaded state gets a sound path that was not in the text, so it is cleared again before
    // the rewrite is compared.
    loaded->FoundSound.clear();
    EXPECT_EQ(ComponentToText(*loaded), text);
}

// A name for failure messages, a plain function pointer that fills the device (captureless lambdas
// convert to it), and the lines expected after FirstSeen.
struct TLeftOutCase {
    const char* Name;
    void (*Fill)(TBTDevice&);
    const char* Lines;
};

TEST(SessionLowEnergy, LeavesOutEachPropertyAtItsConstructionValue) {
    // Each case sets one value to its construction value, or to a value next to it, and expects
    // Transports plus only the lines that differ from construction. The text must also survive a
    // load and a rewrite unchanged.
    const TLeftOutCase cases[] = {
        {"only the transport", [](TBTDevice& d) { d.Transports = {ltLE}; }, "      Transports = [ltLE]\r\n"},
        {"a public address",
         [](TBTDevice& d) {
             d.Transports = {ltLE};
             d.AddressType = atPublic;
         },
         "      Transports = [ltLE]\r\n"},
        // 0 dBm is a power level like any other; only "not reported" is left out.
        {"TX power 0 dBm",
         [](TBTDevice& d) {
             d.Transports = {ltLE};
             d.TxPower = 0;
         },
         "      Transports = [ltLE]\r\n      TxPower = 0\r\n"},
        {"appearance 0 and empty lists",
         [](TBTDevice& d) {
             d.Transports = {ltLE};
             d.Appearance = 0;
             d.ManufacturerData.clear();
             d.ServiceUUIDs.clear();
         },
         "      Transports = [ltLE]\r\n"},
        {"a manufacturer entry without data",
         [](TBTDevice& d) {
             d.Transports = {ltLE};
             // An entry for company 0xFFFF with no payload is still written, as its two bytes
             // #255#255.
             d.ManufacturerData = {ManufacturerDataEntry(0xFFFF, "")};
         },
         "      Transports = [ltLE]\r\n      ManufacturerData.Strings = (\r\n        #255#255)\r\n"},
    };
    for (const TLeftOutCase& c : cases) {
        const auto state = OneDevice(c.Fill);
        const std::string text = ComponentToText(*state);
        EXPECT_EQ(text, OneItem(c.Lines)) << c.Name;
        const auto loaded = ComponentFromText(text);
        ASSERT_NE(loaded, nullptr) << c.Name;
        // A file without a sound path loads with the default one.
        loaded->FoundSound.clear();
        EXPECT_EQ(ComponentToText(*loaded), text) << c.Name;
    }
}

TEST(SessionLowEnergy, DevicesWithAPrivateAddressAreNeverWritten) {
    auto state = OneDevice([](TBTDevice& d) { d.Transports = {ltLE}; });
    for (TAddressType type : {atResolvablePrivate, atNonResolvablePrivate}) {
        // Both private devices are added after the public one. The text holds only the first
        // device, so the writer drops them.
        TBTDevice& transient = state->DeviceList().AddDevice("(4A:11:22:33:44:55)");
        transient.Transports = {ltLE};
        transient.AddressType = type;
    }
    EXPECT_EQ(ComponentToText(*state), OneItem("      Transports = [ltLE]\r\n"));
}

TEST(SessionLowEnergy, ReadsOldFilesAndTheFreedomsOfSets) {
    // A record of a file written before Low Energy: the empty set, the construction values.
    auto loaded = ComponentFromText(OneItem(""));
    ASSERT_NE(loaded, nullptr);
    const TBTDevice& old = loaded->DeviceList().GetDevice(0);
    EXPECT_TRUE(old.Transports.Empty());
    EXPECT_FALSE(old.SeenOverLE());
    EXPECT_EQ(old.AddressType, atPublic);
    EXPECT_EQ(old.TxPower, NoPowerLevel);

    // Property names and set members match in any letter case and with spaces around them. A set
    // compares equal whatever order its members were written in, and a UUID in lower case without
    // braces is accepted.
    loaded = ComponentFromText(
        OneItem("      transports = [ LTLE ,ltbredr]\r\n"
                "      addresstype = ATSTATICRANDOM\r\n"
                "      ServiceUUIDs.Strings = ('0000180d-0000-1000-8000-00805f9b34fb')\r\n"));
    ASSERT_NE(loaded, nullptr);
    const TBTDevice& device = loaded->DeviceList().GetDevice(0);
    EXPECT_EQ(device.Transports, (TTransports{ltBREDR, ltLE}));
    EXPECT_EQ(device.AddressType, atStaticRandom);
    // An empty set is valid on its own.
    EXPECT_NE(ComponentFromText(OneItem("      Transports = []\r\n")), nullptr);
}

TEST(SessionLowEnergy, RejectsMalformedProperties) {
    // Each line makes the whole load return null: a malformed set, a private or unknown address
    // type, a value of the wrong kind, an appearance above INT32_MAX, a manufacturer entry shorter
    // than its two company bytes, a UUID that is not a full 128-bit one, and RSSI, which a file
    // never holds.
    const std::pair<const char*, const char*> bad[] = {
        {"unknown transport", "      Transports = [ltUSB]\r\n"},
        {"transports without a comma", "      Transports = [ltLE ltBREDR]\r\n"},
        {"a trailing comma", "      Transports = [ltLE,]\r\n"},
        {"a leading comma", "      Transports = [,ltLE]\r\n"},
        {"an unclosed set", "      Transports = [ltLE\r\n"},
        {"transports as an identifier", "      Transports = ltLE\r\n"},
        {"a private address type", "      AddressType = atResolvablePrivate\r\n"},
        {"an unknown address type", "      AddressType = atRandom\r\n"},
        {"TX power as a string", "      TxPower = '4'\r\n"},
        {"appearance out of range", "      Appearance = 2147483648\r\n"},
        {"a manufacturer entry of one byte", "      ManufacturerData.Strings = (\r\n        'L')\r\n"},
        {"a service UUID that is none", "      ServiceUUIDs.Strings = (\r\n        '180D')\r\n"},
        {"the last RSSI", "      RSSI = -60\r\n"},
    };
    for (const auto& [name, lines] : bad)
        EXPECT_EQ(ComponentFromText(OneItem(lines)), nullptr) << name;
}

TEST(ManufacturerData, CompanyIdentifierLeastSignificantByteFirst) {
    // 0x004C is stored as the bytes 4C 00, ahead of the payload. ManufacturerCompany reads it
    // back, and a one-byte entry has no company.
    const std::string entry = ManufacturerDataEntry(0x004C, "\x02\x15");
    EXPECT_EQ(entry, std::string("\x4C\x00\x02\x15", 4));
    EXPECT_EQ(ManufacturerCompany(entry), 0x004C);
    EXPECT_EQ(ManufacturerCompany(ManufacturerDataEntry(0xABCD, "")), 0xABCD);
    EXPECT_EQ(ManufacturerCompany("L"), std::nullopt);
}

} // namespace
} // namespace orvelle
