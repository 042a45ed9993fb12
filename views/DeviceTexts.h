// The texts the views show of one device, Low Energy included: its type picture and text, its flags
// text, its signal and maker, and the service names it is grouped under. A device seen over BR/EDR
// only gets exactly the texts its class of device and records give.
#pragma once

#include "inventory/AddressVendors.h"
#include "inventory/BTDevice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvelle {

// Whether the views describe DEVICE by its appearance: a device seen over LE that has an appearance
// and no class of device (a class, when present, wins).
bool DescribedByAppearance(const TBTDevice& device);

// The picture type: the stored Type, or the appearance's type (AppearanceDeviceType) for a device
// described by its appearance. The stored Type is never changed.
TDeviceType ShownDeviceType(const TBTDevice& device);

// The text of the Type column and category: the class-of-device text, or the appearance's text
// ("Watch: Sports Watch"; "Appearance 0x0941" for a value without a name).
std::string DeviceTypeText(const TBTDevice& device);

// A number for each type text, for caches and the Type column's order: equal numbers give equal
// texts; a class pair's number is major * 65536 + minor, and appearances come after all of them.
std::int64_t DeviceTypeKey(const TBTDevice& device);

// FlagsText, then "LE" for a device seen over LE and "Private" for a private address, joined by ", ".
std::string DeviceFlagsText(const TBTDevice& device);

// The maker: the company name of the first manufacturer data entry, or else, for a device seen over
// LE with a public address, the vendor REGISTRY names for it; the empty text for none. Devices seen
// over BR/EDR only have no maker, so that classic inventories show what they always did.
std::string DeviceMaker(const TBTDevice& device, const TOuiRegistry& registry = SystemOuiRegistry());

// The names the Services category groups DEVICE under: its service records' names, then the names of
// its advertised service UUIDs. The caller holds the device list's lock.
std::vector<std::string> ServiceNames(TBTDevice& device);

} // namespace orvelle
