// Time texts, the program's and the user's data directories, the session file's place and the
// replaceable clock.
#include "base/Utils.h"

#include "base/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelle {

namespace {

// Guards Clock, which SetClock may replace while another thread calls Now.
std::mutex ClockMutex;
// Empty means Now reads the system time.
std::function<std::int32_t()> Clock;

// The time in seconds, cut to 32 bits.
std::int32_t SystemClock() {
    return static_cast<std::int32_t>(std::time(nullptr));
}

// The reentrant form, so threads that format times at once do not share one result buffer.
std::tm LocalTime(std::int32_t time) {
    const std::time_t value = time;
    std::tm local{};
    localtime_r(&value, &local);
    return local;
}

} // namespace

std::string TimeText(std::int32_t time) {
    // 0 stands for no time and gives an empty text.
    if (time == 0)
        return {};
    const std::tm local = LocalTime(time);
    // "%D at %T", spelled out: the two-digit year is the intended form.
    char text[200];
    const int length =
        std::snprintf(text, sizeof text, "%02d/%02d/%02d at %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                      local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string IsoTimeText(std::int32_t time) {
    if (time == 0)
        return {};
    const std::tm local = LocalTime(time);
    // tm_gmtoff is seconds east of UTC, turned into minutes here. An offset of -19800 seconds
    // gives -330 minutes, magnitude 330, so the text ends "-05:30".
    const long offset = local.tm_gmtoff / 60;
    const long magnitude = offset < 0 ? -offset : offset;
    char text[64];
    const int length =
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return std::string(text, static_cast<std::size_t>(length));
}

std::string ProgramDirectory() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    // readlink writes no NUL. A length that fills the buffer may be a cut path, so it is refused
    // like a failure, and "./" is used.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path)
        return "./";
    const std::string file(path, static_cast<std::size_t>(length));
    // The directory keeps its trailing '/', so a leaf name can be appended directly.
    return file.substr(0, file.rfind('/') + 1);
}

std::string DataDirectory() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules require, and the home directory is
    // used instead.
    if (dataHome != nullptr && dataHome[0] == '/')
        return std::string(dataHome) + "/orvelle/";
    const char* home = std::getenv("HOME");
    // An unset or empty HOME falls back to the user's password entry, then to "/".
    if (home == nullptr || home[0] == '\0') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : "/";
    }
    return std::string(home) + "/.local/share/orvelle/";
}

void CreateDirectories(const std::string& directory) {
    // Each leading part that ends before a '/', then the whole path; parts that exist are passed by.
    std::size_t end = 0;
    do {
        // For "/a/b" the search starts at 1 and finds 2, giving "/a". The next search finds
        // nothing, so the part is the whole "/a/b" and the loop ends.
        end = directory.find('/', end + 1);
        const std::string part = directory.substr(0, end);
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            throw EOrvelleError("Unable to create directory: " + directory);
    } while (end != std::string::npos);
    // EEXIST is also reported when a part exists as an ordinary file, so the whole path is checked
    // to be a directory.
    struct stat status {};
    if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        throw EOrvelleError("Unable to create directory: " + directory);
}

TSessionPlace SessionPlace(const TSessionPlaceFacts& facts) {
    // The program directory is used when it is writable and either the program is not installed or
    // a session file already lies beside it.
    if (facts.ProgramDirectoryWritable && (!facts.Installed || facts.SessionFileThere))
        return spProgramDirectory;
    return spDataDirectory;
}

TSessionPlaceFacts SessionPlaceFacts(const std::string& programDirectory) {
    TSessionPlaceFacts facts;
    facts.ProgramDirectoryWritable = access(programDirectory.c_str(), W_OK) == 0;
    struct stat status {};
    // A sibling share/orvelle directory next to the program's directory marks an installed
    // program.
    facts.Installed =
        stat((programDirectory + "../share/orvelle").c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    facts.SessionFileThere = access((programDirectory + SessionFileLeafName).c_str(), F_OK) == 0;
    return facts;
}

std::string DefaultSessionFileName() {
    const std::string programDirectory = ProgramDirectory();
    const bool beside = SessionPlace(SessionPlaceFacts(programDirectory)) == spProgramDirectory;
    return (beside ? programDirectory : DataDirectory()) + SessionFileLeafName;
}

std::int32_t Now() {
    // The function is copied under the lock and called after it is released. A slow clock, or one
    // that calls SetClock, never holds up or deadlocks other callers.
    std::function<std::int32_t()> clock;
    {
        const std::lock_guard guard(ClockMutex);
        clock = Clock;
    }
    return clock ? clock() : SystemClock();
}

void SetClock(std::function<std::int32_t()> clock) {
    const std::lock_guard guard(ClockMutex);
    Clock = std::move(clock);
}

} // namespace orvelle
