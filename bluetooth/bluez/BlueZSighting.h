// What the daemon's properties of one device say about a sighting of it: the inquiry result, with the
// address type and the transports read from what the daemon exposes.
#pragma once

#include "bluetooth/Platform.h"
#include "bluetooth/bluez/BlueZProperties.h"

#include <cstdint>
#include <optional>

namespace orvelle {

// The type of ADDRESS (most significant byte in bits 40-47) whose daemon address type is TYPE
// ("public" or "random"; anything else counts as public).
TAddressType AddressTypeOf(const std::optional<std::string>& type, std::uint64_t address);

// The inquiry result of DEVICE heard in a pass whose discovery filter was FILTER; none when the
// device has no valid address.
std::optional<TInquiryResult> InquiryResultOf(const TBlueZProperties& device, TTransportFilter filter);

} // namespace orvelle
