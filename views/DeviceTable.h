// The device table of "orvelle-inventory list" and of the window's export: one row per device, as
// aligned text columns, CSV or JSON, every text in UTF-8.
#pragma once

#include "inventory/DeviceList.h"

#include <ostream>
#include <string>
#include <vector>

namespace orvelle {

enum TTableFormat { tfText, tfCsv, tfJson };

struct TDeviceRow {
    std::string Name, Address, Type, Class;
    // Seconds since 1970; 0 for none.
    std::int32_t FirstSeen = 0, LastSeen = 0;
    std::int32_t SeenCount = 0;
    std::string Location, Flags;
    std::vector<std::string> Services;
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
