// The session file writer: the worked example byte for byte, the fresh session, string wrapping and
// escapes.
#include "tests/support/InventoryTestSupport.h"

#include "inventory/SessionFile.h"

#include <gtest/gtest.h>

namespace orvelle {
namespace {

using test::TestData;
using test::WorkedExampleState;

// Compares the writer's text for the state from WorkedExampleState with the stored data file. The
// size assertion stops the case first if the stored file is not the 670 bytes expected, so a
// changed data file is caught before the contents are compared.
TEST(SessionWriter, ReproducesTheWorkedExampleByteForByte) {
    const std::string expected = TestData("worked_example.dat");
    ASSERT_EQ(expected.size(), 670u);
    const auto state = WorkedExampleState();
    EXPECT_EQ(ComponentToText(*state), expected);
}

TEST(SessionWriter, FreshSessionIsFourLines) {
    const TSessionState state;
    // A default state writes the DeviceList even when empty (as <>), and FoundSound because it is
    // not empty. The empty location, list and log and the false HideInactive are left out.
    EXPECT_EQ(ComponentToText(state),
              "object TSessionState\r\n"
              "  DeviceList = <>\r\n"
              "  FoundSound = 'C:\\WINDOWS\\Media\\Windows XP Information Bar.wav'\r\n"
              "end\r\n");
}

// The text of a session whose only non-default property is the location LOCATION.
std::string LocationText(const std::string& location) {
    TSessionState state;
    state.FoundSound.clear();
    // SetLocation also enters the location in LocationList, so the list is cleared afterwards.
    // Clearing it before the call would still let the list appear in the text.
    state.SetLocation(location);
    state.LocationList.clear();
    return ComponentToText(state);
}

// Name labels a failing case, Value is the UTF-8 input, and Written is the expected text after
// "Location = ".
struct TStringCase {
    const char* Name;
    std::string Value;
    std::string Written;
};

TEST(SessionWriter, WrapsAndEscapesStrings) {
    const std::string a64(64, 'a');
    const std::string a65(65, 'a');
    // Example: 65 'a' exceed the 64 units a line takes, so the string opens on its own line
    // indented four blanks, 64 units, " +", then the last 'a'.
    const TStringCase cases[] = {
        {"64 plain units stay on the line", a64, "'" + a64 + "'"},
        {"65 units start on their own line", a65, "\r\n    '" + a64 + "' +\r\n    'a'"},
        {"apostrophe", "It's", "'It'#39's'"},
        {"control characters", std::string("a\0b\n\r", 5), "'a'#0'b'#10#13"},
        {"Windows-1252 letters as their codes", "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81\xC5\xB8\xC3\xBF",
         "'caf'#233' '#8364#129#376#255"},
        {"other scripts and emoji as UTF-16 units",
         "J\xC3\xBCrgen\xE2\x80\x99s \xE5\xB0\x8F\xE7\xB1\xB3\xE6\x89\x8B\xE7\x8E\xAF 8 \xF0\x9F\x8E\xA7",
         "'J'#252'rgen'#8217's '#23567#31859#25163#29615' 8 '#55356#57255"},
        {"invalid UTF-8 as question marks", "\xFF-\xC3", "'?-?'"},
        // 63 plain units and a surrogate pair: the line is full after the high surrogate.
        {"surrogate pair across a line break", std::string(63, 'b') + "\xF0\x9F\x8E\xA7",
         "\r\n    '" + std::string(63, 'b') + "'#55356 +\r\n    #57255"},
        {"the highest plain character is quoted", "\x7F", "'\x7F'"},
        {"only specials", "''", "#39#39"},
        // 63 plain units and one escape fill the line; the break comes after the escape.
        {"escape closing a full line", std::string(63, 'b') + "\n" + "cc",
         "\r\n    '" + std::string(63, 'b') + "'#10 +\r\n    'cc'"},
        // 64 escapes fill the property's own line: nothing remains, so no continuation.
        {"64 escapes", std::string(64, '\t'),
         [] {
             // Builds the expected "#9" sixty-four times, one escape per tab.
             std::string text;
             for (int i = 0; i < 64; ++i)
                 text += "#9";
             return text;
         }()},
    };
    for (const TStringCase& c : cases) {
        // Each case is framed as a session whose only written properties are the empty device list
        // and the location.
        const std::string expected =
            "object TSessionState\r\n  DeviceList = <>\r\n  Location = " + c.Written + "\r\nend\r\n";
        EXPECT_EQ(LocationText(c.Value), expected) << c.Name;
    }
}

// The 93-unit log line: 64 units on the first line, the list's line of four blanks before it.
TEST(SessionWriter, WrapsALongLogLineAfterSixtyFourUnits) {
    TSessionState state;
    state.FoundSound.clear();
    // The first item's line is full at 64 units. That is 58 plain characters, #10#10 counting as
    // two, then "Erro". The rest is 27 characters plus #13#10, so 93 in all. The short 'x' stays
    // on the list's own indentation.
    state.Log = {"12/07/05 at 09:20:00: Unable to fetch service information.\n\nError: The device is not "
                 "ready.\r\n",
                 "x"};
    ASSERT_EQ(state.Log[0].size(), 93u);
    EXPECT_EQ(ComponentToText(state),
              "object TSessionState\r\n"
              "  DeviceList = <>\r\n"
              "  Log.Strings = (\r\n"
              "    \r\n"
              "      '12/07/05 at 09:20:00: Unable to fetch service information.'#10#10'Erro' +\r\n"
              "      'r: The device is not ready.'#13#10\r\n"
              "    'x')\r\n"
              "end\r\n");
}

TEST(SessionWriter, WritesOnlyPropertiesThatAreNotEmpty) {
    TSessionState state;
    state.FoundSound.clear();
    // This item keeps only Flags and RawSDPStream ("\x35" is '5'); its cleared name and zero
    // FirstSeen are not written.
    TBTDevice& device = state.DeviceList().AddDevice();
    device.Name.clear();
    device.FirstSeen = 0;
    device.Flags = -1;
    device.RawSDPStream = "\x35";
    // Written as -2147483647 - 1 so the expression stays an int; the literal 2147483648 would not
    // fit one.
    state.DeviceList().AddDevice("second").FirstSeen = -2147483647 - 1;
    EXPECT_EQ(ComponentToText(state), "object TSessionState\r\n"
                                      "  DeviceList = <\r\n"
                                      "    item\r\n"
                                      "      Flags = -1\r\n"
                                      "      RawSDPStream = '5'\r\n"
                                      "    end\r\n"
                                      "    item\r\n"
                                      "      Name = 'Unknown'\r\n"
                                      "      Address = 'second'\r\n"
                                      "      FirstSeen = -2147483648\r\n"
                                      "    end>\r\n"
                                      "end\r\n");
}

// Records are bytes: each is written through the code-page table, whatever UTF-8 it may resemble.
TEST(SessionWriter, WritesRecordsByteByByte) {
    TSessionState state;
    state.FoundSound.clear();
    TBTDevice& device = state.DeviceList().AddDevice("a");
    // Name is text, so its UTF-8 é becomes #233. The stream and record bytes go one by one through
    // the code page: C3 and A9 give 195 and 169, 0x80 gives 8364 and 0x81 stays 129.
    device.Name = "\xC3\xA9";
    device.RawSDPStream = "\xC3\xA9\x80";
    device.RawSDPRecords = {"\xC3\xA9\x81"};
    const std::string text = ComponentToText(state);
    EXPECT_NE(text.find("Name = #233\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("RawSDPStream = #195#169#8364\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("      #195#169#129)\r\n"), std::string::npos) << text;
}

TEST(SessionWriter, WritesTheObjectNameAFileGaveIt) {
    TSessionState state;
    state.Name = "Session1";
    // 33 characters cover the 30 of the header with the name, the CRLF and the first indent blank
    // of the next line.
    EXPECT_EQ(ComponentToText(state).substr(0, 33), "object Session1: TSessionState\r\n ");
}

} // namespace
} // namespace orvelle
