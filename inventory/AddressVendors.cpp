// The OUI registry: its CSV file (RFC 4180: quoted fields may hold commas, doubled quotes and line
// breaks) turned once into a sorted table for a binary search. The vendor of an address is device
// knowledge like its type texts, so it lives in inventory/, beside the address texts it reads.
#include "inventory/AddressVendors.h"

#include "base/FileIO.h"
#include "base/HexText.h"

#include <algorithm>

namespace orvelle {

namespace {

// Splits TEXT into records of fields, quotes undone.
class TCsvReader {
public:
    explicit TCsvReader(std::string_view text) : FText(text) {}

    // The next record's fields; false at the end of the text.
    bool Next(std::vector<std::string>& fields) {
        fields.clear();
        if (FPosition >= FText.size())
            return false;
        while (true) {
            fields.push_back(Field());
            if (FPosition >= FText.size())
                return true;
            const char separator = FText[FPosition++];
            if (separator == '\n')
                return true;
            if (separator == '\r') {
                if (FPosition < FText.size() && FText[FPosition] == '\n')
                    ++FPosition;
                return true;
            }
        }
    }

private:
    std::string Field() {
        std::string field;
        if (FPosition < FText.size() && FText[FPosition] == '"') {
            ++FPosition;
            while (FPosition < FText.size()) {
                const char c = FText[FPosition++];
                if (c != '"') {
                    field += c;
                } else if (FPosition < FText.size() && FText[FPosition] == '"') {
                    field += '"';
                    ++FPosition;
                } else {
                    break;
                }
            }
        }
        // Unquoted text, and whatever follows a closing quote up to the separator.
        while (FPosition < FText.size() && FText[FPosition] != ',' && FText[FPosition] != '\n' &&
               FText[FPosition] != '\r')
            field += FText[FPosition++];
        return field;
    }

    std::string_view FText;
    std::size_t FPosition = 0;
};

// The 24-bit value of six hexadecimal digits, or none.
std::optional<std::uint32_t> SixDigits(std::string_view digits) {
    if (digits.size() != 6)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The whole file, or none when it cannot be opened or read. Reading a FIFO or a device is refused.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    TFileReader file(path);
    if (!file.IsOpen())
        return std::nullopt;
    std::string text(file.Size(), '\0');
    std::size_t filled = 0;
    while (true) {
        if (filled == text.size())
            text.resize(text.size() + 4096);
        const auto count = file.Read(text.data() + filled, text.size() - filled);
        if (!count)
            return std::nullopt;
        if (*count == 0)
            break;
        filled += *count;
    }
    text.resize(filled);
    return text;
}

} // namespace

void TOuiRegistry::Load() const {
    const auto text = ReadWholeFile(FPath);
    if (!text)
        return;
    TCsvReader reader(*text);
    std::vector<std::string> fields;
    // Rows "MA-L,<six digits>,<organization>,<address>"; the header row and anything else is skipped.
    while (reader.Next(fields)) {
        if (fields.size() < 3 || fields[0] != "MA-L")
            continue;
        const auto oui = SixDigits(fields[1]);
        const std::string_view name = Trimmed(fields[2]);
        if (oui && !name.empty())
            FEntries.push_back({*oui, std::string(name)});
    }
    // The first row of an assignment wins, should the file list one twice.
    std::stable_sort(FEntries.begin(), FEntries.end(),
                     [](const TEntry& a, const TEntry& b) { return a.Oui < b.Oui; });
    FEntries.erase(std::unique(FEntries.begin(), FEntries.end(),
                               [](const TEntry& a, const TEntry& b) { return a.Oui == b.Oui; }),
                   FEntries.end());
    FEntries.shrink_to_fit();
}

std::string TOuiRegistry::Vendor(std::uint32_t oui) const {
    std::call_once(FLoaded, [this] { Load(); });
    const auto entry = std::lower_bound(FEntries.begin(), FEntries.end(), oui,
                                        [](const TEntry& e, std::uint32_t key) { return e.Oui < key; });
    return entry != FEntries.end() && entry->Oui == oui ? entry->Name : std::string();
}

const TOuiRegistry& SystemOuiRegistry() {
    static const TOuiRegistry registry("/usr/share/ieee-data/oui.csv");
    return registry;
}

std::optional<std::uint32_t> AddressOui(std::string_view address) {
    // "(" + six groups of two digits joined by ":" + ")".
    if (address.size() != 19 || address.front() != '(' || address.back() != ')')
        return std::nullopt;
    for (std::size_t colon = 3; colon < 18; colon += 3) {
        if (address[colon] != ':')
            return std::nullopt;
    }
    std::string digits;
    for (std::size_t group = 1; group < 18; group += 3)
        digits.append(address.substr(group, 2));
    if (!SixDigits(digits.substr(6)))
        return std::nullopt;
    return SixDigits(digits.substr(0, 6));
}

std::string AddressVendor(std::string_view address) {
    const auto oui = AddressOui(address);
    return oui ? SystemOuiRegistry().Vendor(*oui) : std::string();
}

} // namespace orvelle
