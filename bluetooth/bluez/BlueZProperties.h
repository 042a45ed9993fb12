// The properties of the BlueZ daemon's adapters and devices that the backend reads, taken from its
// property dictionaries. A property that is missing or of another type than the daemon's documented
// one is left out, never an error: the daemon and remote devices are outside our control.
#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvelle {

// What remote devices put into the daemon's properties is bounded here: longer or further entries are
// left out, so that a flood of advertisements cannot grow the backend's memory without end. The
// largest advertising data (extended advertising) is 1650 bytes; no field of it can be longer.
inline constexpr std::size_t MaxAdvertisedBytes = 1650;
inline constexpr std::size_t MaxAdvertisedEntries = 32;

struct TBlueZProperties {
    std::optional<std::string> Address;
    std::optional<std::string> AddressType;
    std::optional<std::string> Name;
    std::optional<std::string> Alias;
    std::optional<std::uint32_t> Class;
    std::optional<std::int16_t> Rssi;
    std::optional<std::int16_t> TxPower;
    std::optional<std::uint16_t> Appearance;
    // Company identifier and data, in the daemon's order.
    std::optional<std::vector<std::pair<std::uint16_t, std::string>>> ManufacturerData;
    std::optional<std::vector<std::string>> UUIDs;
    // The bytes of the advertisement's flags field.
    std::optional<std::string> AdvertisingFlags;
    // How many service data and advertising data entries the daemon holds: only advertisements carry
    // them, their contents are not kept.
    std::optional<std::size_t> ServiceDataCount;
    std::optional<std::size_t> AdvertisingDataCount;
    std::optional<bool> Powered;
    std::optional<bool> Discoverable;
    std::optional<std::string> Adapter;

    // Takes over every property that UPDATE holds.
    void Merge(const TBlueZProperties& update);
    // Holds a property that the daemon sets from a received advertisement or inquiry response, so
    // that a change of it means the device was heard.
    bool Heard() const;
    // Holds advertising flags with a bit set, which only an advertisement gives: the daemon sets the
    // flags of every report, to zero for an inquiry response.
    bool AdvertisedFlags() const;
};

// The objects of the daemon with the interfaces this backend uses, by object path.
struct TBlueZObjects {
    std::map<std::string, TBlueZProperties> Adapters;
    std::map<std::string, TBlueZProperties> Devices;
};

inline constexpr const char* BlueZService = "org.bluez";
inline constexpr const char* AdapterInterface = "org.bluez.Adapter1";
inline constexpr const char* DeviceInterface = "org.bluez.Device1";

// Reads a property dictionary (a{sv}) at MESSAGE's read position. Negative errno on a broken message.
int ReadProperties(sd_bus_message* message, TBlueZProperties& properties);

// Reads an interface dictionary (a{sa{sv}}) of object PATH into OBJECTS.
int ReadInterfaces(sd_bus_message* message, const std::string& path, TBlueZObjects& objects);

// Reads the reply of the object manager's GetManagedObjects (a{oa{sa{sv}}}).
int ReadManagedObjects(sd_bus_message* message, TBlueZObjects& objects);

} // namespace orvelle
