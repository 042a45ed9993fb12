// Names of Low Energy data: appearances, advertised service UUIDs and companies, each against values
// of the SIG's lists and of libbluetooth's table, and the gaps between them.
#include "sdp/AssignedNumbers.h"
#include "sdp/CompanyNames.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

TEST(Appearance, CategoriesAndSubcategories) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0x0000, "Unknown"},
        {0x0040, "Phone"},
        {0x00C0, "Watch"},
        {0x00C1, "Watch: Sports Watch"},
        // A sub-category without a name: its category alone.
        {0x00C2, "Watch"},
        {0x0301, "Thermometer: Ear"},
        {0x03C1, "Human Interface Device (HID): Keyboard"},
        {0x03C2, "Human Interface Device (HID): Mouse"},
        {0x0C41, "Pulse Oximeter: Fingertip"},
        {0x1443, "Outdoor Sports Activity: Location Pod"},
        // Categories without a name, the highest value among them.
        {0x0800, ""},
        {0x0801, ""},
        {0xFFFF, ""},
    };
    for (const auto& [appearance, text] : cases)
        EXPECT_EQ(AppearanceText(appearance), text) << std::hex << appearance;
}

TEST(Appearance, CategoryNameIgnoresTheSubcategory) {
    EXPECT_EQ(AppearanceCategoryName(0x00C1), "Watch");
    EXPECT_EQ(AppearanceCategoryName(0x00FF), "Watch");
    EXPECT_EQ(AppearanceCategoryName(0x0C80), "Weight Scale");
    EXPECT_EQ(AppearanceCategoryName(0x0800), "");
}

TEST(AdvertisedUuid, NamesOfServicesMembersAndStandardsBodies) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x1800, "Generic Access"},
        {0x180D, "Heart Rate"},
        {0x180F, "Battery"},
        {0x1812, "Human Interface Device"},
        {0xFEED, "Tile, Inc."},
        {0xFD6F, "Apple, Inc."},
        {0xFFF9, "FIDO2 secure client-to-authenticator transport"},
    };
    for (const auto& [value, name] : cases)
        EXPECT_EQ(AdvertisedUUIDName(ShortUUIDToGUID(value)), name) << std::hex << value;
}

TEST(AdvertisedUuid, OthersInRegistryForm) {
    // Unassigned 16-bit values, SDP service classes (not advertised GATT services) and a 32-bit value.
    for (std::uint32_t value : {0x0000u, 0x180Bu, 0x185Au, 0x1101u, 0xFC00u, 0xFFFFu, 0x0001180Du})
        EXPECT_EQ(AdvertisedUUIDName(ShortUUIDToGUID(value)), GuidToText(ShortUUIDToGUID(value)))
            << std::hex << value;
    // A vendor's 128-bit UUID whose first field happens to be a service's value.
    const TGuid vendor{0x180D, 0x1234, 0x5678, {0x9A, 0xBC, 0xDE, 0xF0, 0x12, 0x34, 0x56, 0x78}};
    EXPECT_EQ(AdvertisedUUIDName(vendor), "{0000180D-1234-5678-9ABC-DEF012345678}");
    EXPECT_EQ(AdvertisedUUIDName(ShortUUIDToGUID(0x185A)), "{0000185A-0000-1000-8000-00805F9B34FB}");
}

TEST(CompanyName, FromLibbluetooth) {
    const std::pair<std::uint16_t, const char*> cases[] = {
        {0, "Ericsson Technology Licensing"},
        {6, "Microsoft"},
        {76, "Apple, Inc."},
        {117, "Samsung Electronics Co. Ltd."},
        {224, "Google"},
        // Identifiers that libbluetooth's table lacks.
        {0xFFFE, ""},
        {0x7FFF, ""},
    };
    for (const auto& [identifier, name] : cases)
        EXPECT_EQ(CompanyName(identifier), name) << identifier;
}

} // namespace
} // namespace orvelle
