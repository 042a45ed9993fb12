// Texts of the Low Energy data of a device, as the details window and the device table show them:
// transports, address type, manufacturer data entries, advertised service UUIDs, and the details
// lines of one device.
#pragma once

#include "inventory/BTDevice.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvelle {

// "0x004C": a 16-bit number as assigned numbers are written.
std::string AssignedNumberText(std::uint16_t value);

// A power level as "-58 dBm", the empty text for NoPowerLevel.
std::string PowerLevelText(std::int32_t level);

// The name of an advertised service UUID (registry form): AdvertisedUUIDName, or the text as it is
// when it is no UUID.
std::string AdvertisedServiceName(const std::string& uuid);

// "BR/EDR, LE", "LE", ...; the empty text for the empty set.
std::string TransportsText(const TTransports& transports);

// "Public", "Static random", "Resolvable private", "Non-resolvable private".
std::string AddressTypeText(TAddressType type);

// "Apple, Inc. (0x004C): 02 15 A1", the company's number alone when its name is unknown, the data
// as spaced hexadecimal bytes; an entry too short to hold a company shows its bytes only.
std::string ManufacturerDataText(const std::string& entry);

// "Watch: Sports Watch (0x00C1)", the number alone for a value without a name, the empty text for 0.
std::string AppearanceValueText(std::int32_t appearance);

// "Heart Rate {0000180D-0000-1000-8000-00805F9B34FB}", or the UUID alone when it has no name.
std::string ServiceUUIDText(const std::string& uuid);

// The Low Energy lines of DEVICE's details, label and value: address type, transports, RSSI, TX
// power, appearance, maker data (one line an entry) and service UUIDs (one line each); lines without a
// value are left out. None for a device not seen over LE.
std::vector<std::pair<std::string, std::string>> LowEnergyDetails(const TBTDevice& device);

} // namespace orvelle
