// The session state: the location setter, loading and saving the session file, the save errors, the
// copies kept of rejected files, the owner kept on save and the leftovers of killed saves.
#include "tests/support/InventoryTestSupport.h"

#include "base/Errors.h"
#include "inventory/SessionFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace orvelle {
namespace {

using test::ReadAll;
using test::TestData;
using test::TTempDir;
using test::WorkedExampleState;
using test::WriteAll;

TEST(SessionState, StartsWithItsConstructionValues) {
    const TSessionState state;
    EXPECT_EQ(state.DeviceList().Count(), 0);
    EXPECT_TRUE(state.LocationList.empty());
    EXPECT_EQ(state.Location(), "");
    EXPECT_TRUE(state.Log.empty());
    EXPECT_FALSE(state.HideInactive);
    EXPECT_EQ(state.FoundSound, "C:\\WINDOWS\\Media\\Windows XP Information Bar.wav");
}

TEST(SessionState, SetLocationKeepsTheListSortedAndFreeOfCaseDuplicates) {
    struct TCase {
        std::vector<std::string> Before;
        std::string Location;
        std::vector<std::string> After;
    };
    const TCase cases[] = {
        {{"Office", "kitchen"}, "Lab", {"kitchen", "Lab", "Office"}},
        {{"Office"}, "office", {"Office"}},
        {{}, "Lab", {"Lab"}},
        {{"b"}, "", {"", "b"}},
        {{"Caf\xC3\xA9"}, "CAF\xC3\x89", {"Caf\xC3\xA9"}},
        {{"Office", "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F"},
         "\xD0\x9A\xD0\xA3\xD0\xA5\xD0\x9D\xD0\xAF",
         {"Office", "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F"}}, // Кухня and КУХНЯ
        {{"\xC3\x89t\xC3\xA9", "zoo"}, "\xC3\xA9T\xC3\xA9", {"\xC3\x89t\xC3\xA9", "zoo"}},
    };
    for (const TCase& c : cases) {
        TSessionState state;
        state.LocationList = c.Before;
        state.SetLocation(c.Location);
        EXPECT_EQ(state.Location(), c.Location);
        EXPECT_EQ(state.LocationList, c.After) << c.Location;
    }
}

// The scan thread copies the location under the list's lock while the window replaces it.
TEST(SessionState, SetLocationIsExclusiveWithReadersHoldingTheLock) {
    TSessionState state;
    std::thread scanner([&state] {
        for (int i = 0; i < 2000; ++i) {
            const TDeviceListLock guard(state.DeviceList());
            const std::string copy = state.Location();
            EXPECT_TRUE(copy.empty() || copy.starts_with("Room"));
        }
    });
    for (int i = 0; i < 200; ++i)
        state.SetLocation("Room " + std::to_string(i) + std::string(40, 'x'));
    scanner.join();
}

class SessionFileTest : public ::testing::Test {
protected:
    void SetUp() override { SetSessionFileName(FDirectory.File("Orvelle.dat")); }
    void TearDown() override { SetSessionFileName({}); }
    std::string Path() const { return SessionFileName(); }
    long FileCount() const {
        return std::distance(std::filesystem::directory_iterator(FDirectory.Path()), {});
    }

    // The message of the save of STATE, which must fail.
    static std::string ExpectedSaveFailure(TSessionState& state) {
        try {
            SaveSession(state);
        } catch (const EOrvelleError& error) {
            return error.what();
        }
        ADD_FAILURE() << "the save succeeded";
        return {};
    }

    TTempDir FDirectory;
};

TEST_F(SessionFileTest, SavesAndLoadsTheWorkedExample) {
    const auto state = WorkedExampleState();
    SaveSession(*state);
    EXPECT_EQ(ReadAll(Path()), TestData("worked_example.dat"));
    const std::unique_ptr<TSessionState> loaded(LoadSession());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ComponentToText(*loaded), TestData("worked_example.dat"));
}

TEST_F(SessionFileTest, MissingFileGivesAFreshSessionAndNoRejectedCopy) {
    const std::unique_ptr<TSessionState> state(LoadSession());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ComponentToText(*state), ComponentToText(TSessionState()));
    EXPECT_FALSE(std::filesystem::exists(Path() + ".rejected"));
}

// Each rejected file is kept under a name of its own, so that a second bad edit does not destroy the
// copy of the first; the copies survive the saves that replace the session file.
TEST_F(SessionFileTest, EveryRejectedFileIsKeptUnderANameOfItsOwn) {
    const std::string example = TestData("worked_example.dat");
    const std::string first = example.substr(0, example.find("Location = 'Office'"));
    const std::string second = example.substr(0, example.find("Log.Strings"));
    WriteAll(Path() + ".rejected", "an older rejected file");
    WriteAll(Path(), first);
    std::unique_ptr<TSessionState> state(LoadSession());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->DeviceList().Count(), 0);
    SaveSession(*state);
    EXPECT_EQ(ReadAll(Path()), ComponentToText(TSessionState()));
    WriteAll(Path(), second);
    state.reset(LoadSession());
    SaveSession(*state);
    EXPECT_EQ(ReadAll(Path() + ".rejected"), "an older rejected file");
    EXPECT_EQ(ReadAll(Path() + ".rejected.1"), first);
    EXPECT_EQ(ReadAll(Path() + ".rejected.2"), second);
    EXPECT_EQ(FileCount(), 4);
}

TEST_F(SessionFileTest, EmptyRejectedFileLeavesNoCopy) {
    WriteAll(Path(), "");
    const std::unique_ptr<TSessionState> state(LoadSession());
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(std::filesystem::exists(Path() + ".rejected"));
    EXPECT_EQ(FileCount(), 1);
}

// A FIFO or a directory at the session path is no session file: loading neither waits for a writer
// nor keeps a copy, and every save fails with a message that says why, leaving it in place.
TEST_F(SessionFileTest, PathThatIsNoRegularFileIsRejectedWithoutWaiting) {
    const std::pair<const char*, std::function<int(const char*)>> kinds[] = {
        {"FIFO", [](const char* path) { return mkfifo(path, 0666); }},
        {"directory", [](const char* path) { return mkdir(path, 0777); }},
    };
    for (const auto& [kind, make] : kinds) {
        const TTempDir directory;
        const std::string path = directory.File("Orvelle.dat");
        SetSessionFileName(path);
        ASSERT_EQ(make(path.c_str()), 0) << kind;
        const std::unique_ptr<TSessionState> state(LoadSession());
        ASSERT_NE(state, nullptr) << kind;
        EXPECT_EQ(ComponentToText(*state), ComponentToText(TSessionState())) << kind;
        EXPECT_EQ(ExpectedSaveFailure(*state), "Cannot open file " + path + ": not a regular file") << kind;
        struct stat status {};
        ASSERT_EQ(lstat(path.c_str(), &status), 0);
        EXPECT_FALSE(S_ISREG(status.st_mode)) << kind;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.Path()), {}), 1) << kind;
    }
}

// A save that finds no room for its temporary file fails and leaves the last good file as it was; it
// never rewrites the file in place, where a full disk or a kill would cut it.
TEST_F(SessionFileTest, FileWithoutRoomForATemporaryIsKeptAndTheSaveFails) {
    // The temporary's name, longer than the file's, exceeds the longest name a directory takes: this
    // stops root as well.
    const std::string path = FDirectory.File(std::string(NAME_MAX - 4, 'a') + ".dat");
    const std::string before = TestData("worked_example.dat");
    WriteAll(path, before);
    SetSessionFileName(path);
    TSessionState state;
    EXPECT_EQ(ExpectedSaveFailure(state),
              "Unable to write file " + path +
                  ": no temporary file can be made beside it: File name too long");
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(FileCount(), 1);
}

TEST_F(SessionFileTest, ReadOnlyDirectoryKeepsTheFileAndTheSaveFails) {
    const std::string before = TestData("worked_example.dat");
    WriteAll(Path(), before);
    ASSERT_EQ(chmod(FDirectory.Path().c_str(), 0555), 0);
    if (access(FDirectory.Path().c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user (root) may write into a read-only directory; the test of a name too "
                        "long for the temporary covers the same failure";
    TSessionState state;
    EXPECT_EQ(ExpectedSaveFailure(state), "Unable to write file " + Path() +
                                              ": no temporary file can be made beside it: Permission denied");
    EXPECT_EQ(ReadAll(Path()), before);
}

TEST_F(SessionFileTest, ReadOnlyFileStaysUntouchedAndEverySaveFails) {
    const std::string before = TestData("worked_example.dat");
    WriteAll(Path(), before);
    ASSERT_EQ(chmod(Path().c_str(), 0444), 0);
    TSessionState state;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            SaveSession(state);
            FAIL() << "saving over a read-only file succeeded";
        } catch (const EOrvelleError& error) {
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + Path());
        }
    }
    EXPECT_EQ(ReadAll(Path()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDirectory.Path()), {}), 1)
        << "no temporary file may be left behind";
}

TEST_F(SessionFileTest, UncreatableFileFailsWithItsPath) {
    const std::string path = FDirectory.File("missing-directory/Orvelle.dat");
    SetSessionFileName(path);
    TSessionState state;
    try {
        SaveSession(state);
        FAIL() << "saving into a missing directory succeeded";
    } catch (const EOrvelleError& error) {
        EXPECT_EQ(std::string(error.what()), "Unable to create file: " + path);
    }
}

// A save replaces the file as a whole and keeps its permissions; nothing else is left beside it.
TEST_F(SessionFileTest, SaveReplacesTheWholeFileAndKeepsItsMode) {
    WriteAll(Path(), std::string(100000, 'x'));
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    TSessionState state;
    SaveSession(state);
    EXPECT_EQ(ReadAll(Path()), ComponentToText(state));
    struct stat status {};
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDirectory.Path()), {}), 1);
}

TEST_F(SessionFileTest, SavingThroughALinkReplacesTheFileItNames) {
    const std::string target = FDirectory.File("real.dat");
    WriteAll(target, "old");
    std::filesystem::create_symlink(target, Path());
    SaveSession(*WorkedExampleState());
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(ReadAll(target), TestData("worked_example.dat"));
}

// The replacement of another user's file keeps its owner and group, so that its owner may still
// start the program after root saved it once; a plain user keeps at least a group of its own.
TEST_F(SessionFileTest, SaveKeepsTheOwnerAndGroupOfTheFile) {
    WriteAll(Path(), "old");
    ASSERT_EQ(chmod(Path().c_str(), 0640), 0);
    uid_t owner = geteuid();
    gid_t group = getegid();
    if (geteuid() == 0) {
        owner = 4242;
        group = 4343;
    } else {
        std::vector<gid_t> groups(static_cast<std::size_t>(getgroups(0, nullptr)));
        groups.resize(static_cast<std::size_t>(getgroups(static_cast<int>(groups.size()), groups.data())));
        const auto other = std::find_if(groups.begin(), groups.end(), [](gid_t g) { return g != getegid(); });
        if (other == groups.end())
            GTEST_SKIP() << "this user belongs to no second group to give the file, and is not root";
        group = *other;
    }
    ASSERT_EQ(chown(Path().c_str(), owner, group), 0);
    SaveSession(*WorkedExampleState());
    struct stat status {};
    ASSERT_EQ(stat(Path().c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadAll(Path()), TestData("worked_example.dat"));
}

// A user who may write another user's file (through its group) but cannot give the replacement that
// owner refuses the save when the owner could not read the result; where the owner still could, the
// save goes ahead. Acting as a second user needs root.
TEST_F(SessionFileTest, SaveThatWouldLockTheOwnerOutIsRefused) {
    if (geteuid() != 0)
        GTEST_SKIP() << "acting as a second user needs root";
    constexpr uid_t Owner = 4242;
    constexpr uid_t Writer = 65534;
    constexpr gid_t Group = 65534;
    ASSERT_EQ(chmod(FDirectory.Path().c_str(), 0777), 0);
    for (const mode_t mode : {mode_t{0660}, mode_t{0664}}) {
        WriteAll(Path(), "old");
        ASSERT_EQ(chown(Path().c_str(), Owner, Group), 0);
        ASSERT_EQ(chmod(Path().c_str(), mode), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child reports through its exit status: 0 saved, 1 refused, 2 anything else.
            if (setgroups(0, nullptr) != 0 || setgid(Group) != 0 || setuid(Writer) != 0)
                _exit(2);
            try {
                TSessionState state;
                SaveSession(state);
                _exit(0);
            } catch (const EOrvelleError& error) {
                _exit(std::string(error.what()).find("its owner could not read it") != std::string::npos ? 1
                                                                                                         : 2);
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        struct stat after {};
        ASSERT_EQ(stat(Path().c_str(), &after), 0);
        if (mode == 0660) {
            EXPECT_EQ(WEXITSTATUS(status), 1) << "the owner, outside the group, could not read the result";
            EXPECT_EQ(ReadAll(Path()), "old");
            EXPECT_EQ(after.st_uid, Owner);
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "everyone may read the result";
            EXPECT_EQ(ReadAll(Path()), ComponentToText(TSessionState()));
            EXPECT_EQ(after.st_mode & 07777, mode);
        }
        EXPECT_EQ(FileCount(), 1) << "no temporary file is left";
    }
}

// Temporary files of saves that were killed are removed at start: only those named after this session
// file, and only those whose process has ended.
TEST_F(SessionFileTest, LoadRemovesTheTemporaryFilesOfKilledSaves) {
    const pid_t ended = fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        _exit(0);
    ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
    const std::string ofEnded = Path() + ".tmp." + std::to_string(ended) + ".3";
    const std::string kept[] = {
        Path() + ".tmp." + std::to_string(getppid()) + ".0",
        FDirectory.File("Other.dat.tmp." + std::to_string(ended) + ".0"),
        Path() + ".tmp." + std::to_string(ended) + ".x",
        Path() + ".rejected",
    };
    SaveSession(*WorkedExampleState());
    WriteAll(ofEnded, "cut");
    for (const std::string& path : kept)
        WriteAll(path, "kept");
    const std::unique_ptr<TSessionState> state(LoadSession());
    EXPECT_FALSE(std::filesystem::exists(ofEnded));
    for (const std::string& path : kept)
        EXPECT_EQ(ReadAll(path), "kept") << path;
    EXPECT_EQ(ComponentToText(*state), TestData("worked_example.dat"));
}

TEST(SessionFileName, DefaultsToTheProgramDirectory) {
    SetSessionFileName({});
    EXPECT_EQ(SessionFileName(), ProgramDirectory() + "Orvelle.dat");
    SetSessionFileName("/somewhere/else.dat");
    EXPECT_EQ(SessionFileName(), "/somewhere/else.dat");
    SetSessionFileName({});
}

} // namespace
} // namespace orvelle
