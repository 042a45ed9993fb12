// orvelle-inventory's commands run in-process over session files in a temporary directory.
#include "tools/InventoryTool.h"
#include "inventory/SessionFile.h"
#include "sdp/CompanyNames.h"
#include "sdp/SdpBuilder.h"
#include "tests/support/InventoryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace orvelle {
namespace {

using test::ReadAll;
using test::TTempDir;
using test::WriteAll;

// The inventory's copy of the worked example, beside this module's data folder.
const std::string WorkedExamplePath =
    (std::filesystem::path(ORVELLE_TEST_DATA_DIR).parent_path().parent_path() /
     "inventory/data/worked_example.dat")
        .string();
// Read once when the binary starts; the rewrite tests expect the tool to reproduce these bytes
// exactly, so this file stands for the writer's own layout.
const std::string WorkedExample = ReadAll(WorkedExamplePath);

// A minimal record whose 0x0100 text is NAME, passed through as raw bytes, so callers can give
// UTF-16 or Windows-1252 names; the services command shows exactly this text.
std::string Service(const std::string& name) {
    return TSdpRecord{{0x0001, TSdpData::Sequence({TSdpData::Uuid16(0x1108)})},
                      {0x0100, TSdpData::Text(name)}}
        .Bytes();
}

// The CSV headings of the Low Energy columns, after the classic ones.
const std::string LowEnergyHeadings =
    "Transports,Address type,RSSI (dBm),TX power (dBm),Appearance,Maker,Manufacturer data,Service UUIDs";

// Braced 128-bit UUIDs: the first comes out with the name "Heart Rate", the second with no name,
// so the output covers both cases.
const std::string HeartRate = "{0000180D-0000-1000-8000-00805F9B34FB}";
const std::string Unnamed = "{0000FFF0-0000-1000-8000-00805F9B34FB}";

class InventoryToolTest : public ::testing::Test {
protected:
    // Resets the zone before each test because TimesCarryTheirOffsetFromUtc sets TZ and never sets
    // it back; without this, later tests would see CET times.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
    }

    // A path inside this test's own temporary directory, which the fixture owns for the test's
    // whole run.
    std::string File(const std::string& name) const { return FDirectory.File(name); }

    // Clears both streams first, so each expectation sees only the last command's output; returns
    // the tool's exit code.
    int Run(const std::vector<std::string>& arguments) {
        FOut.str({});
        FErr.str({});
        return RunInventoryTool(arguments, FOut, FErr);
    }

    // A session whose texts need care in every output form: separators, quotes, line breaks, letters
    // outside ASCII, a service name in Windows-1252, and a device whose record cannot be rendered.
    std::string AwkwardSession() {
        return Saved("awkward.dat", [](TDeviceList& list) {
            TBTDevice& phone = list.AddDevice("(00:00:00:00:00:01)");
            // UTF-8 é, an apostrophe, double quotes, a comma and a newline: each one tests quoting
            // in CSV and escaping in JSON.
            phone.Name = "Ren\xC3\xA9's \"phone\", new\nline";
            // Major 2 with minor 1 comes out as type dtPhone and class "Cellular Phone" in the
            // listings below.
            phone.SetMajorClass(2);
            phone.SetMinorClass(1);
            // 1133946400 is 2005-12-07 09:06:40 UTC; last seen is 400 s later, at 09:13:20.
            phone.FirstSeen = 1133946400;
            phone.LastSeen = 1133946800;
            phone.SeenCount = 2;
            phone.Location = "Caf\xC3\xA9";
            // The byte 0x80 is invalid UTF-8; the tool reads it as Windows-1252 and outputs the
            // euro sign in UTF-8.
            phone.RawSDPRecords = {Service("Headset"), Service("Voice \x80")};
            // Three bytes the record reader cannot render: sdp on this device fails, yet list
            // still shows it with the service "Unknown".
            TBTDevice& broken = list.AddDevice("(00:00:00:00:00:02)");
            // A first-seen time of 1 s shows as 1970-01-01T00:00:01; LastSeen stays unset and
            // comes out empty, or as 0 seconds.
            broken.FirstSeen = 1;
            broken.RawSDPRecords = {std::string("\x35\x10\x09", 3)};
        });
    }

    // A watch seen over LE only, with every property a session file keeps, after a classic phone.
    std::string LowEnergySession() {
        return Saved("le.dat", [](TDeviceList& list) {
            // Seen count is left at its default and shows as 0; no transports are set, so every LE
            // column of this row stays blank.
            TBTDevice& phone = list.AddDevice("(00:00:00:00:00:01)");
            phone.Name = "Phone";
            phone.SetMajorClass(2);
            phone.SetMinorClass(3);
            phone.FirstSeen = phone.LastSeen = 1133946400;
            TBTDevice& watch = list.AddDevice("(C1:22:33:44:55:66)");
            watch.Name = "Watch";
            watch.FirstSeen = watch.LastSeen = 1133946400;
            watch.SeenCount = 1;
            // The LE transport is what makes the LE columns appear; the watch gets no major class,
            // yet it shows as dtPDA, class "Watch: Sports Watch", taken from its appearance
            // 0x00C1.
            watch.Transports = {ltLE};
            watch.AddressType = atStaticRandom;
            // No RSSI is set, because a session file keeps none; the JSON test below checks that
            // the key is absent.
            watch.TxPower = -4;
            watch.Appearance = 0x00C1;
            // Company 76 with bytes 02 15; the listings show these bytes as "02 15" in text and as
            // "0215" in JSON.
            watch.ManufacturerData = {ManufacturerDataEntry(76, "\x02\x15")};
            watch.ServiceUUIDs = {HeartRate, Unnamed};
        });
    }

    // The path of a session file NAME whose devices FILL adds, under the list's lock.
    std::string Saved(const std::string& name, const std::function<void(TDeviceList&)>& fill) {
        // The braces end the guard's life before SaveComponentToFile runs, so the list is not held
        // locked while the file is written.
        TSessionState state;
        {
            const TDeviceListLock guard(state.DeviceList());
            fill(state.DeviceList());
        }
        const std::string path = File(name);
        SaveComponentToFile(state, path);
        return path;
    }

    TTempDir FDirectory;
    std::ostringstream FOut, FErr;
};

// The summary counts devices, log lines and locations, and switches between singular and plural
// forms: "1 device" but "2 devices".
TEST_F(InventoryToolTest, CheckCountsWhatTheFileHolds) {
    EXPECT_EQ(Run({"check", WorkedExamplePath}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), "1 device, 2 log lines, 1 location\n");
    ASSERT_EQ(Run({"check", AwkwardSession()}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), "2 devices, 0 log lines, 0 locations\n");
}

TEST_F(InventoryToolTest, CheckRejectsMalformedAndMissingFiles) {
    // Three rejections: a file cut after 300 bytes, an unknown property name, and a path that does
    // not exist; each one exits with 1 and writes nothing to stdout.
    WriteAll(File("cut.dat"), WorkedExample.substr(0, 300));
    WriteAll(File("colour.dat"), "object TSessionState\r\n  Colour = 1\r\nend\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {File("cut.dat"), "Rejected session file: " + File("cut.dat") + " (unreadable or malformed)\n"},
        {File("colour.dat"), "Rejected session file: " + File("colour.dat") + " (unreadable or malformed)\n"},
        {File("missing.dat"), "No such file: " + File("missing.dat") + "\n"},
    };
    for (const auto& [path, message] : cases) {
        EXPECT_EQ(Run({"check", path}), 1) << path;
        EXPECT_EQ(FOut.str(), "");
        EXPECT_EQ(FErr.str(), message);
    }
}

// Rewriting the worked example must give its own bytes back, so the file is a fixed point of
// reading and then writing.
TEST_F(InventoryToolTest, RewriteGivesTheWriterBytesAndIsStable) {
    ASSERT_EQ(Run({"rewrite", WorkedExamplePath, File("out.dat")}), 0) << FErr.str();
    EXPECT_EQ(ReadAll(File("out.dat")), WorkedExample);

    // Another layout of the same state comes out in the writer's layout, and again unchanged.
    std::string loose = WorkedExample;
    // Replaces each CRLF with LF plus tab, so "a\r\nb" becomes "a\n\tb"; the search resumes at the
    // inserted text, which holds no CRLF, so the loop ends.
    for (auto at = loose.find("\r\n"); at != std::string::npos; at = loose.find("\r\n", at))
        loose.replace(at, 2, "\n\t");
    WriteAll(File("loose.dat"), loose);
    ASSERT_EQ(Run({"rewrite", File("loose.dat"), File("once.dat")}), 0) << FErr.str();
    EXPECT_EQ(ReadAll(File("once.dat")), WorkedExample);
    // A file from SaveComponentToFile also survives a rewrite byte for byte, awkward texts
    // included.
    const std::string awkward = AwkwardSession();
    ASSERT_EQ(Run({"rewrite", awkward, File("twice.dat")}), 0) << FErr.str();
    EXPECT_EQ(ReadAll(File("twice.dat")), ReadAll(awkward));
    // A file written while the program's texts were Windows-1252 comes out as it was.
    const std::string before =
        std::filesystem::path(WorkedExamplePath).replace_filename("written_before_utf8.dat");
    ASSERT_EQ(Run({"rewrite", before, File("before.dat")}), 0) << FErr.str();
    EXPECT_EQ(ReadAll(File("before.dat")), ReadAll(before));
}

TEST_F(InventoryToolTest, RewriteWritesNothingWhenTheInputIsRejected) {
    // A file whose top object is not a session state is rejected, and out.dat is never created.
    WriteAll(File("in.dat"), "object TForm\r\nend\r\n");
    EXPECT_EQ(Run({"rewrite", File("in.dat"), File("out.dat")}), 1);
    EXPECT_FALSE(std::filesystem::exists(File("out.dat")));
    // The output's own failure carries the writer's message.
    const std::string uncreatable = File("no/such/dir.dat");
    EXPECT_EQ(Run({"rewrite", WorkedExamplePath, uncreatable}), 1);
    EXPECT_EQ(FErr.str(), "Unable to create file: " + uncreatable + "\n");
}

// Columns are padded to their widest cell plus two spaces; "Name" is padded to the 9 characters of
// "Organizer". Dates read mm/dd/yy at hh:mm:ss.
TEST_F(InventoryToolTest, ListShowsOneAlignedRowPerDevice) {
    ASSERT_EQ(Run({"list", WorkedExamplePath}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(),
              "Name       Address              Type   Class          First seen            Last seen  "
              "           Seen count  Location  Flags  Services\n"
              "Organizer  (00:0A:3A:54:12:34)  dtPDA  Palm Computer  12/07/05 at 09:06:40  12/07/05 at "
              "09:13:20  3           Office    SDP    Unknown\n");
}

// CRLF row ends; a field holding a quote, comma or newline is wrapped in quotes, with inner quotes
// doubled; a classic device leaves all eight LE columns empty.
TEST_F(InventoryToolTest, ListAsCsvQuotesPerRfc4180) {
    ASSERT_EQ(Run({"list", "--csv", AwkwardSession()}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(),
              "Name,Address,Type,Class,First seen,Last seen,Seen count,Location,Flags,Services," +
                  LowEnergyHeadings +
                  "\r\n"
                  "\"Ren\xC3\xA9's \"\"phone\"\", new\nline\",(00:00:00:00:00:01),dtPhone,Cellular Phone,"
                  "2005-12-07T09:06:40+00:00,2005-12-07T09:13:20+00:00,2,Caf\xC3\xA9,SDP,Headset; Voice "
                  "\xE2\x82\xAC,,,,,,,,\r\n"
                  "Unknown,(00:00:00:00:00:02),dtOther,Miscellaneous,1970-01-01T00:00:01+00:00,,0,,SDP,"
                  "Unknown,,,,,,,,"
                  "\r\n");
}

// Each time comes both as text and as seconds; an unset last-seen time gives "" and 0.
TEST_F(InventoryToolTest, ListAsJsonIsValidUtf8) {
    ASSERT_EQ(Run({"list", AwkwardSession(), "--json"}), 0) << FErr.str();
    const auto devices = nlohmann::json::parse(FOut.str());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0]["name"], "Ren\xC3\xA9's \"phone\", new\nline");
    EXPECT_EQ(devices[0]["class"], "Cellular Phone");
    EXPECT_EQ(devices[0]["seenCount"], 2);
    EXPECT_EQ(devices[0]["services"], nlohmann::json({"Headset", "Voice \xE2\x82\xAC"}));
    EXPECT_EQ(devices[0]["firstSeen"], "2005-12-07T09:06:40+00:00");
    EXPECT_EQ(devices[0]["firstSeenSeconds"], 1133946400);
    EXPECT_EQ(devices[0]["lastSeen"], "2005-12-07T09:13:20+00:00");
    EXPECT_EQ(devices[0]["lastSeenSeconds"], 1133946800);
    EXPECT_EQ(devices[1]["lastSeen"], "");
    EXPECT_EQ(devices[1]["lastSeenSeconds"], 0);
}

TEST_F(InventoryToolTest, ListShowsLowEnergyDataOnlyForDevicesSeenOverLE) {
    const std::string path = LowEnergySession();
    // The maker is looked up rather than written out, so the test follows the company table; the
    // assert keeps the comparisons below from matching empty strings.
    const std::string apple = CompanyName(76);
    ASSERT_FALSE(apple.empty());

    ASSERT_EQ(Run({"list", path, "--csv"}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(),
              "Name,Address,Type,Class,First seen,Last seen,Seen count,Location,Flags,Services," +
                  LowEnergyHeadings +
                  "\r\n"
                  "Phone,(00:00:00:00:00:01),dtPhone,Smart Phone,2005-12-07T09:06:40+00:00,"
                  "2005-12-07T09:06:40+00:00,0,,,,,,,,,,,\r\n"
                  "Watch,(C1:22:33:44:55:66),dtPDA,Watch: Sports Watch,2005-12-07T09:06:40+00:00,"
                  "2005-12-07T09:06:40+00:00,1,,LE,,LE,Static random,,-4,Watch: Sports Watch (0x00C1),\"" +
                  apple + "\",\"" + apple + " (0x004C): 02 15\",Heart Rate " + HeartRate + "; " + Unnamed +
                  "\r\n");

    ASSERT_EQ(Run({"list", path, "--json"}), 0) << FErr.str();
    const auto devices = nlohmann::json::parse(FOut.str());
    ASSERT_EQ(devices.size(), 2u);
    // A classic device's JSON leaves out the LE keys altogether; it does not set them to null.
    for (const char* key : {"transports", "addressType", "rssi", "txPower", "appearance", "maker",
                            "manufacturerData", "serviceUUIDs"})
        EXPECT_FALSE(devices[0].contains(key)) << key << " of a classic device";
    const nlohmann::json& watch = devices[1];
    EXPECT_EQ(watch["type"], "dtPDA");
    EXPECT_EQ(watch["class"], "Watch: Sports Watch");
    EXPECT_EQ(watch["flags"], "LE");
    EXPECT_EQ(watch["transports"], nlohmann::json({"LE"}));
    EXPECT_EQ(watch["addressType"], "Static random");
    EXPECT_FALSE(watch.contains("rssi")) << "a session file keeps no signal level";
    EXPECT_EQ(watch["txPower"], -4);
    EXPECT_EQ(watch["appearance"], 0x00C1);
    EXPECT_EQ(watch["appearanceName"], "Watch: Sports Watch");
    EXPECT_EQ(watch["maker"], apple);
    EXPECT_EQ(watch["manufacturerData"], nlohmann::json::parse(R"([{"company": 76, "companyName": ")" +
                                                               apple + R"(", "data": "0215"}])"));
    EXPECT_EQ(watch["serviceUUIDs"],
              nlohmann::json::parse(R"([{"uuid": ")" + HeartRate + R"(", "name": "Heart Rate"}, {"uuid": ")" +
                                    Unnamed + R"("}])"));

    // The text columns of Low Energy appear when a device was seen over LE; the classic row leaves
    // them blank.
    ASSERT_EQ(Run({"list", path}), 0) << FErr.str();
    // The phone's row ends right after its seen count: empty trailing cells add no padding.
    EXPECT_EQ(
        FOut.str(),
        "Name   Address              Type     Class                First seen            Last seen        "
        "     Seen count  Location  Flags  Services  Transports  Address type   RSSI (dBm)  TX power (dBm)  "
        "Appearance                    Maker        Manufacturer data            Service UUIDs\n"
        "Phone  (00:00:00:00:00:01)  dtPhone  Smart Phone          12/07/05 at 09:06:40  12/07/05 at "
        "09:06:40  0\n"
        "Watch  (C1:22:33:44:55:66)  dtPDA    Watch: Sports Watch  12/07/05 at 09:06:40  12/07/05 at "
        "09:06:40  1                     LE               LE          Static random              -4      "
        "        Watch: Sports Watch (0x00C1)  " +
            apple + "  " + apple + " (0x004C): 02 15  Heart Rate " + HeartRate + "; " + Unnamed + "\n");
}

TEST_F(InventoryToolTest, TimesCarryTheirOffsetFromUtc) {
    // Central European rule; December falls in winter time, so 09:06:40 UTC shows as
    // 10:06:40+01:00 while the seconds stay 1133946400.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    ASSERT_EQ(Run({"list", "--json", AwkwardSession()}), 0) << FErr.str();
    const auto devices = nlohmann::json::parse(FOut.str());
    EXPECT_EQ(devices[0]["firstSeen"], "2005-12-07T10:06:40+01:00");
    EXPECT_EQ(devices[0]["firstSeenSeconds"], 1133946400);
}

TEST_F(InventoryToolTest, AddressesAreTakenInAnyCommonForm) {
    const std::string path = AwkwardSession();
    for (const char* address :
         {"(00:00:00:00:00:01)", "00:00:00:00:00:01", "00-00-00-00-00-01", "(00-00-00-00-00-01)"}) {
        EXPECT_EQ(Run({"services", path, address}), 0) << address << ": " << FErr.str();
        EXPECT_EQ(FOut.str(), "Headset\nVoice \xE2\x82\xAC\n") << address;
    }
    ASSERT_EQ(Run({"sdp", WorkedExamplePath, "00:0a:3a:54:12:34"}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), "ServiceRecordHandle = 65536\n");
    // Five groups, a non-hex digit, dots, and an unbalanced parenthesis; each error message
    // repeats the address as it was given.
    for (const char* wrong :
         {"00:00:00:00:00", "00:00:00:00:00:0G", "00.00.00.00.00.01", "(00:00:00:00:00:01"}) {
        EXPECT_EQ(Run({"services", path, wrong}), 1) << wrong;
        EXPECT_NE(FErr.str().find(wrong), std::string::npos) << FErr.str();
    }
}

// "Jürgen’s 小米手环 8 🎧" in UTF-8.
const std::string Jurgen = "J\xC3\xBCrgen\xE2\x80\x99s \xE5\xB0\x8F\xE7\xB1\xB3\xE6\x89\x8B\xE7\x8E\xAF 8 "
                           "\xF0\x9F\x8E\xA7";

// Texts in several scripts come out of every command as they went in; service names given in UTF-8,
// UTF-16 and invalid UTF-8 all come out in UTF-8.
TEST_F(InventoryToolTest, TextsInAnyScriptComeOutAsStored) {
    const std::string kitchen = "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F";          // Кухня
    // The explicit length of 14 keeps the embedded zero bytes that a plain literal would cut off.
    const std::string utf16 = std::string("T\0\xE9\0l\0\xE9\0 \0<\xD8\xA7\xDF", 14); // Tél 🎧
    TSessionState state;
    {
        const TDeviceListLock guard(state.DeviceList());
        TBTDevice& band = state.DeviceList().AddDevice("(00:00:00:00:00:01)");
        band.Name = Jurgen;
        band.Location = kitchen;
        band.FirstSeen = 1133946400;
        // The same kind of name in UTF-8, in UTF-16, and as "Caf" plus byte 0xE9, which is invalid
        // UTF-8 and comes out as é.
        band.RawSDPRecords = {Service("\xE5\xB0\x8F\xE7\xB1\xB3"), Service(utf16), Service("Caf\xE9")};
        TBTDevice& other = state.DeviceList().AddDevice("(00:00:00:00:00:02)");
        other.Name = "Plain";
        other.FirstSeen = 1133946400;
    }
    const std::string path = File("scripts.dat");
    SaveComponentToFile(state, path);
    const std::string services[] = {"\xE5\xB0\x8F\xE7\xB1\xB3", "T\xC3\xA9l\xC3\xA9 \xF0\x9F\x8E\xA7",
                                    "Caf\xC3\xA9"};

    ASSERT_EQ(Run({"list", path, "--json"}), 0) << FErr.str();
    const auto devices = nlohmann::json::parse(FOut.str());
    EXPECT_EQ(devices[0]["name"], Jurgen);
    EXPECT_EQ(devices[0]["location"], kitchen);
    EXPECT_EQ(devices[0]["services"], nlohmann::json(services));

    ASSERT_EQ(Run({"services", path, "(00:00:00:00:00:01)"}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), services[0] + "\n" + services[1] + "\n" + services[2] + "\n");

    // Plain columns count the terminal's columns: two for each Chinese character and the emoji.
    ASSERT_EQ(Run({"list", path}), 0) << FErr.str();
    // Jürgen's name takes 22 terminal cells: 9 for "Jürgen’s ", 8 for the four Chinese characters,
    // 3 for " 8 " and 2 for the emoji. With the two-space gap the column is 24 cells wide, so
    // "Plain" gets 19 spaces and "Name" gets 20.
    std::istringstream lines(FOut.str());
    std::string heading, band, plain;
    std::getline(lines, heading);
    std::getline(lines, band);
    std::getline(lines, plain);
    EXPECT_TRUE(band.starts_with(Jurgen + "  (00:00:00:00:00:01)")) << band;
    EXPECT_TRUE(plain.starts_with("Plain" + std::string(19, ' ') + "(00:00:00:00:00:02)")) << plain;
    EXPECT_TRUE(heading.starts_with("Name" + std::string(20, ' ') + "Address")) << heading;
}

TEST_F(InventoryToolTest, SdpAndServicesShowOneDevice) {
    const std::string path = AwkwardSession();
    ASSERT_EQ(Run({"services", path, "(00:00:00:00:00:01)"}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), "Headset\nVoice \xE2\x82\xAC\n");
    ASSERT_EQ(Run({"sdp", path, "(00:00:00:00:00:01)"}), 0) << FErr.str();
    EXPECT_NE(FOut.str().find("Headset"), std::string::npos) << FOut.str();
    EXPECT_NE(FOut.str().find("Voice \xE2\x82\xAC"), std::string::npos) << FOut.str();

    ASSERT_EQ(Run({"sdp", WorkedExamplePath, "(00:0A:3A:54:12:34)"}), 0) << FErr.str();
    EXPECT_EQ(FOut.str(), "ServiceRecordHandle = 65536\n");

    // Device 2's unrenderable record makes sdp fail, with nothing on stdout and the reader's error
    // after a fixed heading.
    EXPECT_EQ(Run({"sdp", path, "(00:00:00:00:00:02)"}), 1);
    EXPECT_EQ(FOut.str(), "");
    EXPECT_TRUE(FErr.str().starts_with("Unable to enumerate SDP attributes.\n\nError: ")) << FErr.str();

    // An address missing from the file fails with both commands, and the error names it.
    for (const char* command : {"sdp", "services"}) {
        EXPECT_EQ(Run({command, path, "(00:00:00:00:00:09)"}), 1) << command;
        EXPECT_NE(FErr.str().find("(00:00:00:00:00:09)"), std::string::npos) << FErr.str();
    }
}

TEST_F(InventoryToolTest, WrongUsageExitsWithTwo) {
    // Missing or extra arguments, an unknown command and an unknown format option all exit with 2
    // and print the usage to stderr.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"check"},
        {"check", "a", "b"},
        {"rewrite", "a"},
        {"list"},
        {"list", "a", "b"},
        {"list", "a", "--xml"},
        {"sdp", "a"},
        {"services", "a", "b", "c"},
    };
    for (const auto& arguments : wrong) {
        EXPECT_EQ(Run(arguments), 2) << ::testing::PrintToString(arguments);
        EXPECT_NE(FErr.str().find("Usage: orvelle-inventory"), std::string::npos);
    }
    // --help prints the same usage to stdout and exits with 0; --version prints one exact line.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_NE(FOut.str().find("Usage: orvelle-inventory"), std::string::npos);
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(FOut.str(), "orvelle-inventory 1.1.1\n");
}

} // namespace
} // namespace orvelle
