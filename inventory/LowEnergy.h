// What the device record keeps of Low Energy: the transports a device was seen on, the type of its
// address, the power levels and the manufacturer data entries, with the names session files use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace orvelle {

// The transports of a device: classic inquiry (BR/EDR) and Low Energy advertising.
enum TTransport { ltBREDR, ltLE };

// A set of transports, stored as "[ltBREDR, ltLE]". A record read from a file that has no such
// property has the empty set: every device stored before Low Energy was seen over BR/EDR.
class TTransports {
public:
    TTransports() = default;
    TTransports(std::initializer_list<TTransport> transports) {
        for (TTransport transport : transports)
            Include(transport);
    }

    bool Has(TTransport transport) const { return (FBits & Bit(transport)) != 0; }
    void Include(TTransport transport) { FBits = static_cast<std::uint8_t>(FBits | Bit(transport)); }
    bool Empty() const { return FBits == 0; }
    friend bool operator==(const TTransports&, const TTransports&) = default;

private:
    static std::uint8_t Bit(TTransport transport) { return static_cast<std::uint8_t>(1u << transport); }
    std::uint8_t FBits = 0;
};

inline constexpr TTransport AllTransports[] = {ltBREDR, ltLE};

// "ltBREDR", "ltLE"; and back, letter case ignored.
const char* TransportName(TTransport transport);
std::optional<TTransport> TransportByName(std::string_view name);

// The kinds of device address. A random address is static when its two top bits are 11; a static
// address identifies a device as a public one does. Private addresses (resolvable 01,
// non-resolvable 00) change every few minutes: their devices are never stored.
enum TAddressType { atPublic, atStaticRandom, atResolvablePrivate, atNonResolvablePrivate };

// "atPublic", ...; and back, letter case ignored, for the two types a session file may hold.
const char* AddressTypeName(TAddressType type);
std::optional<TAddressType> StoredAddressTypeByName(std::string_view name);

inline bool IsPrivateAddress(TAddressType type) {
    return type == atResolvablePrivate || type == atNonResolvablePrivate;
}

// The value of a power level in dBm (TX power, RSSI) that was not reported: HCI's "not available".
inline constexpr std::int32_t NoPowerLevel = 127;

// A manufacturer data entry as a byte text: the company identifier in two bytes, least significant
// first, then the data, as the advertisement carries them.
std::string ManufacturerDataEntry(std::uint16_t company, std::string_view data);

// The company identifier of an entry; none for an entry shorter than two bytes.
std::optional<std::uint16_t> ManufacturerCompany(std::string_view entry);

} // namespace orvelle
