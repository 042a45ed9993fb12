// The device-type picture of a Low Energy appearance: the SIG's appearance categories (and the
// sub-categories that tell a laptop from a desktop) mapped onto the existing device types.
#pragma once

#include "inventory/BTDevice.h"

#include <cstdint>

namespace orvelle {

// The device type that pictures APPEARANCE: dtPhone for a phone, dtLaptop or dtWorkstation for a
// computer, dtAudio for audio devices and earbuds, dtPeripheral for input devices and sensors, ...;
// dtOther for the categories no type fits (tags, clocks, lights) and for unknown values.
TDeviceType AppearanceDeviceType(std::uint16_t appearance);

} // namespace orvelle
