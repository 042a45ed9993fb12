// The appearance-to-type map: by category, with the computer's sub-categories looked at.
#include "views/AppearanceType.h"

namespace orvelle {

namespace {

// Computer sub-categories (lower six bits): laptop, handheld, palm-size, wearable, tablet,
// convertible and detachable.
TDeviceType ComputerType(std::uint16_t subcategory) {
    switch (subcategory) {
    case 0x03:
    case 0x0B:
    case 0x0C:
        return dtLaptop;
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
        return dtPDA;
    default:
        return dtWorkstation;
    }
}

} // namespace

TDeviceType AppearanceDeviceType(std::uint16_t appearance) {
    const auto subcategory = static_cast<std::uint16_t>(appearance & 0x3F);
    switch (appearance >> 6) {
    case 0x001: // Phone
        return dtPhone;
    case 0x002: // Computer
        return ComputerType(subcategory);
    case 0x003: // Watch, a wearable computer as the class of device has it
        return dtPDA;
    case 0x005: // Display
    case 0x028: // Display Equipment
        return dtMonitor;
    case 0x006: // Remote Control
    case 0x00C: // Thermometer
    case 0x00D: // Heart Rate Sensor
    case 0x00E: // Blood Pressure
    case 0x00F: // Human Interface Device
    case 0x010: // Glucose Meter
    case 0x011: // Running Walking Sensor
    case 0x012: // Cycling
    case 0x013: // Control Device
    case 0x015: // Sensor
    case 0x02A: // Gaming
    case 0x031: // Pulse Oximeter
    case 0x032: // Weight Scale
    case 0x034: // Continuous Glucose Monitor
        return dtPeripheral;
    case 0x00A: // Media Player
    case 0x021: // Audio Sink
    case 0x022: // Audio Source
    case 0x025: // Wearable Audio Device: earbuds, headsets, headphones
    case 0x027: // AV Equipment
    case 0x029: // Hearing aid
        return dtAudio;
    case 0x00B: // Barcode Scanner
        return dtScanner;
    case 0x014: // Network Device
        return dtLANAccess;
    default:
        return dtOther;
    }
}

} // namespace orvelle
