// Vendors of public device addresses: the IEEE's registry of 24-bit organizationally unique
// identifiers (OUI), as Debian's ieee-data ships it in /usr/share/ieee-data/oui.csv.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

// One registry file, read at the first look-up and kept; any thread may look up. A file that is
// missing or unreadable gives no vendor for any address, so the program needs no ieee-data.
class TOuiRegistry {
public:
    explicit TOuiRegistry(std::string path) : FPath(std::move(path)) {}

    // The organization's name for the upper 24 bits of an address, or the empty text.
    std::string Vendor(std::uint32_t oui) const;

private:
    struct TEntry {
        std::uint32_t Oui;
        std::string Name;
    };

    void Load() const;

    std::string FPath;
    mutable std::once_flag FLoaded;
    // Sorted by Oui, one entry each.
    mutable std::vector<TEntry> FEntries;
};

// The registry of the system's ieee-data.
const TOuiRegistry& SystemOuiRegistry();

// The upper 24 bits of an address text "(00:1A:7D:DA:71:13)", or none for a text of another form.
std::optional<std::uint32_t> AddressOui(std::string_view address);

// The vendor of a public address in the system's registry, or the empty text. The caller decides
// that the address is public: a random address carries no OUI.
std::string AddressVendor(std::string_view address);

} // namespace orvelle
