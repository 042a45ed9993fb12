// Names that Low Energy advertisements are shown with: appearance categories and sub-categories,
// and the 16-bit UUIDs of GATT services, member companies and standards bodies, from the Bluetooth
// SIG's assigned numbers (tables made by scripts/assigned-numbers).
#pragma once

#include "sdp/Uuid.h"

#include <cstdint>
#include <string>

namespace orvelle {

// "Watch" for 0x00C0, "Watch: Sports Watch" for 0x00C1: the category, and ": " and the sub-category
// when that has a name. A sub-category without a name gives its category alone; a category without
// a name gives the empty text.
std::string AppearanceText(std::uint16_t appearance);

// The name of the appearance's category (its upper ten bits), or the empty text.
std::string AppearanceCategoryName(std::uint16_t appearance);

// The SIG's name of a 16-bit UUID widened into the base UUID ("Heart Rate" for 0x180D), otherwise the
// UUID's registry form, {0000185A-0000-1000-8000-00805F9B34FB} for an unnamed 16-bit one: the text
// the SDP rendering gives any UUID it has no name for, so one UUID reads the same everywhere.
// Unlike UUIDToName, all 128 bits are compared: a vendor's own UUID never takes a SIG name.
std::string AdvertisedUUIDName(const TGuid& uuid);

} // namespace orvelle
