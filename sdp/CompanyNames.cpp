// Company names from libbluetooth: the table of company identifiers that the BlueZ maintainers keep
// in step with the Bluetooth SIG's list, so that this program keeps no copy of its own. They live
// beside the other assigned numbers of sdp/, below every layer that shows a device's maker.
#include "sdp/CompanyNames.h"

#include <bluetooth/bluetooth.h>

#include <cstring>

namespace orvelle {

std::string CompanyName(std::uint16_t identifier) {
    const char* name = bt_compidtostr(identifier);
    // libbluetooth's text for every identifier that its table lacks.
    if (name == nullptr || std::strcmp(name, "not assigned") == 0)
        return {};
    return name;
}

} // namespace orvelle
