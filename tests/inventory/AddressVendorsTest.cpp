// Vendors of addresses: the registry's CSV forms (quoted commas, quotes and line breaks, CR LF lines,
// rows of other registries), a missing file, the address texts, and the system's ieee-data.
#include "inventory/AddressVendors.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvelle {
namespace {

// The file is written in binary mode so the CR LF endings reach the parser unchanged; its rows mix
// quoted fields holding commas and line breaks, doubled quotes, a row of another registry, an
// assignment of five digits, a second row for one assignment and a last row with no line end.
TEST(OuiRegistry, ReadsTheCsvForms) {
    test::TTempDir dir;
    const std::string path = dir.File("oui.csv");
    std::ofstream(path, std::ios::binary)
        << "Registry,Assignment,Organization Name,Organization Address\r\n"
           "MA-L,00A0C6,Qualcomm Inc.,6455 LUSK BLVD SAN DIEGO CA US 92121 \r\n"
           "MA-L,001A7D,cyber-blue(HK)Ltd,\"Room 1408, block C\nShenzhen CN 518028 \"\r\n"
           "MA-L,3CB07E,\"Arounds Intelligent Equipment Co., Ltd.\",\"Room 701~703,\nChengdu CN \"\n"
           "MA-L,F4BD9E,\"The \"\"Quoted\"\" Company \",Somewhere\n"
           "MA-M,70B3D5,Not a 24-bit assignment,Nowhere\n"
           "MA-L,12345,Too few digits,Nowhere\n"
           "MA-L,00A0C6,Qualcomm again,A second row for one assignment\n"
           "MA-L,ABCDEF,Last row without a line end,Nowhere";
    const TOuiRegistry registry(path);
    // Expected names: the repeated assignment keeps its first row's name, the trailing space
    // inside the quoted name is dropped, and the other registry's row, the short assignment and
    // values never listed all give an empty name.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x00A0C6, "Qualcomm Inc."},
        {0x001A7D, "cyber-blue(HK)Ltd"},
        {0x3CB07E, "Arounds Intelligent Equipment Co., Ltd."},
        {0xF4BD9E, "The \"Quoted\" Company"},
        {0xABCDEF, "Last row without a line end"},
        {0x70B3D5, ""},
        {0x012345, ""},
        {0x000000, ""},
        {0xFFFFFF, ""},
    };
    // The failing value is printed in hex so it reads like the CSV's assignment column.
    for (const auto& [oui, vendor] : cases)
        EXPECT_EQ(registry.Vendor(oui), vendor) << std::hex << oui;
}

TEST(OuiRegistry, MissingFileGivesNoVendor) {
    test::TTempDir dir;
    // A registry that could not load answers every look-up with an empty name; asking twice shows
    // that the failed load gives the same answer again.
    const TOuiRegistry registry(dir.File("absent.csv"));
    EXPECT_EQ(registry.Vendor(0x00A0C6), "");
    EXPECT_EQ(registry.Vendor(0x00A0C6), "");
}

TEST(AddressOui, OfAddressTexts) {
    // Only the first three octets count, and hex digits of either case are read, so
    // "(fc:ff:aa:00:00:01)" gives 0xFCFFAA.
    EXPECT_EQ(AddressOui("(00:1A:7D:DA:71:13)"), 0x001A7Du);
    EXPECT_EQ(AddressOui("(fc:ff:aa:00:00:01)"), 0xFCFFAAu);
    // Rejected forms, each giving no value: empty text, no parentheses, five octets, dashes for
    // colons, a non-hex digit in the last or first octet, and no closing parenthesis.
    for (const char* text : {"", "00:1A:7D:DA:71:13", "(00:1A:7D:DA:71)", "(00-1A-7D-DA-71-13)",
                             "(00:1A:7D:DA:71:1G)", "(0G:1A:7D:DA:71:13)", "(00:1A:7D:DA:71:13"})
        EXPECT_EQ(AddressOui(text), std::nullopt) << text;
}

// scripts/install-deps installs ieee-data for this test; the program itself works without it.
TEST(AddressVendor, FromTheSystemsIeeeData) {
    // AddressVendor parses the address and looks its first three octets up in the system registry;
    // the second name has a comma inside, so it must come from a quoted field. Text that is not an
    // address gives an empty name.
    EXPECT_EQ(AddressVendor("(00:A0:C6:12:34:56)"), "Qualcomm Inc.");
    EXPECT_EQ(AddressVendor("(3C:5A:B4:00:00:01)"), "Google, Inc.");
    EXPECT_EQ(AddressVendor("not an address"), "");
}

} // namespace
} // namespace orvelle
