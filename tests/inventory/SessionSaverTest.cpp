// The session saver: its kept texts always add up to the writer's text, the file it writes holds the
// newest state after any kind of change (also one nobody reported), a failed write is reported with
// the writer's message, and nothing asked for is lost at the end.
#include "inventory/SessionSaver.h"
#include "inventory/SessionFile.h"
#include "tests/support/InventoryTestSupport.h"

#include "base/Errors.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace orvelle::test {
namespace {

// The text as a save concatenates it.
std::string Pieces(TSessionState& state) {
    const TDeviceListLock guard(state.DeviceList());
    const auto frame = ComponentFrame(state);
    std::string text = frame[0];
    for (int i = 0; i < state.DeviceList().Count(); ++i)
        text += DeviceItemText(state.DeviceList().GetDevice(i));
    text += frame[1];
    for (const std::string& line : state.Log)
        text += LogLineText(line);
    return text + frame[2];
}

std::string Text(TSessionState& state) {
    const TDeviceListLock guard(state.DeviceList());
    return ComponentToText(state);
}

TEST(SessionPieces, AddUpToTheWritersText) {
    struct TCase {
        const char* Name;
        std::function<void(TSessionState&)> Change;
    };
    const TCase cases[] = {
        {"worked example", [](TSessionState&) {}},
        {"no log", [](TSessionState& s) { s.Log.clear(); }},
        {"no devices",
         [](TSessionState& s) {
             const TDeviceListLock guard(s.DeviceList());
             s.DeviceList().Clear();
         }},
        {"long and escaped texts",
         [](TSessionState& s) {
             const TDeviceListLock guard(s.DeviceList());
             // Texts are UTF-8 (one character beyond the BMP among them), records bytes.
             s.DeviceList().GetDevice(0).Name = std::string(150, 'n') + "'\xC3\xA9\x01\xF0\x9F\x8E\xA7";
             s.DeviceList().GetDevice(0).RawSDPRecords = {std::string("\x35\x03\x80\xE9\xFF", 5)};
             s.Log.push_back(std::string(200, 'l') + "\xE2\x82\xAC'");
             s.Name = "Saved";
         }},
        {"nothing but defaults", [](TSessionState& s) { s = TSessionState(); }},
    };
    for (const TCase& c : cases) {
        auto state = WorkedExampleState();
        c.Change(*state);
        EXPECT_EQ(Pieces(*state), Text(*state)) << c.Name;
    }
}

// The kept texts are what a save writes unchanged: a text goes in as its UTF-16 units (a character
// beyond the BMP as its surrogate pair), a record byte by byte through the code-page table.
TEST(SessionPieces, KeepTextsAsUnitsAndRecordsAsBytes) {
    TBTDevice device;
    device.Address = "(00:11:22:33:44:55)";
    device.Name = "\xF0\x9F\x8E\xA7";
    device.RawSDPRecords = {std::string("\xE9\x80", 2)};
    const std::string item = DeviceItemText(device);
    EXPECT_NE(item.find("Name = #55356#57255\r\n"), std::string::npos) << item;
    EXPECT_NE(item.find("(\r\n        #233#8364)"), std::string::npos) << item;
    EXPECT_EQ(LogLineText("\xC3\xA9t\xC3\xA9"), "\r\n    #233't'#233");
}

class SessionSaverTest : public ::testing::Test {
protected:
    std::string Saved() {
        TSessionSaver::WaitForAll();
        const auto loaded = LoadComponentFromFile(FPath);
        return loaded ? Text(*loaded) : std::string("(unreadable)");
    }

    TTempDir FDirectory;
    std::string FPath = FDirectory.File("Orvelle.dat");
    std::mutex FFailuresLock;
    std::vector<std::string> FFailures;
    TSessionSaver FSaver{[this](const std::string& message) {
        const std::lock_guard lock(FFailuresLock);
        FFailures.push_back(message);
    }};
};

TEST_F(SessionSaverTest, TheFileHoldsTheNewestStateAfterEveryKindOfChange) {
    auto state = WorkedExampleState();
    const auto device = [&state]() -> TBTDevice& { return state->DeviceList().GetDevice(0); };
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        // Whether the change is reported to the device list's journal; an unreported one is saved
        // once the saver is told to look at every record.
        bool Reported = true;
    };
    const TCase cases[] = {
        {"device added",
         [&] {
             TBTDevice& added = state->DeviceList().AddDevice("(00:00:00:00:00:02)");
             added.Name = "Second";
         }},
        {"seen again, reported",
         [&] {
             device().LastSeen += 10;
             ++device().SeenCount;
             state->DeviceList().DeviceChanged(device());
         }},
        {"name changed", [&] { device().Name = "Renamed"; }, false},
        {"location changed",
         [&] {
             device().Location = "Hall";
             state->DeviceList().DeviceChanged(device());
         }},
        {"class changed", [&] { device().SetMajorClass(2); }, false},
        {"records replaced by as many others", [&] { device().RawSDPRecords = {std::string("\x35\x00", 2)}; },
         false},
        {"records copied from another device",
         [&] {
             TBTDevice& other = state->DeviceList().GetDevice(1);
             other.RawSDPRecords = {std::string("\x35\x01\x08", 3)};
             device().RawSDPRecords = other.RawSDPRecords;
         },
         false},
        {"log line added", [&] { state->Log.insert(state->Log.begin(), "new line"); }},
        {"log line replaced", [&] { state->Log.back() = "changed oldest line"; }},
        {"device added and another deleted, every record looked at",
         [&] {
             state->DeviceList().AddDevice("(00:00:00:00:00:03)").Name = "Third";
             state->DeviceList().Delete(1);
             device().Name = "Renamed again";
         },
         false},
        {"first device deleted", [&] { state->DeviceList().Delete(0); }},
        {"log cleared", [&] { state->Log.clear(); }},
        {"all devices deleted", [&] { state->DeviceList().Clear(); }},
    };
    FSaver.Save(*state, FPath);
    for (const TCase& c : cases) {
        {
            const TDeviceListLock guard(state->DeviceList());
            c.Change();
        }
        if (!c.Reported)
            FSaver.LookAtEverything();
        FSaver.Save(*state, FPath);
        EXPECT_EQ(Saved(), Text(*state)) << c.Name;
    }
    EXPECT_TRUE(FFailures.empty());
}

// The texts go to the write in blocks: changes at the start, inside and at the end of runs of devices
// and log lines several blocks long each reach the file.
TEST_F(SessionSaverTest, ChangesAnywhereInLongRunsAreSaved) {
    auto state = WorkedExampleState();
    TDeviceList& list = state->DeviceList();
    const auto add = [&list](int number) {
        char address[32];
        std::snprintf(address, sizeof address, "(00:00:00:00:%02X:%02X)", number / 256, number % 256);
        list.AddDevice(address).Name = "Device " + std::to_string(number);
    };
    {
        const TDeviceListLock guard(list);
        for (int i = 0; i < 700; ++i) {
            add(i);
            state->Log.push_back("12/07/05 at 09:13:20: line " + std::to_string(i));
        }
    }
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        // Whether the saver is told to look at every record rather than at the journal's.
        bool Everything = false;
    };
    const TCase cases[] = {
        {"device inside the second block seen again",
         [&] {
             list.GetDevice(300).LastSeen += 10;
             list.DeviceChanged(list.GetDevice(300));
         }},
        {"device in the first block deleted", [&] { list.Delete(5); }},
        {"device added", [&] { add(700); }},
        {"device in the third block renamed without a report, every record looked at",
         [&] { list.GetDevice(600).Name = "Renamed"; }, true},
        {"device in the first block deleted and one in the second renamed, every record looked at",
         [&] {
             list.Delete(3);
             list.GetDevice(400).Name = "Renamed too";
         },
         true},
        {"device added, every record looked at", [&] { add(701); }, true},
        {"log line added", [&] { state->Log.insert(state->Log.begin(), "12/07/05 at 09:20:00: newest"); }},
        {"line inside the log replaced", [&] { state->Log[400] = "12/07/05 at 09:13:20: replaced line"; }},
        {"oldest 300 log lines dropped", [&] { state->Log.resize(state->Log.size() - 300); }},
        {"log grows past its old end",
         [&] { state->Log.resize(state->Log.size() + 500, "12/07/05 at 09:13:20: again"); }},
        {"every device deleted", [&] { list.Clear(); }},
    };
    FSaver.Save(*state, FPath);
    for (const TCase& c : cases) {
        {
            const TDeviceListLock guard(list);
            c.Change();
        }
        if (c.Everything)
            FSaver.LookAtEverything();
        FSaver.Save(*state, FPath);
        EXPECT_EQ(Saved(), Text(*state)) << c.Name;
    }
    EXPECT_TRUE(FFailures.empty());
}

TEST_F(SessionSaverTest, SavingNowLooksAtEveryRecord) {
    auto state = WorkedExampleState();
    FSaver.Save(*state, FPath);
    {
        const TDeviceListLock guard(state->DeviceList());
        state->DeviceList().GetDevice(0).Name = "Renamed without a report";
    }
    FSaver.SaveNow(*state, FPath);
    EXPECT_EQ(Saved(), Text(*state));
}

// The kept texts go to the file many at a time: with more of them than one system call takes, and of
// many sizes, the file holds exactly the writer's bytes.
TEST_F(SessionSaverTest, AFileOfManyTextsHoldsExactlyTheWritersBytes) {
    auto state = WorkedExampleState();
    {
        const TDeviceListLock guard(state->DeviceList());
        for (int i = 0; i < 1500; ++i)
            state->DeviceList().AddDevice("(" + std::to_string(i) + ")").Name = std::string(i % 300, 'n');
    }
    for (int i = 0; i < 3000; ++i)
        state->Log.push_back("line " + std::to_string(i));
    FSaver.SaveNow(*state, FPath);
    std::ifstream file(FPath, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
              Text(*state));
}

TEST_F(SessionSaverTest, SavesInQuickSuccessionEndWithTheNewestState) {
    auto state = WorkedExampleState();
    for (int i = 0; i < 50; ++i) {
        state->Log.insert(state->Log.begin(), "line " + std::to_string(i));
        FSaver.Save(*state, FPath);
    }
    EXPECT_EQ(Saved(), Text(*state));
}

TEST_F(SessionSaverTest, AFailedWriteIsReportedAndLeavesNoFile) {
    const std::string path = FDirectory.File("missing-directory/Orvelle.dat");
    TSessionState state;
    FSaver.Save(state, path);
    FSaver.Wait();
    {
        const std::lock_guard lock(FFailuresLock);
        EXPECT_EQ(FFailures, std::vector<std::string>{"Unable to create file: " + path});
    }
    try {
        FSaver.SaveNow(state, path);
        FAIL() << "saving into a missing directory succeeded";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to create file: " + path);
    }
}

TEST(SessionSaver, WritesWhatIsAskedForBeforeItEnds) {
    TTempDir directory;
    const std::string path = directory.File("Orvelle.dat");
    auto state = WorkedExampleState();
    {
        TSessionSaver saver({});
        saver.Save(*state, path);
    }
    const auto loaded = LoadComponentFromFile(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Text(*loaded), Text(*state));
}

} // namespace
} // namespace orvelle::test
