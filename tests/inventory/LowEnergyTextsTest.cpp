// Texts of Low Energy data: transports, address types, power levels, manufacturer data, appearance
// and service UUIDs, and the details lines of one device (none for a classic device).
#include "inventory/LowEnergyTexts.h"

#include "sdp/CompanyNames.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

// The 16-bit UUID 0x180D written in the braced 128-bit base form. FFF0 in the same form has no
// entry, so it prints as its bare UUID.
const std::string HeartRate = "{0000180D-0000-1000-8000-00805F9B34FB}";
const std::string Unnamed = "{0000FFF0-0000-1000-8000-00805F9B34FB}";

TEST(LowEnergyTexts, ValuesReadAsTheViewsShowThem) {
    // The name for identifier 76 is taken from the company table rather than spelled out here, so
    // the cases hold for whatever text the table has, as long as it is not empty.
    const std::string apple = CompanyName(76);
    ASSERT_FALSE(apple.empty());
    // Transports print BR/EDR before LE whatever order they were given in. Manufacturer data shows
    // the name when known, the company as four hex digits, then the payload bytes in hex. An entry
    // shorter than the two identifier bytes prints only its bytes. Appearance 0 and NoPowerLevel
    // give empty text, and an appearance with no table entry shows only its hex value.
    const std::pair<std::string, std::string> cases[] = {
        {TransportsText({}), ""},
        {TransportsText({ltLE}), "LE"},
        {TransportsText({ltLE, ltBREDR}), "BR/EDR, LE"},
        {AddressTypeText(atPublic), "Public"},
        {AddressTypeText(atStaticRandom), "Static random"},
        {AddressTypeText(atResolvablePrivate), "Resolvable private"},
        {AddressTypeText(atNonResolvablePrivate), "Non-resolvable private"},
        {PowerLevelText(-58), "-58 dBm"},
        {PowerLevelText(0), "0 dBm"},
        {PowerLevelText(NoPowerLevel), ""},
        {ManufacturerDataText(ManufacturerDataEntry(76, std::string("\x02\x15\x00\xFF", 4))),
         apple + " (0x004C): 02 15 00 FF"},
        {ManufacturerDataText(ManufacturerDataEntry(76, "")), apple + " (0x004C)"},
        {ManufacturerDataText(ManufacturerDataEntry(0xFFFE, "\x01")), "0xFFFE: 01"},
        {ManufacturerDataText(std::string("\xAB")), "AB"},
        {AppearanceValueText(0), ""},
        {AppearanceValueText(0x00C1), "Watch: Sports Watch (0x00C1)"},
        {AppearanceValueText(0x0941), "0x0941"},
        {ServiceUUIDText(HeartRate), "Heart Rate " + HeartRate},
        {ServiceUUIDText(Unnamed), Unnamed},
        {ServiceUUIDText("garbage"), "garbage"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST(LowEnergyTexts, DetailsListTheKnownValuesOfALowEnergyDeviceOnly) {
    TBTDevice device;
    device.Transports = {ltBREDR};
    device.TxPower = 4;
    // A device without ltLE among its transports gets no details, even with a TX power set.
    EXPECT_TRUE(LowEnergyDetails(device).empty());

    device.Transports = {ltBREDR, ltLE};
    device.AddressType = atStaticRandom;
    device.RSSI = -61;
    device.Appearance = 0x00C1;
    device.ManufacturerData = {ManufacturerDataEntry(0xFFFE, "\x01"), ManufacturerDataEntry(0x7FFF, "")};
    device.ServiceUUIDs = {HeartRate};
    // The rows come in a fixed order, with one row per manufacturer entry and one per service
    // UUID. An entry with no payload shows only its company.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Address type", "Static random"},
        {"Transports", "BR/EDR, LE"},
        {"RSSI", "-61 dBm"},
        {"TX power", "4 dBm"},
        {"Appearance", "Watch: Sports Watch (0x00C1)"},
        {"Manufacturer data", "0xFFFE: 01"},
        {"Manufacturer data", "0x7FFF"},
        {"Service UUID", "Heart Rate " + HeartRate},
    };
    EXPECT_EQ(LowEnergyDetails(device), expected);

    device.RSSI = device.TxPower = NoPowerLevel;
    device.Appearance = 0;
    device.ManufacturerData.clear();
    device.ServiceUUIDs.clear();
    // With every other value back at its empty state, the address type and transports rows remain.
    const std::vector<std::pair<std::string, std::string>> bare{{"Address type", "Static random"},
                                                                {"Transports", "BR/EDR, LE"}};
    EXPECT_EQ(LowEnergyDetails(device), bare);
}

} // namespace
} // namespace orvelle
