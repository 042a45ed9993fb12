// Parsing of the program's own options; the toolkit's options (one dash) are left to the toolkit,
// and anything else is a usage error.
#include "app/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

namespace orvelle {

namespace {

// The value of "--NAME=VALUE" when ARGUMENT has that form.
std::optional<std::string> OptionValue(std::string_view argument, std::string_view name) {
    // The size test makes sure a character exists at name.size(), and the '=' test keeps
    // "--sessionX=a" from matching "--session". So "--session=a.dat" gives "a.dat", while
    // "--session=" gives an empty string rather than none, which each caller checks for itself.
    if (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
        argument[name.size()] == '=')
        return std::string(argument.substr(name.size() + 1));
    return std::nullopt;
}

// A pass longer than an hour would keep the adapter busy without any use; the bound also keeps the
// window's end time far from overflowing.
constexpr int MaxInquirySeconds = 3600;

constexpr const char* InquirySecondsUsage =
    "--inquiry-seconds needs a whole number of seconds from 1 to 3600: --inquiry-seconds=N";

// The seconds of "--inquiry-seconds=TEXT" when all of TEXT is a whole number in range, so that blanks,
// fractions and trailing letters are refused rather than half read.
std::optional<int> InquirySeconds(std::string_view text) {
    int seconds = 0;
    const char* end = text.data() + text.size();
    // from_chars takes an optional minus but no plus sign or blanks, and stop marks the first
    // unread character. So "12s" reads 12 and is refused because stop is not at the end. "0" and
    // "3601" fail the range test, and "99999999999" fails with result_out_of_range.
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    if (error != std::errc() || stop != end || seconds < 1 || seconds > MaxInquirySeconds)
        return std::nullopt;
    return seconds;
}

constexpr const char* TransportUsage = "--transport needs auto, bredr or le: --transport=auto|bredr|le";

// The filter named by "--transport=TEXT", in lower case as the usage shows it.
std::optional<TTransportFilter> TransportFilter(std::string_view text) {
    // The match is exact and case-sensitive, so "LE" or "Auto" is refused.
    constexpr std::pair<std::string_view, TTransportFilter> Names[] = {
        {"auto", tfAuto}, {"bredr", tfBREDR}, {"le", tfLE}};
    for (const auto& [name, filter] : Names)
        if (text == name)
            return filter;
    return std::nullopt;
}

// The toolkit's options that take the next argument as their value.
constexpr std::array<std::string_view, 13> ToolkitOptionsWithValue{"-platform",
                                                                   "-platformpluginpath",
                                                                   "-platformtheme",
                                                                   "-plugin",
                                                                   "-qwindowgeometry",
                                                                   "-qwindowicon",
                                                                   "-qwindowtitle",
                                                                   "-style",
                                                                   "-stylesheet",
                                                                   "-display",
                                                                   "-geometry",
                                                                   "-title",
                                                                   "-name"};

} // namespace

// Each argument is read once, in order, and a later occurrence of an option overwrites an earlier
// one: "--transport=le --transport=bredr" ends with tfBREDR. At the first error the loop stops, so
// the fields set before it stay set; a caller must treat a non-empty Error as overriding them.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The program name is copied first whatever it looks like, so Remaining can serve as the
        // toolkit's argv.
        if (i == 0) {
            result.Remaining.push_back(argument);
        } else if (argument == "-h") {
            // "-h" must be tested before the one-dash rule below, which would otherwise hand it to
            // the toolkit.
            result.Help = true;
        } else if (argument.size() > 1 && argument[0] == '-' && argument[1] != '-') {
            // The toolkit's own options; those it does not know are refused once it has read them.
            result.Remaining.push_back(argument);
            // A value-taking toolkit option takes the next argument whatever it is, so "-style
            // --help" gives "--help" to the toolkit as a style. As the last argument, the option
            // is passed alone. "-platform=xcb" is not in the table and is passed as one argument.
            if (std::find(ToolkitOptionsWithValue.begin(), ToolkitOptionsWithValue.end(), argument) !=
                    ToolkitOptionsWithValue.end() &&
                i + 1 < arguments.size())
                result.Remaining.push_back(arguments[++i]);
        } else if (argument.rfind("--", 0) != 0) {
            // Reached by positional words, a lone "-" and an empty argument, none of which fit the
            // tests above.
            result.Error = "unexpected argument " + argument;
        } else if (argument == "--help") {
            result.Help = true;
        } else if (argument == "--version") {
            result.Version = true;
        } else if (argument == "--simulate") {
            // The bare form is tested first; "--simulate=" matches the next branch with an empty
            // file name, which is only judged after the loop.
            result.Simulate = true;
        } else if (auto file = OptionValue(argument, "--simulate")) {
            result.Simulate = true;
            result.ScenarioFile = *file;
        } else if (auto path = OptionValue(argument, "--session")) {
            // SessionFile is still assigned here, but the error ends the loop at the check below.
            if (path->empty())
                result.Error = "--session needs a file name: --session=PATH";
            result.SessionFile = *path;
        } else if (argument == "--session") {
            result.Error = "--session needs a file name: --session=PATH";
        } else if (auto seconds = OptionValue(argument, "--inquiry-seconds")) {
            // The result is stored even when it is empty, so a bad value also clears an earlier
            // valid one.
            result.InquirySeconds = InquirySeconds(*seconds);
            if (!result.InquirySeconds)
                result.Error = InquirySecondsUsage;
        } else if (argument == "--inquiry-seconds") {
            result.Error = InquirySecondsUsage;
        } else if (auto name = OptionValue(argument, "--transport")) {
            const auto filter = TransportFilter(*name);
            if (filter)
                result.Transport = *filter;
            else
                result.Error = TransportUsage;
        } else if (argument == "--transport") {
            result.Error = TransportUsage;
        } else {
            result.Error = "unknown option " + argument;
        }
        // Stopping here makes the message name the first wrong argument, not the last.
        if (!result.Error.empty())
            break;
    }
    // Checked after the loop because only the final --simulate counts. "--simulate=
    // --simulate=demo.json" is accepted, while "--simulate=demo.json --simulate=" is refused. A
    // bare "--simulate" keeps an earlier file.
    if (result.Error.empty() && result.ScenarioFile && result.ScenarioFile->empty())
        result.Error = "--simulate= needs a scenario file name: --simulate=FILE";
    return result;
}

std::string UsageText(const std::string& defaultSessionFile) {
    // The first operand is one array of joined literals, so adding the std::string makes the whole
    // text a std::string.
    return "Usage: orvelle [OPTION]...\n"
           "Scan for Bluetooth devices and keep an inventory of every device seen.\n"
           "\n"
           "  --simulate         scan the simulated radio with the built-in demo scenario\n"
           "  --simulate=FILE    scan the simulated radio with the scenario FILE (JSON)\n"
           "  --session=PATH     keep the session in PATH instead of the default file\n"
           "  --inquiry-seconds=N\n"
           "                     listen N seconds (1-3600, default 12) in each pass over the adapter\n"
           "  --transport=auto|bredr|le\n"
           "                     listen for classic inquiry responses and Low Energy advertisements\n"
           "                     (auto, the default), classic devices only (bredr) or Low Energy\n"
           "                     only (le) in each pass over the adapter\n"
           "  -h, --help         show this help and exit\n"
           "  --version          show the version and exit\n"
           "\n"
           "Without --simulate the computer's own Bluetooth adapter is scanned.\n"
           "\n"
           "Session file without --session: " +
           defaultSessionFile +
           "\n"
           "  (Orvelle.dat beside the program in a build tree or a portable copy; for an\n"
           "  installed program $XDG_DATA_HOME/orvelle/Orvelle.dat, by default\n"
           "  ~/.local/share/orvelle/Orvelle.dat)\n";
}

std::string VersionText() {
    // ORVELLE_VERSION must expand to a string literal for this concatenation to compile.
    return "orvelle " ORVELLE_VERSION "\n";
}

} // namespace orvelle
