// Time texts, the program and data directories, the session file's place and the clock seam.
#include "tests/support/InventoryTestSupport.h"

#include "base/Errors.h"
#include "base/Utils.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

namespace orvelle {
namespace {

// Pins TZ to UTC for each test, so the expected local times are fixed, and then puts the caller's
// zone back.
class TimeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setenv may invalidate the pointer that getenv returned, so the old value is copied
        // before TZ changes.
        const char* zone = std::getenv("TZ");
        // An optional keeps an unset TZ apart from an empty one, so TearDown can unset it again
        // rather than set it to "".
        FZone = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        // tzset makes the C library reread TZ; without it the old zone could stay in force.
        tzset();
    }
    void TearDown() override {
        if (FZone)
            setenv("TZ", FZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> FZone;
};

TEST_F(TimeTextTest, FormatsLocalTimeAsMonthDayYearAtTime) {
    // Zero gives an empty text. Negative times before 1970 are formatted as well, across the whole
    // 32-bit range; INT32_MIN lands in 1901, shown as "01".
    const std::pair<std::int32_t, const char*> cases[] = {
        {1133946400, "12/07/05 at 09:06:40"}, {1, "01/01/70 at 00:00:01"},
        {-1, "12/31/69 at 23:59:59"},         {INT32_MAX, "01/19/38 at 03:14:07"},
        {INT32_MIN, "12/13/01 at 20:45:52"},  {0, ""},
    };
    for (const auto& [time, text] : cases)
        EXPECT_EQ(TimeText(time), text) << time;
}

TEST_F(TimeTextTest, IsoTimeTextGivesTheLocalTimeWithItsOffset) {
    EXPECT_EQ(IsoTimeText(1133946400), "2005-12-07T09:06:40+00:00");
    EXPECT_EQ(IsoTimeText(0), "");
    // In December the EST5EDT zone is on standard time, so 09:06:40 UTC becomes 04:06:40-05:00;
    // IST-5:30 adds half an hour as well, giving 14:36:40+05:30.
    const std::pair<const char*, const char*> zones[] = {
        {"EST5EDT,M3.2.0,M11.1.0", "2005-12-07T04:06:40-05:00"},
        {"IST-5:30", "2005-12-07T14:36:40+05:30"},
    };
    for (const auto& [zone, text] : zones) {
        // TearDown restores the caller's zone after these changes.
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(IsoTimeText(1133946400), text) << zone;
    }
}

TEST(ProgramDirectory, IsTheDirectoryOfTheRunningProgram) {
    const std::string directory = ProgramDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_EQ(directory.back(), '/');
    // The directory ends in '/', so appending the test binary's name must give the same file that
    // /proc/self/exe names.
    EXPECT_TRUE(std::filesystem::equivalent(directory + "test_base", "/proc/self/exe"));
}

// The program directory is chosen only when it is writable and either not installed or already
// holding a session file; every other mix goes to the data directory.
TEST(SessionPlace, BesideTheProgramOnlyForAWritableBuildTreeOrACopyThatHoldsItsSession) {
    struct TCase {
        bool Writable, Installed, SessionFileThere;
        TSessionPlace Place;
    };
    const TCase cases[] = {
        {true, false, false, spProgramDirectory}, // a build tree, first run
        {true, false, true, spProgramDirectory},  // a build tree or portable copy, later runs
        {true, true, true, spProgramDirectory},   // an installation in the user's own prefix, used so
        {true, true, false, spDataDirectory},     // an installation the user may write to
        {false, true, false, spDataDirectory},    // /usr/local/bin
        {false, true, true, spDataDirectory},     // a session another user left there
        {false, false, false, spDataDirectory},   // a build tree of another user
        {false, false, true, spDataDirectory},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SessionPlace({c.Writable, c.Installed, c.SessionFileThere}), c.Place)
            << c.Writable << c.Installed << c.SessionFileThere;
}

TEST(SessionPlace, FactsComeFromTheProgramsDirectory) {
    const test::TTempDir prefix;
    const std::string bin = prefix.File("bin") + "/";
    std::filesystem::create_directories(bin);
    // A bin directory with no share/orvelle beside it in the prefix counts as not installed.
    TSessionPlaceFacts facts = SessionPlaceFacts(bin);
    EXPECT_TRUE(facts.ProgramDirectoryWritable);
    EXPECT_FALSE(facts.Installed);
    EXPECT_FALSE(facts.SessionFileThere);

    std::filesystem::create_directories(prefix.File("share/orvelle"));
    // The temporary ofstream creates an empty Orvelle.dat, which is enough for SessionFileThere.
    std::ofstream(bin + "Orvelle.dat") << "";
    facts = SessionPlaceFacts(bin);
    EXPECT_TRUE(facts.Installed);
    EXPECT_TRUE(facts.SessionFileThere);
    // A directory that does not exist reads as not writable.
    EXPECT_FALSE(SessionPlaceFacts(prefix.File("missing") + "/").ProgramDirectoryWritable);
}

// Sets an environment variable for one test and restores it afterwards.
class TEnvironment {
public:
    // The old value is copied before setenv could invalidate getenv's pointer; a null value unsets
    // the variable.
    TEnvironment(const char* name, const char* value) : FName(name) {
        if (const char* old = std::getenv(name))
            FOld = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~TEnvironment() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }
    // Copying is deleted so that the restore in the destructor runs only once.
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* FName;
    std::optional<std::string> FOld;
};

TEST(DataDirectory, FollowsXdgDataHomeWhenAbsoluteElseTheHomeDirectory) {
    const TEnvironment home("HOME", "/home/tester");
    {
        const TEnvironment data("XDG_DATA_HOME", "/data/tester");
        EXPECT_EQ(DataDirectory(), "/data/tester/orvelle/");
    }
    // Unset, empty and relative values are all ignored, and the directory falls back to
    // HOME/.local/share.
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/path"}) {
        const TEnvironment data("XDG_DATA_HOME", ignored);
        EXPECT_EQ(DataDirectory(), "/home/tester/.local/share/orvelle/") << (ignored ? ignored : "unset");
    }
}

TEST(CreateDirectories, MakesTheMissingPartsPrivateAndNamesAPathItCannotMake) {
    const test::TTempDir directory;
    const std::string deep = directory.File("a/b/orvelle") + "/";
    CreateDirectories(deep);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    // Only the owner may read, write or enter the created directory.
    EXPECT_EQ(std::filesystem::status(deep).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    // A second call on a directory that already exists must not throw.
    CreateDirectories(deep);

    std::ofstream(directory.File("file")) << "x";
    // A regular file in the middle of the path cannot be made into a directory, so the call throws
    // and the message names the full path.
    const std::string blocked = directory.File("file/orvelle") + "/";
    try {
        CreateDirectories(blocked);
        ADD_FAILURE() << "no failure";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to create directory: " + blocked);
    }
}

TEST(Clock, ReadsTheInstalledClockUntilItIsRemoved) {
    {
        // While the clock object lives, Now returns its fixed 42; when it is destroyed, the system
        // clock is read again.
        const test::TTestClock clock(42);
        EXPECT_EQ(Now(), 42);
    }
    const auto system = static_cast<std::int32_t>(std::time(nullptr));
    // Two seconds of tolerance covers a change of second between the two reads.
    EXPECT_LE(std::abs(Now() - system), 2);
}

TEST(LastErrorText, IsReachableThroughUtils) {
    // A known code gives its message ending in CRLF, while an unknown code gives only its decimal
    // number.
    SetLastError(leInvalidData);
    EXPECT_EQ(GetLastErrorText(), "The data is invalid.\r\n");
    SetLastError(4242);
    EXPECT_EQ(GetLastErrorText(), "4242");
    // The code is reset so that later tests do not see it.
    SetLastError(leSuccess);
}

} // namespace
} // namespace orvelle
