// The device table of "orvelle-inventory list" and of the window's export: one row per device, as
// aligned text columns, CSV or JSON, every text in UTF-8. The columns of Low Energy data come after
// the classic ones: in CSV always (empty for a device not seen over LE), in the text columns only when
// some device was seen over LE, in JSON as keys only a device seen over LE has.
#pragma once

#include "inventory/DeviceList.h"

#include <ostream>
#include <string>
#include <vector>

namespace orvelle {

enum TTableFormat { tfText, tfCsv, tfJson };

struct TDeviceRow {
    // Type is the picture type's stored name, Class the text of the window's Type column (the class
    // of device, or the appearance of a device described by it).
    std::string Name, Address, Type, Class;
    // Seconds since 1970; 0 for none.
    std::int32_t FirstSeen = 0, LastSeen = 0;
    std::int32_t SeenCount = 0;
    std::string Location, Flags;
    std::vector<std::string> Services;
    // Low Energy: set for a device seen over LE; the others keep these values.
    bool LowEnergy = false;
    TTransports Transports;
    TAddressType AddressType = atPublic;
    std::int32_t RSSI = NoPowerLevel, TxPower = NoPowerLevel, Appearance = 0;
    std::string Maker;
    std::vector<std::string> ManufacturerData, ServiceUUIDs;
};

// The row of DEVICE. The caller holds the list's lock; may move the device's single stored stream into
// its records, as listing its services does in the program.
TDeviceRow DeviceRowOf(TBTDevice& device);

// The rows of every device in list order. Takes the list's lock.
std::vector<TDeviceRow> DeviceRows(TDeviceList& list);

// Times are time texts in the text columns, ISO 8601 local times with their offset in CSV and JSON
// (the empty text for none), and JSON also gives them in seconds since 1970.
void WriteDeviceTable(std::ostream& out, const std::vector<TDeviceRow>& rows, TTableFormat format);

} // namespace orvelle
