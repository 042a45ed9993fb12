// Names of transports and address types, and the layout of manufacturer data entries.
#include "inventory/LowEnergy.h"

#include <strings.h>

namespace orvelle {

namespace {

// Lengths are compared first, so strncasecmp over a.size() bytes never reads past either text; B
// must be null-terminated.
bool SameName(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

} // namespace

const char* TransportName(TTransport transport) {
    // Any value other than ltLE gets the BR/EDR name.
    return transport == ltLE ? "ltLE" : "ltBREDR";
}

std::optional<TTransport> TransportByName(std::string_view name) {
    // Names are matched against TransportName's output, so a name read back is one that was
    // written, in any letter case: "LTle" gives ltLE.
    for (TTransport transport : AllTransports) {
        if (SameName(name, TransportName(transport)))
            return transport;
    }
    return std::nullopt;
}

const char* AddressTypeName(TAddressType type) {
    switch (type) {
    case atStaticRandom:
        return "atStaticRandom";
    case atResolvablePrivate:
        return "atResolvablePrivate";
    case atNonResolvablePrivate:
        return "atNonResolvablePrivate";
    // Covers atPublic and any value outside the enumeration.
    default:
        return "atPublic";
    }
}

std::optional<TAddressType> StoredAddressTypeByName(std::string_view name) {
    // Only these two types are looked up: "atResolvablePrivate" and "atNonResolvablePrivate" give
    // none, although AddressTypeName writes them.
    for (TAddressType type : {atPublic, atStaticRandom}) {
        if (SameName(name, AddressTypeName(type)))
            return type;
    }
    return std::nullopt;
}

std::string ManufacturerDataEntry(std::uint16_t company, std::string_view data) {
    std::string entry;
    entry.reserve(2 + data.size());
    // Low byte first: company 0x004C gives the bytes 0x4C, 0x00.
    entry += static_cast<char>(company & 0xFF);
    entry += static_cast<char>(company >> 8);
    entry += data;
    return entry;
}

std::optional<std::uint16_t> ManufacturerCompany(std::string_view entry) {
    if (entry.size() < 2)
        return std::nullopt;
    // Each byte becomes unsigned char before the shift, so a byte above 0x7F cannot spread sign
    // bits: 0x4C, 0x00 gives 0x004C.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(entry[0]) |
                                      static_cast<unsigned char>(entry[1]) << 8);
}

} // namespace orvelle
