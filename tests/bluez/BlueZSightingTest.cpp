// From the daemon's properties of a device to an inquiry result: the address type from the address's
// top bits, the transports from what the daemon keeps, and the advertised data in the record's forms.
#include "bluetooth/bluez/BlueZSighting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace orvelle::test {
namespace {

using ::testing::ElementsAre;

// With the type "random", the top two bits of the 48-bit address pick the kind. 11 gives static
// random (0xC1 starts 1100), 01 gives resolvable private (0x4A starts 0100), and 00 or 10 give
// non-resolvable private (0x0A, 0x8A). Any other type, or none, gives public whatever the bits
// are.
TEST(BlueZSighting, AddressTypeComesFromTheTopBitsOfARandomAddress) {
    const struct {
        const char* Type;
        std::uint64_t Address;
        TAddressType Expected;
    } cases[] = {
        {"public", 0xC1A2B3C4D5E6, atPublic},
        {nullptr, 0x4A1122334455, atPublic},
        {"something else", 0x4A1122334455, atPublic},
        {"random", 0xC1A2B3C4D5E6, atStaticRandom},
        {"random", 0xFFFFFFFFFFFF, atStaticRandom},
        {"random", 0x4A1122334455, atResolvablePrivate},
        {"random", 0x7FFFFFFFFFFF, atResolvablePrivate},
        {"random", 0x0A1122334455, atNonResolvablePrivate},
        {"random", 0x000000000001, atNonResolvablePrivate},
        {"random", 0x8A1122334455, atNonResolvablePrivate},
    };
    for (const auto& c : cases) {
        // A null Type stands for a device whose daemon sent no AddressType at all.
        const auto type = c.Type ? std::optional<std::string>(c.Type) : std::nullopt;
        EXPECT_EQ(AddressTypeOf(type, c.Address), c.Expected)
            << (c.Type ? c.Type : "none") << " " << std::hex << c.Address;
    }
}

// A device's properties with only its address; each case adds what the daemon holds.
TBlueZProperties Device(const char* address = "00:0A:3A:54:12:34") {
    TBlueZProperties device;
    device.Address = address;
    return device;
}

struct TTransportCase {
    const char* Name;
    TBlueZProperties Device;
    TTransportFilter Filter;
    TTransports Expected;
};

// Takes DEVICE by value and applies CHANGE to that copy, so every case starts from its own fresh
// Device().
TBlueZProperties With(TBlueZProperties device, void (*change)(TBlueZProperties&)) {
    change(device);
    return device;
}

TEST(BlueZSighting, TransportsComeFromWhatOnlyOneTransportCarries) {
    using P = TBlueZProperties;
    // The cases pin the rule. A nonzero class means BR/EDR. Nonzero flags, a random address type,
    // a nonzero appearance, service data, or manufacturer data without a class mean LE.
    // Manufacturer data next to a class reads as an extended inquiry response, and a single zero
    // flags byte is no sign. With no sign the filter decides: auto and bredr give BR/EDR, and le
    // gives LE.
    const TTransportCase cases[] = {
        {"class of device", With(Device(), [](P& p) { p.Class = 0x5A020C; }), tfAuto, {ltBREDR}},
        {"class and flags",
         With(Device(), [](P& p) { p.Class = 0x5A020C, p.AdvertisingFlags = "\x1A"; }),
         tfAuto,
         {ltBREDR, ltLE}},
        {"class and a random address",
         With(Device("C1:A2:B3:C4:D5:E6"), [](P& p) { p.Class = 0x20C, p.AddressType = "random"; }),
         tfBREDR,
         {ltBREDR, ltLE}},
        {"class and manufacturer data, as an extended inquiry response has",
         With(Device(),
              [](P& p) {
                  // The comma operator makes both assignments one statement inside the lambda.
                  p.Class = 0x20C, p.ManufacturerData = {{{0x004C, "\x01"}}};
              }),
         tfAuto,
         {ltBREDR}},
        {"class and appearance, as a dual-mode device's advertisement gives",
         With(Device(), [](P& p) { p.Class = 0x20C, p.Appearance = 0x00C1; }),
         tfAuto,
         {ltBREDR, ltLE}},
        {"flags", With(Device(), [](P& p) { p.AdvertisingFlags = "\x06"; }), tfBREDR, {ltLE}},
        {"random address",
         With(Device("C1:A2:B3:C4:D5:E6"), [](P& p) { p.AddressType = "random"; }),
         tfBREDR,
         {ltLE}},
        {"appearance", With(Device(), [](P& p) { p.Appearance = 0x00C1; }), tfBREDR, {ltLE}},
        {"manufacturer data",
         With(Device(),
              [](P& p) {
                  // One entry with an empty value still counts as manufacturer data, unlike the
                  // empty dictionary of the zeros case.
                  p.ManufacturerData = {{{0x004C, ""}}};
              }),
         tfBREDR,
         {ltLE}},
        {"service data", With(Device(), [](P& p) { p.ServiceDataCount = 1; }), tfBREDR, {ltLE}},
        // The zero values and empty lists some daemons hold for what they do not know are no signs.
        {"zeros under bredr",
         With(Device(),
              [](P& p) {
                  // An empty ManufacturerData dictionary, empty flags, zero class and appearance,
                  // and TxPower and UUIDs, which an inquiry response also carries, all give no LE
                  // sign.
                  p.Class = 0, p.Appearance = 0, p.AdvertisingFlags = "", p.ManufacturerData.emplace(),
                  p.ServiceDataCount = 0, p.AddressType = "public", p.TxPower = 0, p.UUIDs = {{"1101"}};
              }),
         tfBREDR,
         {ltBREDR}},
        {"no sign under auto: an inquiry response with the class 0", Device(), tfAuto, {ltBREDR}},
        {"flags of zero, as the daemon sets them for an inquiry response",
         With(Device(), [](P& p) { p.AdvertisingFlags = std::string(1, '\0'); }),
         tfAuto,
         {ltBREDR}},
        {"extended inquiry response data without a class",
         With(Device(), [](P& p) { p.TxPower = 4, p.UUIDs = {{"1101"}}; }),
         tfAuto,
         {ltBREDR}},
        {"no sign under le", Device(), tfLE, {ltLE}},
        {"class under le", With(Device(), [](P& p) { p.Class = 0x20C; }), tfLE, {ltBREDR, ltLE}},
    };
    for (const TTransportCase& c : cases) {
        const auto result = InquiryResultOf(c.Device, c.Filter);
        // ASSERT stops the loop at the first case that gives no result at all.
        ASSERT_TRUE(result) << c.Name;
        EXPECT_EQ(result->Transports, c.Expected) << c.Name;
    }
}

TEST(BlueZSighting, AdvertisedDataTakesTheRecordsForms) {
    TBlueZProperties device = Device("C1:A2:B3:C4:D5:E6");
    device.AddressType = "random";
    // The embedded NUL is removed and the text on either side kept, so these six bytes become
    // "Watch".
    device.Name = std::string("Wat\0ch", 6);
    device.Rssi = -61;
    device.TxPower = -4;
    device.Appearance = 0x00C1;
    // Each entry becomes the company id in little-endian order followed by its value. 0x004C with
    // 02 15 00 gives 4C 00 02 15 00, and 0xFFFF with no value gives just FF FF.
    device.ManufacturerData = {{{0x004C, std::string("\x02\x15\x00", 3)}, {0xFFFF, ""}}};
    // Lowercase UUIDs are upper-cased and put in braces, the already braced uppercase one is kept
    // as is, and text that is no UUID is dropped, leaving two.
    device.UUIDs = {
        {"0000180d-0000-1000-8000-00805f9b34fb", "not a uuid", "{0000180F-0000-1000-8000-00805F9B34FB}"}};

    const auto result = InquiryResultOf(device, tfAuto);

    ASSERT_TRUE(result);
    // The colon-separated text becomes a 48-bit number with the first octet most significant.
    EXPECT_EQ(result->RemoteAddress.Address, 0xC1A2B3C4D5E6u);
    EXPECT_EQ(result->RemoteAddressLength, BluetoothAddressLength);
    EXPECT_EQ(result->Name, "Watch");
    // With no Class property the class is 0.
    EXPECT_EQ(result->ClassOfDevice, 0u);
    EXPECT_EQ(result->AddressType, atStaticRandom);
    EXPECT_EQ(result->RSSI, -61);
    EXPECT_EQ(result->TxPower, -4);
    EXPECT_EQ(result->Appearance, 0x00C1);
    EXPECT_THAT(result->ManufacturerData,
                ElementsAre(std::string("\x4C\x00\x02\x15\x00", 5), std::string("\xFF\xFF", 2)));
    EXPECT_THAT(result->ServiceUUIDs, ElementsAre("{0000180D-0000-1000-8000-00805F9B34FB}",
                                                  "{0000180F-0000-1000-8000-00805F9B34FB}"));
}

TEST(BlueZSighting, WhatTheDaemonLeftOutIsNotReported) {
    const auto result = InquiryResultOf(Device(), tfBREDR);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Name, "");
    EXPECT_EQ(result->AddressType, atPublic);
    // Missing RSSI and TxPower are reported as NoPowerLevel rather than as 0.
    EXPECT_EQ(result->RSSI, NoPowerLevel);
    EXPECT_EQ(result->TxPower, NoPowerLevel);
    EXPECT_EQ(result->Appearance, 0);
    EXPECT_TRUE(result->ManufacturerData.empty());
    EXPECT_TRUE(result->ServiceUUIDs.empty());
}

TEST(BlueZSighting, DeviceWithoutAValidAddressIsNoResult) {
    // Too few octets, dashes instead of colons, the parenthesised form the device list uses, and
    // the empty string are all rejected.
    for (const char* address : {"", "00:0A:3A:54:12", "00-0A-3A-54-12-34", "(00:0A:3A:54:12:34)"})
        EXPECT_FALSE(InquiryResultOf(Device(address), tfAuto)) << address;
    // A default TBlueZProperties, whose Address was never set, gives no result either.
    EXPECT_FALSE(InquiryResultOf(TBlueZProperties(), tfAuto));
}

} // namespace
} // namespace orvelle::test
