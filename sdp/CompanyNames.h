// Names of the companies that the Bluetooth SIG assigns identifiers to (the 16-bit identifier in front
// of manufacturer data), as BlueZ's libbluetooth keeps them.
#pragma once

#include <cstdint>
#include <string>

namespace orvelle {

// The company's name ("Apple, Inc." for 76), or the empty text for an identifier that libbluetooth
// does not know, so that a caller can fall back to another source of a maker's name.
std::string CompanyName(std::uint16_t identifier);

} // namespace orvelle
