// The addresses a simulated device with a rotating private address takes over time.
#pragma once

#include "bluetooth/simulated/Scenario.h"

#include <cstdint>

namespace orvelle {

// The address DEVICE advertises at T seconds since the radio was opened. A device with a private
// address and a rotation period keeps its scenario address through the first period and takes a new
// one in each later period: derived from the scenario address and the period's number, so that a
// scenario plays the same every time, with the top two bits of its type (01 resolvable, 00
// non-resolvable). Any other device keeps its scenario address.
std::uint64_t PrivateAddressAt(const TScenarioDevice& device, std::int64_t t);

} // namespace orvelle
