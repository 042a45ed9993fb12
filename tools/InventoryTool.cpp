// The commands of orvelle-inventory. Each loads the session file as the program does; rewrite reads
// its input completely before it touches the output, and writes nothing when the input is rejected.
#include "tools/InventoryTool.h"

#include "base/Errors.h"
#include "inventory/SessionFile.h"
#include "views/DeviceTable.h"

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace orvelle {

namespace {

// Printed to out for --help, and to err after every usage error.
constexpr const char* Usage =
    "Usage: orvelle-inventory COMMAND ...\n"
    "  check FILE                 load FILE and count its devices, log lines and locations\n"
    "  rewrite IN OUT             load IN and save it to OUT with the program's writer\n"
    "  list FILE [--csv|--json]   one row per device\n"
    "  sdp FILE ADDRESS           the SDP text of the device with that address\n"
    "  services FILE ADDRESS      the advertised services of that device, one a line\n"
    "  --version                  the tool's version\n"
    "ADDRESS is six hexadecimal bytes, with or without parentheses, in either letter case, joined\n"
    "by ':' or '-': (00:0A:3A:54:12:34), 00-0a-3a-54-12-34.\n";

// ADDRESS in the stored form "(00:0A:3A:54:12:34)" when it is six hexadecimal bytes in a common form:
// with or without parentheses, either letter case, ':' or '-' between the bytes. Anything else is
// looked up as given.
std::string StoredAddress(const std::string& address) {
    // Parentheses are stripped only when both are present. A lone "(" stays and then fails the
    // length check.
    std::string_view text = address;
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        text = text.substr(1, text.size() - 2);
    // The length is 17: six two-digit bytes and five separators, at positions where i % 3 == 2 (2,
    // 5, 8, 11, 14). For example, "00-0a-3a-54-12-34" becomes "(00:0A:3A:54:12:34)". Each
    // separator is checked on its own, so ':' and '-' may be mixed.
    constexpr std::size_t Length = 6 * 3 - 1;
    if (text.size() != Length)
        return address;
    std::string stored = "(";
    for (std::size_t i = 0; i < Length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (i % 3 == 2) {
            if (c != ':' && c != '-')
                return address;
            stored += ':';
        } else {
            if (!std::isxdigit(c))
                return address;
            stored += static_cast<char>(std::toupper(c));
        }
    }
    return stored + ')';
}

// "1 device", "2 devices".
std::string Counted(std::size_t count, const std::string& noun) {
    // Zero also takes the plural: Counted(0, "device") gives "0 devices".
    return std::to_string(count) + ' ' + noun + (count == 1 ? "" : "s");
}

// A session file loaded for one command, or the failure already reported: a file that is not there,
// or one that was rejected.
std::unique_ptr<TSessionState> Load(const std::string& path, std::ostream& err) {
    // With the error_code overload, exists does not throw; a failure to check reports false, so it
    // reads as a missing file.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        err << "No such file: " << path << '\n';
        return nullptr;
    }
    // The rejection is reported here, so each command just returns tsFailure on null.
    auto state = LoadComponentFromFile(path);
    if (!state)
        err << "Rejected session file: " << path << " (unreadable or malformed)\n";
    return state;
}

int Check(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // Indexing is in range because RunInventoryTool has already checked that exactly one argument
    // follows "check".
    const auto state = Load(arguments[0], err);
    if (!state)
        return tsFailure;
    std::size_t devices = 0;
    {
        // The lock is held only while counting devices and is released before anything is printed.
        const TDeviceListLock guard(state->DeviceList());
        devices = static_cast<std::size_t>(state->DeviceList().Count());
    }
    out << Counted(devices, "device") << ", " << Counted(state->Log.size(), "log line") << ", "
        << Counted(state->LocationList.size(), "location") << '\n';
    return tsSuccess;
}

int Rewrite(const std::vector<std::string>& arguments, std::ostream&, std::ostream& err) {
    const auto state = Load(arguments[0], err);
    if (!state)
        return tsFailure;
    try {
        // Saving starts only after the input has loaded. A rejected input returns above, so OUT is
        // never touched. Only EOrvelleError is caught here.
        SaveComponentToFile(*state, arguments[1]);
    } catch (const EOrvelleError& error) {
        err << error.what() << '\n';
        return tsFailure;
    }
    return tsSuccess;
}

// The list command checks its own arguments. A format flag may appear anywhere, and the last one
// wins: "list a.dat --json --csv" gives CSV. The first argument not starting with "--" is the
// path. A second path, or any other "--" argument, is a usage error.
int List(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string path;
    TTableFormat format = tfText;
    for (const std::string& argument : arguments) {
        if (argument == "--csv" || argument == "--json") {
            format = argument == "--csv" ? tfCsv : tfJson;
        } else if (path.empty() && !argument.starts_with("--")) {
            path = argument;
        } else {
            err << "list: unexpected argument " << argument << '\n' << Usage;
            return tsUsage;
        }
    }
    if (path.empty()) {
        err << "list: no session file given\n" << Usage;
        return tsUsage;
    }
    const auto state = Load(path, err);
    if (!state)
        return tsFailure;
    WriteDeviceTable(out, DeviceRows(state->DeviceList()), format);
    return tsSuccess;
}

// Runs SHOW on the device with the address in ARGUMENTS[1] (given in UTF-8, in any form that
// StoredAddress knows), under the list's lock.
int WithDevice(const std::vector<std::string>& arguments, std::ostream& err,
               const std::function<void(TBTDevice&)>& show) {
    const auto state = Load(arguments[0], err);
    if (!state)
        return tsFailure;
    // The lock covers both the lookup and SHOW, so the device found is used only while the lock is
    // held.
    const TDeviceListLock guard(state->DeviceList());
    TBTDevice* device = state->DeviceList().FindDevice(StoredAddress(arguments[1]));
    if (device == nullptr) {
        // The message repeats the address as the user typed it, not its stored form.
        err << "No device with the address " << arguments[1] << " in " << arguments[0] << '\n';
        return tsFailure;
    }
    try {
        show(*device);
    } catch (const EOrvelleError& error) {
        err << error.what() << '\n';
        return tsFailure;
    }
    return tsSuccess;
}

int Sdp(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return WithDevice(arguments, err, [&out](TBTDevice& device) {
        // A newline is added only when the text lacks a trailing one: "a" prints as "a\n", "a\n"
        // prints unchanged, and an empty text prints "\n".
        const std::string text = device.SDPText();
        out << text << (text.ends_with('\n') ? "" : "\n");
    });
}

int Services(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    return WithDevice(arguments, err, [&out](TBTDevice& device) {
        for (const std::string& service : device.AdvertisedServices())
            out << service << '\n';
    });
}

// Pairs a command's argument count with the function that runs it on the arguments after the name.
struct TCommand {
    // Number of arguments after the command's name; -1 lets the command check them itself.
    int Arguments;
    std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&)> Run;
};

} // namespace

int RunInventoryTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const std::map<std::string, TCommand> commands{
        {"check", {1, Check}}, {"rewrite", {2, Rewrite}},   {"list", {-1, List}},
        {"sdp", {2, Sdp}},     {"services", {2, Services}},
    };
    // A first argument of "--help" or "-h" wins whatever follows it. "--version" counts only when
    // it stands alone: "--version x" falls through to the command look-up and is reported as an
    // unknown command.
    if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
        out << Usage;
        return tsSuccess;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        out << "orvelle-inventory " ORVELLE_VERSION "\n";
        return tsSuccess;
    }
    const auto command = arguments.empty() ? commands.end() : commands.find(arguments[0]);
    if (command == commands.end()) {
        err << (arguments.empty() ? "No command given\n" : "Unknown command: " + arguments[0] + '\n')
            << Usage;
        return tsUsage;
    }
    // REST drops the command's name. Its size must equal the command's count unless that count is
    // -1.
    const std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (command->second.Arguments >= 0 &&
        rest.size() != static_cast<std::size_t>(command->second.Arguments)) {
        err << command->first << ": wrong number of arguments\n" << Usage;
        return tsUsage;
    }
    // The command's own code is returned: tsSuccess, tsFailure, or tsUsage from List.
    return command->second.Run(rest, out, err);
}

} // namespace orvelle
