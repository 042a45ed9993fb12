// Scenario files: the documented example, defaults, the Low Energy keys, every kind of malformed value
// named by its key, the round trip through the writer, and reading files.
#include "bluetooth/simulated/Scenario.h"
#include "tests/support/BluetoothTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// The example has one radio, one device with two in-range windows and one SDP record, and one
// fault, so that every section is read.
const std::string Example = R"({
  "inquiryMillis": 0,
  "radios": [
    { "name": "Lab radio", "address": "00:1A:7D:DA:71:13", "classOfDevice": 260,
      "manufacturer": 10, "lmpSubversion": 8891, "discoverable": true, "connectable": true }
  ],
  "devices": [
    { "address": "00:0A:3A:54:12:34", "name": "Organizer", "classOfDevice": 276,
      "inRange": [[0, 60], [400, 460]],
      "sdp": ["35080900000A00010000"] }
  ],
  "faults": [
    { "op": "inquiryBegin", "from": 5, "to": 8, "error": 10050 }
  ]
})";

// Returns the message of an EScenarioError, or "no error" when parsing succeeds. Any other
// exception escapes and fails the test.
std::string ErrorOf(const std::string& text) {
    try {
        ParseScenario(text);
    } catch (const EScenarioError& error) {
        return error.what();
    }
    return "no error";
}

TEST(ScenarioTest, DocumentedExampleIsReadWhole) {
    const TScenario scenario = ParseScenario(Example);
    EXPECT_EQ(scenario.InquiryMillis, 0);
    ASSERT_EQ(scenario.Radios.size(), 1u);
    const TScenarioRadio& radio = scenario.Radios[0];
    EXPECT_EQ(radio.Name, "Lab radio");
    // The first pair of the address text becomes the most significant byte of the 48-bit value.
    EXPECT_EQ(radio.Address, 0x001A7DDA7113u);
    EXPECT_EQ(radio.ClassOfDevice, 260u);
    EXPECT_EQ(radio.Manufacturer, 10);
    EXPECT_EQ(radio.LmpSubversion, 8891);
    EXPECT_TRUE(radio.Discoverable);
    EXPECT_TRUE(radio.Connectable);
    ASSERT_EQ(scenario.Devices.size(), 1u);
    const TScenarioDevice& device = scenario.Devices[0];
    EXPECT_EQ(device.Address, 0x000A3A541234u);
    EXPECT_EQ(device.Name, "Organizer");
    EXPECT_EQ(device.ClassOfDevice, 276u);
    ASSERT_EQ(device.InRange.size(), 2u);
    EXPECT_EQ(device.InRange[1].From, 400);
    EXPECT_EQ(device.InRange[1].To, 460);
    ASSERT_TRUE(device.Records);
    // The 20 hexadecimal digits of the record become 10 raw bytes.
    EXPECT_THAT(*device.Records, ElementsAre(std::string("\x35\x08\x09\x00\x00\x0A\x00\x01\x00\x00", 10)));
    ASSERT_EQ(scenario.Faults.size(), 1u);
    EXPECT_EQ(scenario.Faults[0].Operation, foInquiryBegin);
    EXPECT_EQ(scenario.Faults[0].When.From, 5);
    EXPECT_EQ(scenario.Faults[0].When.To, 8);
    EXPECT_EQ(scenario.Faults[0].Error, 10050u);
    // A fault written without an address key leaves Address empty.
    EXPECT_FALSE(scenario.Faults[0].Address);
}

TEST(ScenarioTest, OptionalKeysTakeTheirDefaults) {
    // An empty object is a valid scenario: every list is empty and inquiryMillis is 0.
    const TScenario empty = ParseScenario("{}");
    EXPECT_EQ(empty.InquiryMillis, 0);
    EXPECT_TRUE(empty.Radios.empty() && empty.Devices.empty() && empty.Faults.empty());

    // These four devices compare a missing sdp key, null, an empty list, and a list whose items
    // use whitespace and one empty string. The radio has only the keys that are required.
    const TScenario scenario = ParseScenario(R"({"devices": [{"address": "aa:bb:cc:dd:ee:ff", "inRange": []},
        {"address": "00:00:00:00:00:01", "inRange": [], "sdp": null},
        {"address": "00:00:00:00:00:02", "inRange": [], "sdp": []},
        {"address": "00:00:00:00:00:03", "inRange": [], "sdp": ["35 03\t09 00 00", ""]}],
        "radios": [{"name": "", "address": "00:00:00:00:00:09"}]})");
    // Lower-case hexadecimal digits are accepted in addresses.
    EXPECT_EQ(scenario.Devices[0].Address, 0xAABBCCDDEEFFu);
    EXPECT_EQ(scenario.Devices[0].Name, "");
    EXPECT_EQ(scenario.Devices[0].ClassOfDevice, 0u);
    EXPECT_FALSE(scenario.Devices[0].Records) << "missing: advertises nothing";
    EXPECT_FALSE(scenario.Devices[1].Records) << "null: advertises nothing";
    // An empty list is kept distinct from a missing or null one: Records is present but holds no
    // records.
    ASSERT_TRUE(scenario.Devices[2].Records);
    EXPECT_TRUE(scenario.Devices[2].Records->empty());
    // Spaces and tabs between the digit pairs are skipped, so "35 03\t09 00 00" gives 5 bytes. An
    // empty string gives an empty record.
    EXPECT_THAT(*scenario.Devices[3].Records, ElementsAre(std::string("\x35\x03\x09\x00\x00", 5), ""));
    // Keys left out of a radio default to false and 0.
    EXPECT_FALSE(scenario.Radios[0].Discoverable);
    EXPECT_EQ(scenario.Radios[0].Manufacturer, 0);
}

// The braced, upper-case, full-length form is the form every UUID is stored in.
const std::string HeartRate = "{0000180D-0000-1000-8000-00805F9B34FB}";

TEST(ScenarioTest, LowEnergyKeysAreRead) {
    const TScenario scenario = ParseScenario(R"({"devices": [
        {"address": "D4:3B:71:0C:5E:21", "name": "Watch", "inRange": [[0, 10]], "transports": ["le"],
         "addressType": "staticRandom", "rssi": [-58, -61], "txPower": -8, "appearance": 193,
         "manufacturerData": [{"company": 135, "data": "0A 1B"}, {"company": 76}],
         "serviceUUIDs": ["180d", "0000FE2C", "6e400001-b5a3-f393-e0a9-e50e24dcca9e",
                          "{0000180F-0000-1000-8000-00805F9B34FB}"]},
        {"address": "5E:12:A8:33:C4:07", "inRange": [], "transports": ["le"],
         "addressType": "resolvablePrivate", "rotationSeconds": 900, "rssi": -64},
        {"address": "00:1B:DC:4F:72:A9", "classOfDevice": 3801356, "inRange": [], "sdp": [],
         "transports": ["le", "bredr", "le"], "appearance": 131},
        {"address": "00:1B:DC:4F:72:AA", "inRange": [], "rssi": 20}]})");
    const TScenarioDevice& watch = scenario.Devices[0];
    // A transports list holding only "le" gives a device that uses Low Energy alone.
    EXPECT_EQ(watch.Transports, TTransports{ltLE});
    EXPECT_EQ(watch.AddressType, atStaticRandom);
    EXPECT_THAT(watch.RSSI, ElementsAre(-58, -61));
    EXPECT_EQ(watch.TxPower, -8);
    // Appearance is kept as given: 193 is 0x00C1.
    EXPECT_EQ(watch.Appearance, 0x00C1);
    EXPECT_THAT(watch.ManufacturerData,
                ElementsAre(std::string("\x87\x00\x0A\x1B", 4), std::string("\x4C\x00", 2)));
    // The 16-bit and 32-bit forms are placed into the full base UUID. A 128-bit form gains braces
    // and upper case, and an already braced form is kept as it is.
    EXPECT_THAT(watch.ServiceUUIDs, ElementsAre(HeartRate, "{0000FE2C-0000-1000-8000-00805F9B34FB}",
                                                "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}",
                                                "{0000180F-0000-1000-8000-00805F9B34FB}"));
    EXPECT_EQ(watch.RotationSeconds, 0);

    const TScenarioDevice& phone = scenario.Devices[1];
    EXPECT_EQ(phone.AddressType, atResolvablePrivate);
    EXPECT_EQ(phone.RotationSeconds, 900);
    EXPECT_THAT(phone.RSSI, ElementsAre(-64)) << "a single level is a list of one";
    // With no txPower key, TxPower is NoPowerLevel.
    EXPECT_EQ(phone.TxPower, NoPowerLevel);
    EXPECT_TRUE(phone.ManufacturerData.empty() && phone.ServiceUUIDs.empty());

    const TScenarioDevice& laptop = scenario.Devices[2];
    // Repeated transports collapse into one, so ["le", "bredr", "le"] equals the pair {ltBREDR,
    // ltLE}.
    EXPECT_EQ(laptop.Transports, (TTransports{ltBREDR, ltLE}));
    // With no addressType key, the address is public.
    EXPECT_EQ(laptop.AddressType, atPublic);
    // 3801356 in decimal is 0x3A010C.
    EXPECT_EQ(laptop.ClassOfDevice, 0x3A010Cu);

    const TScenarioDevice& classic = scenario.Devices[3];
    EXPECT_TRUE(classic.Transports.Empty());
    // With no transports key, Transports stays empty while the device still answers over BR/EDR.
    EXPECT_EQ(classic.AnsweringTransports(), TTransports{ltBREDR});
    // rssi is accepted on a classic device as well, even at the top of the range.
    EXPECT_THAT(classic.RSSI, ElementsAre(20)) << "a classic inquiry reports the signal too";
}

// Name becomes the suffix of the test name, Text is the scenario to parse, and Message is the
// whole error message expected.
struct TMalformedCase {
    const char* Name;
    std::string Text;
    std::string Message;
};

class MalformedScenarioTest : public ::testing::TestWithParam<TMalformedCase> {};

TEST_P(MalformedScenarioTest, MessageNamesTheKey) {
    // The whole message must match exactly, including its path and the wording of the expected
    // value.
    EXPECT_EQ(ErrorOf(GetParam().Text), GetParam().Message);
}

// Wraps extra members in an otherwise valid classic device, so members must begin with a comma.
std::string Device(const std::string& members) {
    return R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[0, 10]])" + members + "}]}";
}

std::string Fault(const std::string& members) {
    // The fault built here is complete except for its error key, so Fault("") alone fails only on
    // the missing error.
    return R"({"faults": [{"op": "sdpBegin", "from": 0, "to": 5)" + members + "}]}";
}

std::string LowEnergy(const std::string& members) {
    // Builds a device that uses Low Energy alone. Its address starts with C0, whose two top bits
    // are 11, which suits staticRandom and fails the resolvable and non-resolvable checks.
    return R"({"devices": [{"address": "C0:0A:3A:54:12:34", "inRange": [], "transports": ["le"])" + members +
           "}]}";
}

const std::string At = "Scenario error at ";
const std::string LowEnergyOnly = ": only for a device with the le transport";

// Each row checks one fault against a path of keys and indexes, with "the top level" for the root.
// Integers outside their range, fractions, text and booleans in number places share one range
// message. A number beyond a double gives "number out of range" instead, wherever it stands.
// Address duplicates are found regardless of letter case. Keys that belong only to le or only to
// bredr devices are rejected on the other kind. The lambda turns each row's Name into its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedScenarioTest,
    ::testing::Values(
        TMalformedCase{"UnknownTopLevelKey", R"({"colour": 1})", At + "colour: unknown key"},
        TMalformedCase{"UnknownDeviceKey", Device(R"(, "colour": 1)"), At + "devices[0].colour: unknown key"},
        TMalformedCase{"TopLevelNotAnObject", "[]", At + "the top level: expected an object"},
        TMalformedCase{"DeviceNotAnObject", R"({"devices": [5]})", At + "devices[0]: expected an object"},
        TMalformedCase{"DevicesNotAnArray", R"({"devices": {}})", At + "devices: expected an array"},
        TMalformedCase{"MillisAsText", R"({"inquiryMillis": "5"})",
                       At + "inquiryMillis: expected an integer from 0 to 3600000"},
        TMalformedCase{"MillisNegative", R"({"inquiryMillis": -1})",
                       At + "inquiryMillis: expected an integer from 0 to 3600000"},
        TMalformedCase{"MillisFraction", R"({"inquiryMillis": 1.5})",
                       At + "inquiryMillis: expected an integer from 0 to 3600000"},
        TMalformedCase{"MillisHuge", R"({"inquiryMillis": 18446744073709551615})",
                       At + "inquiryMillis: expected an integer from 0 to 3600000"},
        TMalformedCase{"AddressMissing", R"({"devices": [{"inRange": []}]})",
                       At + "devices[0].address: missing"},
        TMalformedCase{"AddressShort", R"({"devices": [{"address": "00:0A:3A:54:12", "inRange": []}]})",
                       At + "devices[0].address: expected an address such as \"00:0A:3A:54:12:34\""},
        TMalformedCase{"AddressNotHex", R"({"devices": [{"address": "00:0A:3A:54:12:3G", "inRange": []}]})",
                       At + "devices[0].address: expected an address such as \"00:0A:3A:54:12:34\""},
        TMalformedCase{"AddressTwice",
                       R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": []},
                                       {"address": "00:0a:3a:54:12:34", "inRange": []}]})",
                       At + "devices[1].address: the same address as an earlier device"},
        TMalformedCase{"NameNotText", Device(R"(, "name": 5)"), At + "devices[0].name: expected a string"},
        TMalformedCase{"ClassTooLarge", Device(R"(, "classOfDevice": 16777216)"),
                       At + "devices[0].classOfDevice: expected an integer from 0 to 16777215"},
        TMalformedCase{"ClassBoolean", Device(R"(, "classOfDevice": true)"),
                       At + "devices[0].classOfDevice: expected an integer from 0 to 16777215"},
        TMalformedCase{"InRangeMissing", R"({"devices": [{"address": "00:0A:3A:54:12:34"}]})",
                       At + "devices[0].inRange: missing"},
        TMalformedCase{"InRangeNotPairs",
                       R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[0, 5], [5]]}]})",
                       At + "devices[0].inRange[1]: expected a pair [from, to]"},
        TMalformedCase{"InRangeBackwards",
                       R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[5, 3]]}]})",
                       At + "devices[0].inRange[0]: expected from <= to"},
        TMalformedCase{"InRangeNegative",
                       R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[-1, 3]]}]})",
                       At + "devices[0].inRange[0][0]: expected an integer from 0 to 9223372036854775807"},
        TMalformedCase{"SdpNotHex", Device(R"(, "sdp": ["3500", "35 0G"])"),
                       At + "devices[0].sdp[1]: expected hexadecimal digits"},
        TMalformedCase{"SdpOddDigits", Device(R"(, "sdp": ["350"])"),
                       At + "devices[0].sdp[0]: expected an even number of hexadecimal digits"},
        TMalformedCase{"SdpNotAnArray", Device(R"(, "sdp": "3500")"),
                       At + "devices[0].sdp: expected an array"},
        TMalformedCase{"SdpItemNotText", Device(R"(, "sdp": [53])"),
                       At + "devices[0].sdp[0]: expected a string"},
        TMalformedCase{
            "FaultUnknownOperation", R"({"faults": [{"op": "scan", "from": 0, "to": 5, "error": 1}]})",
            At + "faults[0].op: expected one of inquiryBegin, inquiryNext, sdpBegin, sdpNext, radioInfo"},
        TMalformedCase{"FaultWithoutError", Fault(""), At + "faults[0].error: missing"},
        TMalformedCase{"FaultErrorZero", Fault(R"(, "error": 0)"),
                       At + "faults[0].error: expected an integer from 1 to 4294967295"},
        TMalformedCase{"FaultBackwards", R"({"faults": [{"op": "sdpNext", "from": 9, "to": 5, "error": 1}]})",
                       At + "faults[0].to: expected to >= from"},
        TMalformedCase{"FaultAddressOnInquiry",
                       R"({"faults": [{"op": "inquiryNext", "from": 0, "to": 5, "error": 1,
                                       "address": "00:0A:3A:54:12:34"}]})",
                       At + "faults[0].address: only allowed for sdpBegin and sdpNext"},
        TMalformedCase{"FaultBadAddress", Fault(R"(, "error": 1, "address": "nowhere")"),
                       At + "faults[0].address: expected an address such as \"00:0A:3A:54:12:34\""},
        TMalformedCase{"RadioWithoutName", R"({"radios": [{"address": "00:1A:7D:DA:71:13"}]})",
                       At + "radios[0].name: missing"},
        TMalformedCase{
            "RadioDiscoverableAsText",
            R"({"radios": [{"name": "r", "address": "00:1A:7D:DA:71:13", "discoverable": "yes"}]})",
            At + "radios[0].discoverable: expected true or false"},
        TMalformedCase{"NumberBeyondDouble", Device(R"(, "classOfDevice": 1e400)"),
                       At + "devices[0].classOfDevice: number out of range"},
        TMalformedCase{"NumberBeyondDoubleInAPair",
                       R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": [[0, 5], [1, -1e400]]}]})",
                       At + "devices[0].inRange[1][1]: number out of range"},
        TMalformedCase{
            "NumberBeyondDoubleAfterAnObject",
            R"({"radios": [{"name": "r", "address": "00:1A:7D:DA:71:13"}], "inquiryMillis": 1e999})",
            At + "inquiryMillis: number out of range"},
        TMalformedCase{"NumberBeyondDoubleAlone", "1e400", At + "the top level: number out of range"},
        TMalformedCase{
            "RadioManufacturerTooLarge",
            R"({"radios": [{"name": "r", "address": "00:1A:7D:DA:71:13", "manufacturer": 65536}]})",
            At + "radios[0].manufacturer: expected an integer from 0 to 65535"},
        TMalformedCase{"TransportsEmpty", Device(R"(, "transports": [])"),
                       At + "devices[0].transports: expected a list of bredr, le or both"},
        TMalformedCase{"TransportsAsText", Device(R"(, "transports": "le")"),
                       At + "devices[0].transports: expected a list of bredr, le or both"},
        TMalformedCase{"TransportUnknown", Device(R"(, "transports": ["le", "usb"])"),
                       At + "devices[0].transports[1]: expected one of bredr, le"},
        TMalformedCase{"AddressTypeUnknown", LowEnergy(R"(, "addressType": "random")"),
                       At +
                           "devices[0].addressType: expected one of public, staticRandom, resolvablePrivate, "
                           "nonResolvablePrivate"},
        TMalformedCase{"StaticAddressWithoutTopBits",
                       R"({"devices": [{"address": "80:0A:3A:54:12:34", "inRange": [], "transports": ["le"],
                                        "addressType": "staticRandom"}]})",
                       At + "devices[0].address: expected the two top bits 11 of a staticRandom address"},
        TMalformedCase{
            "ResolvableAddressWithWrongTopBits", LowEnergy(R"(, "addressType": "resolvablePrivate")"),
            At + "devices[0].address: expected the two top bits 01 of a resolvablePrivate address"},
        TMalformedCase{
            "NonResolvableAddressWithWrongTopBits", LowEnergy(R"(, "addressType": "nonResolvablePrivate")"),
            At + "devices[0].address: expected the two top bits 00 of a nonResolvablePrivate address"},
        TMalformedCase{
            "RandomAddressOverBREDR",
            R"({"devices": [{"address": "C0:0A:3A:54:12:34", "inRange": [], "transports": ["bredr", "le"],
                                        "addressType": "staticRandom"}]})",
            At + "devices[0].addressType: a random address is only for a device with the le "
                 "transport alone"},
        TMalformedCase{"RotationOfAStaticAddress",
                       LowEnergy(R"(, "addressType": "staticRandom", "rotationSeconds": 900)"),
                       At + "devices[0].rotationSeconds: only for a private address"},
        TMalformedCase{"RotationZero", LowEnergy(R"(, "rotationSeconds": 0)"),
                       At + "devices[0].rotationSeconds: expected an integer from 1 to 9223372036854775807"},
        TMalformedCase{"RssiAboveTheRange", Device(R"(, "rssi": 21)"),
                       At + "devices[0].rssi: expected an integer from -127 to 20"},
        TMalformedCase{"RssiListItemBelowTheRange", Device(R"(, "rssi": [-60, -128])"),
                       At + "devices[0].rssi[1]: expected an integer from -127 to 20"},
        TMalformedCase{"RssiEmptyList", Device(R"(, "rssi": [])"),
                       At + "devices[0].rssi: expected a level or a non-empty list of levels"},
        TMalformedCase{"TxPowerNotAvailableValue", LowEnergy(R"(, "txPower": 127)"),
                       At + "devices[0].txPower: expected an integer from -127 to 20"},
        TMalformedCase{"AppearanceTooLarge", LowEnergy(R"(, "appearance": 65536)"),
                       At + "devices[0].appearance: expected an integer from 0 to 65535"},
        TMalformedCase{"ManufacturerDataNotAList", LowEnergy(R"(, "manufacturerData": {"company": 1})"),
                       At + "devices[0].manufacturerData: expected an array"},
        TMalformedCase{"ManufacturerWithoutCompany", LowEnergy(R"(, "manufacturerData": [{"data": "01"}])"),
                       At + "devices[0].manufacturerData[0].company: missing"},
        TMalformedCase{"ManufacturerCompanyTooLarge",
                       LowEnergy(R"(, "manufacturerData": [{"company": 65536}])"),
                       At + "devices[0].manufacturerData[0].company: expected an integer from 0 to 65535"},
        TMalformedCase{"ManufacturerDataNotHex",
                       LowEnergy(R"(, "manufacturerData": [{"company": 76, "data": "1G"}])"),
                       At + "devices[0].manufacturerData[0].data: expected hexadecimal digits"},
        TMalformedCase{
            "ManufacturerDataOddDigits",
            LowEnergy(R"(, "manufacturerData": [{"company": 76, "data": "101"}])"),
            At + "devices[0].manufacturerData[0].data: expected an even number of hexadecimal digits"},
        TMalformedCase{"ManufacturerUnknownKey",
                       LowEnergy(R"(, "manufacturerData": [{"company": 76, "bytes": "10"}])"),
                       At + "devices[0].manufacturerData[0].bytes: unknown key"},
        TMalformedCase{"ManufacturerCompanyTwice",
                       LowEnergy(R"(, "manufacturerData": [{"company": 76, "data": "10"}, {"company": 76}])"),
                       At + "devices[0].manufacturerData[1]: the same company as an earlier entry"},
        TMalformedCase{"ServiceUUIDOfThreeDigits", LowEnergy(R"(, "serviceUUIDs": ["18D"])"),
                       At + "devices[0].serviceUUIDs[0]: expected a UUID such as \"180D\", \"0000FE2C\" or "
                            "\"6E400001-B5A3-F393-E0A9-E50E24DCCA9E\""},
        TMalformedCase{"ServiceUUIDNotHex", LowEnergy(R"(, "serviceUUIDs": ["180D", "18XD"])"),
                       At + "devices[0].serviceUUIDs[1]: expected a UUID such as \"180D\", \"0000FE2C\" or "
                            "\"6E400001-B5A3-F393-E0A9-E50E24DCCA9E\""},
        TMalformedCase{"ServiceUUIDTwiceInTwoForms",
                       LowEnergy(R"(, "serviceUUIDs": ["180D", "0000180d-0000-1000-8000-00805f9b34fb"])"),
                       At + "devices[0].serviceUUIDs[1]: the same UUID as an earlier one"},
        TMalformedCase{"AppearanceOnAClassicDevice", Device(R"(, "appearance": 64)"),
                       At + "devices[0].appearance" + LowEnergyOnly},
        TMalformedCase{"ServiceUUIDsOverBREDRAlone",
                       Device(R"(, "transports": ["bredr"], "serviceUUIDs": [])"),
                       At + "devices[0].serviceUUIDs" + LowEnergyOnly},
        TMalformedCase{"AddressTypeOnAClassicDevice", Device(R"(, "addressType": "public")"),
                       At + "devices[0].addressType" + LowEnergyOnly},
        TMalformedCase{"ClassOfALowEnergyOnlyDevice", LowEnergy(R"(, "classOfDevice": 0)"),
                       At + "devices[0].classOfDevice: only for a device with the bredr transport"},
        TMalformedCase{"RecordsOfALowEnergyOnlyDevice", LowEnergy(R"(, "sdp": null)"),
                       At + "devices[0].sdp: only for a device with the bredr transport"}),
    [](const auto& row) { return std::string(row.param.Name); });

TEST(ScenarioTest, TextThatIsNotJsonIsRejected) {
    // JSON that cannot be parsed gets its own prefix rather than "Scenario error at".
    EXPECT_THAT(ErrorOf("{"), StartsWith("Scenario is not valid JSON: "));
    // A stray \xFF byte in a string is reported at the key being read when the parser stopped,
    // here devices[0].name.
    EXPECT_THAT(
        ErrorOf("{\"devices\": [{\"address\": \"00:0A:3A:54:12:34\", \"inRange\": [], \"name\": \"\xFF\"}]}"),
        StartsWith("Scenario is not valid JSON at devices[0].name: "));
    // The path points to the element that could not be parsed, here the second item of the first
    // pair in the second device, even though the first device lacks inRange.
    EXPECT_THAT(ErrorOf(R"({"devices": [{"address": "00:0A:3A:54:12:34"}, {"inRange": [[0, tru]]}]})"),
                StartsWith("Scenario is not valid JSON at devices[1].inRange[0][1]: "));
}

TEST(ScenarioTest, WrittenScenarioReadsBackUnchanged) {
    TScenario scenario = ParseScenario(Example);
    // Positional fields are Address, Name, ClassOfDevice, InRange and Records. The name holds a
    // two-byte UTF-8 letter, and the Records of nullopt must stay absent after the round trip.
    scenario.Devices.push_back({0x001B66000001, "Caf\xC3\xA9", 0x240404, {{3, 9}}, std::nullopt});
    scenario.Devices.push_back(
        {0x001B66000002, "", 0, {}, std::vector<std::string>{std::string("\x00\xFF", 2)}});
    // The Example already has one fault, so this fault with an address is Faults[1] after reading
    // back.
    scenario.Faults.push_back({foSdpNext, {1, 2}, 10060, 0x001B66000001});
    // The name "[1,2]" looks like a JSON array but must be written and read back as a plain
    // string.
    scenario.Devices.push_back({.Address = 0x5E12A833C407,
                                .Name = "[1,2]",
                                .InRange = {{0, 5}},
                                .Transports = {ltLE},
                                .AddressType = atResolvablePrivate,
                                .RotationSeconds = 900,
                                .RSSI = {-64, 5},
                                .TxPower = -20,
                                .Appearance = 0x0040,
                                .ManufacturerData = {std::string("\x4C\x00\x10\x05", 4)},
                                .ServiceUUIDs = {HeartRate, "{0001180D-0000-1000-8000-00805F9B34FB}",
                                                 "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}"}});
    scenario.Devices.push_back(
        {.Address = 0x001BDC4F72A9, .ClassOfDevice = 0x3A010C, .Transports = {ltBREDR, ltLE}, .RSSI = {-55}});
    // The written text must survive parse-and-write unchanged, which tests the writer and the
    // reader together.
    const std::string text = ScenarioToJson(scenario);
    const TScenario back = ParseScenario(text);
    EXPECT_EQ(ScenarioToJson(back), text);
    // Readable forms: short UUIDs, lists of levels on one line, a name's brackets left alone.
    EXPECT_THAT(text, HasSubstr(R"("serviceUUIDs": [
        "180D",
        "0001180D",
        "{6E400001-B5A3-F393-E0A9-E50E24DCCA9E}"
      ])"));
    // Several levels go on one line, and a single level is written as a bare number.
    EXPECT_THAT(text, HasSubstr(R"("rssi": [-64, 5],)"));
    EXPECT_THAT(text, HasSubstr(R"("rssi": -55)"));
    // The first two bytes of the stored data are written back as company 76, and the rest as the
    // hex text "1005".
    EXPECT_THAT(text, HasSubstr(R"("manufacturerData": [
        {
          "company": 76,
          "data": "1005"
        }
      ],)"));
    ASSERT_EQ(back.Devices.size(), 5u);
    EXPECT_EQ(back.Devices[3].Name, "[1,2]");
    EXPECT_EQ(back.Devices[3].ServiceUUIDs, scenario.Devices[3].ServiceUUIDs);
    EXPECT_EQ(back.Devices[3].ManufacturerData, scenario.Devices[3].ManufacturerData);
    EXPECT_EQ(back.Devices[3].RotationSeconds, 900);
    EXPECT_EQ(back.Devices[4].Transports, (TTransports{ltBREDR, ltLE}));
    EXPECT_EQ(back.Devices[1].Name, "Caf\xC3\xA9");
    EXPECT_FALSE(back.Devices[1].Records);
    EXPECT_THAT(*back.Devices[2].Records, ElementsAre(std::string("\x00\xFF", 2)));
    // Faults[1] is the fault pushed above, and its address keeps its value.
    EXPECT_EQ(back.Faults[1].Address, 0x001B66000001u);
}

TEST(ScenarioTest, FilesAreReadAndTheirProblemsNamed) {
    TTempDir dir;
    const std::string good = dir.File("good.json");
    const std::string bad = dir.File("bad.json");
    {
        // Each stream is a temporary, so each file is written and closed at the end of its own
        // statement, before any loading.
        std::ofstream(good) << Example;
        std::ofstream(bad) << R"({"devices": [{"address": "00:0A:3A:54:12:34", "inRange": "always"}]})";
        // This device has no address, yet the error expected for it is the number out of range.
        std::ofstream(dir.File("huge.json")) << R"({"devices": [{"classOfDevice": 1e400}]})";
    }
    EXPECT_EQ(LoadScenarioFile(good).Devices.size(), 1u);

    const auto errorOf = [](const std::string& path) -> std::string {
        try {
            LoadScenarioFile(path);
        } catch (const EScenarioError& error) {
            return error.what();
        }
        return "no error";
    };
    // Errors from a file are prefixed with its path and a colon.
    EXPECT_EQ(errorOf(bad), bad + ": Scenario error at devices[0].inRange: expected an array");
    EXPECT_EQ(errorOf(dir.File("huge.json")),
              dir.File("huge.json") + ": Scenario error at devices[0].classOfDevice: number out of range");
    // The reason for a file that cannot be read is the system's own text.
    EXPECT_EQ(errorOf(dir.File("missing.json")),
              "Unable to read scenario file " + dir.File("missing.json") + ": No such file or directory");
    // For an empty file name only the prefix is checked, leaving the reason open.
    EXPECT_THAT(errorOf(dir.File("")), StartsWith("Unable to read scenario file "));
}

} // namespace
} // namespace orvelle::test
