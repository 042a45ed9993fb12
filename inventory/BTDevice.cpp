// The device record, its class setters and the device type rule.
#include "inventory/BTDevice.h"

#include "base/Utils.h"

#include <algorithm>
#include <array>
#include <limits>
#include <strings.h>

namespace orvelle {

namespace {

// Turns class-of-device numbers into a device type, converts types to and from their stored names,
// and keeps a device record's class fields and counters. DeviceTypeOf picks a helper by major
// class, and each class setter calls it, so Type always follows the current pair. Each
// TRawRecordList assignment passes through the vector assignment, so every change advances the
// generation exactly once.
constexpr std::array<const char*, 14> TypeNames{
    "dtOther", "dtWorkstation", "dtLaptop",  "dtPDA",    "dtMonitor", "dtLANAccess", "dtPhone",
    "dtAudio", "dtPeripheral",  "dtScanner", "dtCamera", "dtPrinter", "dtModem",     "dtSerial"};

TDeviceType ComputerType(std::int32_t minor) {
    if (minor == 3)
        return dtLaptop;
    // Minor 3 is a laptop, 4 to 6 a PDA, and any other minor (0 included) a workstation; for
    // example, minor 5 gives dtPDA.
    return minor >= 4 && minor <= 6 ? dtPDA : dtWorkstation;
}

TDeviceType AudioType(std::int32_t minor) {
    if (minor == 12 || minor == 13)
        return dtCamera;
    // Minors 12 and 13 give a camera, 14 and 16 a monitor, and the rest audio.
    return minor == 14 || minor == 16 ? dtMonitor : dtAudio;
}

// Imaging minor classes are compared whole: two bits together fall to the camera.
TDeviceType ImagingType(std::int32_t minor) {
    switch (minor) {
    case 4:
        return dtMonitor;
    case 16:
        return dtScanner;
    case 32:
        return dtPrinter;
    default:
        return dtCamera;
    }
}

} // namespace

TDeviceType DeviceTypeOf(std::int32_t major, std::int32_t minor) {
    switch (major) {
    case 1:
        return ComputerType(minor);
    case 2:
        return dtPhone;
    case 3:
        return dtLANAccess;
    case 4:
        return AudioType(minor);
    case 5:
        return dtPeripheral;
    case 6:
        return ImagingType(minor);
    default:
        return dtOther;
    }
}

const char* DeviceTypeName(TDeviceType type) {
    const auto index = static_cast<std::size_t>(type);
    // An index past the table, from a value outside the enumeration, falls back to "dtOther".
    return index < TypeNames.size() ? TypeNames[index] : TypeNames[0];
}

std::optional<TDeviceType> DeviceTypeByName(std::string_view name) {
    for (std::size_t i = 0; i < TypeNames.size(); ++i) {
        const std::string_view candidate = TypeNames[i];
        // The size check first makes strncasecmp compare whole names: "DTPHONE" matches dtPhone,
        // but "dtPhon" matches nothing.
        if (candidate.size() == name.size() && strncasecmp(candidate.data(), name.data(), name.size()) == 0)
            return static_cast<TDeviceType>(i);
    }
    return std::nullopt;
}

TRawRecordList& TRawRecordList::operator=(std::vector<std::string> records) {
    FRecords = std::move(records);
    // The generation advances even when the new records equal the old ones.
    ++FGeneration;
    return *this;
}

TRawRecordList& TRawRecordList::operator=(const TRawRecordList& other) {
    return *this = other.FRecords;
}

TRawRecordList& TRawRecordList::operator=(TRawRecordList&& other) {
    return *this = std::move(other.FRecords);
}

TRawRecordList& TRawRecordList::operator=(std::initializer_list<std::string> records) {
    return *this = std::vector<std::string>(records);
}

void TRawRecordList::clear() {
    FRecords.clear();
    ++FGeneration;
}

void TRawRecordList::push_back(std::string record) {
    FRecords.push_back(std::move(record));
    ++FGeneration;
}

TBTDevice::TBTDevice() : FirstSeen(Now()) {}

void TBTDevice::SetMajorClass(std::int32_t value) {
    if (value == FMajorClass)
        return;
    FMajorClass = value;
    // The minor is cleared before recomputing: after minor 12 under major 4 (dtCamera),
    // SetMajorClass(5) yields dtPeripheral with minor 0.
    FMinorClass = 0;
    Type = DeviceTypeOf(FMajorClass, FMinorClass);
}

void TBTDevice::SetMinorClass(std::int32_t value) {
    if (value == FMinorClass)
        return;
    FMinorClass = value;
    Type = DeviceTypeOf(FMajorClass, FMinorClass);
}

void TBTDevice::CountSighting() {
    // The counter stops at the int32 maximum instead of wrapping negative.
    if (SeenCount < std::numeric_limits<std::int32_t>::max())
        ++SeenCount;
}

bool TBTDevice::IsActive() const {
    // Widened so that a LastSeen near the end of the 32-bit range cannot overflow.
    return LastSeen != 0 &&
           static_cast<std::int64_t>(Now()) <= static_cast<std::int64_t>(LastSeen) + ActiveSeconds;
}

} // namespace orvelle
