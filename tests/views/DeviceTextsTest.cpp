// The texts of one device: type picture and text from the appearance (a class wins), the flags text
// with LE and Private, the maker, and the service names; classic devices keep their texts.
#include "views/DeviceTexts.h"

#include "inventory/Descriptions.h"
#include "inventory/LowEnergyTexts.h"
#include "sdp/CompanyNames.h"
#include "sdp/SdpBuilder.h"
#include "tests/support/TempDir.h"
#include "views/AppearanceType.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvelle::test {
namespace {

constexpr std::uint16_t SportsWatch = 0x00C1;
constexpr std::uint16_t GenericPhone = 0x0040;
// Wearable Audio Device: Earbud, a value newer than the names the program knows.
constexpr std::uint16_t Earbud = 0x0941;

// One row of the type table: the device's transports, class, appearance and address type, with the
// picture, type text and flags text expected for them. Label is streamed into every failed
// expectation so that the failing row can be told apart.
struct TTypeCase {
    const char* Label;
    TTransports Transports;
    std::int32_t Major, Minor;
    std::int32_t Appearance;
    TAddressType AddressType;
    TDeviceType Picture;
    std::string Type;
    std::string Flags;
};

// Read across the rows: a set class wins over an appearance, and an appearance counts only for a
// device seen over LE without BR/EDR, so the BR/EDR row with a watch appearance still reads
// "Miscellaneous". An appearance with no known name falls back to its hex value, and no class with
// no appearance falls back to "Miscellaneous". Every LE row adds "LE" to the flags, the two
// private address types add "Private", and atStaticRandom adds nothing.
TEST(DeviceTexts, TypeAndFlagsComeFromTheAppearanceUnlessAClassIsPresent) {
    const TTypeCase cases[] = {
        {"classic phone", {}, 2, 3, 0, atPublic, dtPhone, ClassOfDeviceText(2, 3), ""},
        {"classic with an appearance stays classic",
         {ltBREDR},
         0,
         0,
         SportsWatch,
         atPublic,
         dtOther,
         "Miscellaneous",
         ""},
        {"LE watch", {ltLE}, 0, 0, SportsWatch, atStaticRandom, dtPDA, "Watch: Sports Watch", "LE"},
        {"LE phone, private",
         {ltLE},
         0,
         0,
         GenericPhone,
         atResolvablePrivate,
         dtPhone,
         "Phone",
         "LE, Private"},
        {"unnamed appearance",
         {ltLE},
         0,
         0,
         Earbud,
         atNonResolvablePrivate,
         dtAudio,
         "Appearance 0x0941",
         "LE, Private"},
        {"dual mode: the class wins",
         {ltBREDR, ltLE},
         1,
         3,
         SportsWatch,
         atPublic,
         dtLaptop,
         ClassOfDeviceText(1, 3),
         "LE"},
        {"LE without appearance", {ltLE}, 0, 0, 0, atPublic, dtOther, "Miscellaneous", "LE"},
    };
    for (const TTypeCase& c : cases) {
        TBTDevice device;
        device.Transports = c.Transports;
        device.SetMajorClass(c.Major);
        device.SetMinorClass(c.Minor);
        device.Appearance = c.Appearance;
        device.AddressType = c.AddressType;
        // The stored Type is captured first so that the last expectation can show the three text
        // functions work out the picture without writing it back into the device.
        const TDeviceType stored = device.Type;
        EXPECT_EQ(ShownDeviceType(device), c.Picture) << c.Label;
        EXPECT_EQ(DeviceTypeText(device), c.Type) << c.Label;
        EXPECT_EQ(DeviceFlagsText(device), c.Flags) << c.Label;
        EXPECT_EQ(device.Type, stored) << c.Label << ": the stored type is left alone";
    }
}

// The classic flags text is the base. "LE" and "Private" are appended after it with ", "
// separators, and only once the device has those transports and that address type. With neither,
// DeviceFlagsText and FlagsText give the same text.
TEST(DeviceTexts, FlagsOfLowEnergyFollowTheClassicFlags) {
    TBTDevice device;
    device.Flags = 0x08 | 0x20;
    // A raw record is present so that the classic text is built from records as well as flag bits,
    // and the appended parts must follow all of it.
    device.RawSDPRecords = {std::string("\x35\x00", 2)};
    const std::string classic = FlagsText(device);
    EXPECT_EQ(DeviceFlagsText(device), classic);
    device.Transports = {ltBREDR, ltLE};
    device.AddressType = atResolvablePrivate;
    EXPECT_EQ(DeviceFlagsText(device), classic + ", LE, Private");
}

// DeviceTypeKey must sort by major class and then by minor class, as the first two expectations
// show. With no class set, it must tell two appearances apart and tell an appearance from none.
// Once a class is set, it must ignore the appearance, as the last expectation shows with class
// 1/3.
TEST(DeviceTexts, TypeKeysTellTextsApartAndKeepTheClassOrder) {
    const auto key = [](std::int32_t major, std::int32_t minor, std::int32_t appearance) {
        TBTDevice device;
        device.Transports = {ltLE};
        device.SetMajorClass(major);
        device.SetMinorClass(minor);
        device.Appearance = appearance;
        return DeviceTypeKey(device);
    };
    EXPECT_LT(key(1, 1, 0), key(1, 3, 0));
    EXPECT_LT(key(1, 3, 0), key(2, 0, 0));
    EXPECT_NE(key(0, 0, SportsWatch), key(0, 0, GenericPhone));
    EXPECT_NE(key(0, 0, SportsWatch), key(0, 0, 0));
    EXPECT_EQ(key(1, 3, SportsWatch), key(1, 3, GenericPhone));
}

// Each row pairs an appearance with the picture expected for it. The rows cover category bases,
// subcategories within one category, and values such as 0x0000 and 0xFFC0 that fall to dtOther.
TEST(AppearanceType, CategoriesMapOntoFittingPictures) {
    const std::pair<std::uint16_t, TDeviceType> cases[] = {
        {0x0040, dtPhone},      {0x0080, dtWorkstation}, {0x0083, dtLaptop},     {0x0087, dtPDA},
        {0x00C0, dtPDA},        {0x0140, dtMonitor},     {0x0180, dtPeripheral}, {0x03C1, dtPeripheral},
        {0x0341, dtPeripheral}, {0x0280, dtAudio},       {0x0941, dtAudio},      {0x0942, dtAudio},
        {0x0A41, dtAudio},      {0x0A01, dtMonitor},     {0x0500, dtLANAccess},  {0x02C0, dtScanner},
        {0x0200, dtOther},      {0x0240, dtOther},       {0x0000, dtOther},      {0xFFC0, dtOther},
    };
    // std::hex makes a failure print the appearance in hexadecimal, the form the rows are written
    // in.
    for (const auto& [appearance, type] : cases)
        EXPECT_EQ(AppearanceDeviceType(appearance), type) << std::hex << appearance;
}

// Writes a one-entry registry file in CSV form, header row first, into a temporary directory, so
// that a lookup of the test address's prefix finds one organization.
class MakerTest : public ::testing::Test {
protected:
    MakerTest() {
        std::ofstream(FPath, std::ios::binary)
            << "Registry,Assignment,Organization Name,Organization Address\n"
               "MA-L,00A0C6,Qualcomm Inc.,San Diego\n";
    }

    // Members are initialized in declaration order, so FDir exists before FPath asks it for a file
    // name, and FPath is set before FRegistry is given it.
    TTempDir FDir;
    std::string FPath = FDir.File("oui.csv");
    TOuiRegistry FRegistry{FPath};
};

// The maker comes first from the company of the first manufacturer-data entry, whatever the
// address type. Only when that gives nothing does a public LE address fall back to the registry
// organization of its prefix; nothing covers no entry, an unknown company, or an entry too short
// to hold a company number. A random or private address with no known company, and any classic
// device, gets an empty text.
TEST_F(MakerTest, CompanyOfTheDataElseVendorOfAPublicLowEnergyAddress) {
    struct TCase {
        const char* Label;
        TTransports Transports;
        TAddressType AddressType;
        std::vector<std::string> Data;
        std::string Maker;
    };
    // An entry for company number 76, used in the first two cases. In the first case a second
    // entry for another company follows it, and the first entry's company must still win.
    const std::string apple = ManufacturerDataEntry(76, "\x02\x15");
    const TCase cases[] = {
        {"first entry's company", {ltLE}, atPublic, {apple, ManufacturerDataEntry(6, "")}, CompanyName(76)},
        {"company of a random address", {ltLE}, atStaticRandom, {apple}, CompanyName(76)},
        {"public address", {ltLE}, atPublic, {}, "Qualcomm Inc."},
        {"unknown company falls to the vendor",
         {ltLE},
         atPublic,
         {ManufacturerDataEntry(0xFFFE, "")},
         "Qualcomm Inc."},
        {"short entry falls to the vendor", {ltLE}, atPublic, {std::string("\x4C")}, "Qualcomm Inc."},
        {"static random address has no vendor", {ltLE}, atStaticRandom, {}, ""},
        {"private address has no vendor", {ltLE}, atResolvablePrivate, {}, ""},
        {"classic device has no maker", {ltBREDR}, atPublic, {}, ""},
    };
    // Guards the cases that expect CompanyName(76): were it empty, they would pass against an
    // empty maker for the wrong reason.
    ASSERT_FALSE(CompanyName(76).empty());
    for (const TCase& c : cases) {
        TBTDevice device;
        // The address carries the prefix written to the registry file, so the public LE cases can
        // find the organization. The parentheses are part of the stored address form.
        device.Address = "(00:A0:C6:12:34:56)";
        device.Transports = c.Transports;
        device.AddressType = c.AddressType;
        device.ManufacturerData = c.Data;
        EXPECT_EQ(DeviceMaker(device, FRegistry), c.Maker) << c.Label;
    }
}

// Names from the SDP records come first, then one per advertised UUID in the order listed. A known
// UUID becomes its name, while an unknown UUID or a text that is not a UUID is kept exactly as
// given.
TEST(DeviceTexts, ServiceNamesAddTheAdvertisedUUIDsAfterTheRecords) {
    TBTDevice device;
    device.RawSDPRecords = {TSdpRecord{{0x0100, TSdpData::Text("Serial Port")}}.Bytes()};
    device.ServiceUUIDs = {"{0000180D-0000-1000-8000-00805F9B34FB}", "{0000FFF0-0000-1000-8000-00805F9B34FB}",
                           "not a uuid"};
    const std::vector<std::string> expected{"Serial Port", "Heart Rate",
                                            "{0000FFF0-0000-1000-8000-00805F9B34FB}", "not a uuid"};
    EXPECT_EQ(ServiceNames(device), expected);
}

} // namespace
} // namespace orvelle::test
