// Shared helpers of the core: time texts, the program's directory and the clock that every time
// stamp is read from. The platform layer's last error and its text come with LastError.h.
#pragma once

#include "base/LastError.h"

#include <cstdint>
#include <functional>
#include <string>

namespace orvelle {

// TIME (seconds since 1970) as "%D at %T" of the local time, for example "09/06/05 at 16:28:46";
// 0 gives the empty text.
std::string TimeText(std::int32_t time);

// TIME (seconds since 1970) as an ISO 8601 local time with its offset from UTC, for example
// "2005-12-07T10:06:40+01:00"; 0 gives the empty text.
std::string IsoTimeText(std::int32_t time);

// The directory of the running program file, ending with '/'.
std::string ProgramDirectory();

// The session file's name in whichever directory holds it.
inline constexpr const char* SessionFileLeafName = "Orvelle.dat";

// The user's data directory of the program, ending with '/': $XDG_DATA_HOME/orvelle/ when that
// variable holds an absolute path, else $HOME/.local/share/orvelle/ (the home directory from the user
// database when HOME is unset). Not created here.
std::string DataDirectory();

// Creates DIRECTORY and its missing parents, the new ones open to their owner only. Raises
// EOrvelleError "Unable to create directory: " + DIRECTORY when one cannot be made.
void CreateDirectories(const std::string& directory);

// Where the session file is kept when the command line names none.
enum TSessionPlace { spProgramDirectory, spDataDirectory };

// What the choice of the session file's place looks at.
struct TSessionPlaceFacts {
    // The program's directory is writable by this user.
    bool ProgramDirectoryWritable = false;
    // The program runs from an installation: its resources are in ../share/orvelle/ beside bin/.
    bool Installed = false;
    // The program's directory already holds a session file.
    bool SessionFileThere = false;
};

// Beside the program for a build tree or a portable copy whose directory is writable and, when it is
// an installation, already holds a session file; the user's data directory otherwise.
TSessionPlace SessionPlace(const TSessionPlaceFacts& facts);

// The facts of the program in PROGRAMDIRECTORY (ending with '/').
TSessionPlaceFacts SessionPlaceFacts(const std::string& programDirectory);

// The session file of this run when the command line names none: SessionFileLeafName in the directory
// that SessionPlace chooses for the running program.
std::string DefaultSessionFileName();

// The current time in seconds since 1970, from the system clock or from the clock a test installed.
std::int32_t Now();

// Installs CLOCK as the source of Now(); an empty function restores the system clock. Safe to call
// while other threads read the clock.
void SetClock(std::function<std::int32_t()> clock);

} // namespace orvelle
