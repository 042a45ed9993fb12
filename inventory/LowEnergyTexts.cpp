// Texts of Low Energy data: names from the SIG's tables and libbluetooth, bytes in hexadecimal.
#include "inventory/LowEnergyTexts.h"

#include "base/HexText.h"
#include "sdp/AssignedNumbers.h"
#include "sdp/CompanyNames.h"

#include <cstdio>

namespace orvelle {

namespace {

// Each byte is converted on its own with one space between them; empty bytes give the empty text.
std::string SpacedHex(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty())
            text += ' ';
        text += HexText(std::string_view(&byte, 1));
    }
    return text;
}

// "NAME (0x004C)", or the number alone when NAME is empty.
std::string NamedNumber(const std::string& name, std::uint16_t value) {
    const std::string number = AssignedNumberText(value);
    return name.empty() ? number : name + " (" + number + ")";
}

} // namespace

std::string AssignedNumberText(std::uint16_t value) {
    char number[8];
    // Four uppercase digits, zero-padded; the longest result, "0xFFFF" and its terminator, takes 7
    // of the 8 bytes.
    std::snprintf(number, sizeof number, "0x%04X", value);
    return number;
}

std::string PowerLevelText(std::int32_t level) {
    // The empty text for 127 makes LowEnergyDetails leave the line out; -58 gives "-58 dBm".
    return level == NoPowerLevel ? std::string() : std::to_string(level) + " dBm";
}

std::string AdvertisedServiceName(const std::string& uuid) {
    // A text that GuidFromText cannot parse is returned unchanged.
    const auto guid = GuidFromText(uuid);
    return guid ? AdvertisedUUIDName(*guid) : uuid;
}

std::string TransportsText(const TTransports& transports) {
    std::string text;
    // AllTransports' order puts BR/EDR before LE: both give "BR/EDR, LE".
    for (const TTransport transport : AllTransports)
        if (transports.Has(transport))
            text += (text.empty() ? "" : ", ") + std::string(transport == ltLE ? "LE" : "BR/EDR");
    return text;
}

std::string AddressTypeText(TAddressType type) {
    switch (type) {
    case atStaticRandom:
        return "Static random";
    case atResolvablePrivate:
        return "Resolvable private";
    case atNonResolvablePrivate:
        return "Non-resolvable private";
    default:
        return "Public";
    }
}

std::string ManufacturerDataText(const std::string& entry) {
    const auto company = ManufacturerCompany(entry);
    if (!company)
        return SpacedHex(entry);
    const std::string text = NamedNumber(CompanyName(*company), *company);
    // substr(2) skips the two company bytes; an entry of exactly two bytes has no data, so its
    // text has no colon.
    const std::string data = SpacedHex(std::string_view(entry).substr(2));
    return data.empty() ? text : text + ": " + data;
}

std::string AppearanceValueText(std::int32_t appearance) {
    // 0 gives the empty text, which drops the Appearance line.
    if (appearance == 0)
        return {};
    // Only the low 16 bits are kept: 65537 shows as 0x0001.
    const auto value = static_cast<std::uint16_t>(appearance);
    return NamedNumber(AppearanceText(value), value);
}

std::string ServiceUUIDText(const std::string& uuid) {
    const std::string name = AdvertisedServiceName(uuid);
    // A name equal to the UUID is shown once.
    return name == uuid ? uuid : name + " " + uuid;
}

std::vector<std::pair<std::string, std::string>> LowEnergyDetails(const TBTDevice& device) {
    std::vector<std::pair<std::string, std::string>> lines;
    if (!device.SeenOverLE())
        return lines;
    // Empty values are skipped, so an unreported power level, appearance 0 or an empty transport
    // set makes no line.
    const auto add = [&lines](const char* label, std::string value) {
        if (!value.empty())
            lines.emplace_back(label, std::move(value));
    };
    add("Address type", AddressTypeText(device.AddressType));
    add("Transports", TransportsText(device.Transports));
    add("RSSI", PowerLevelText(device.RSSI));
    add("TX power", PowerLevelText(device.TxPower));
    add("Appearance", AppearanceValueText(device.Appearance));
    // One line per entry, in stored order.
    for (const std::string& entry : device.ManufacturerData)
        add("Manufacturer data", ManufacturerDataText(entry));
    for (const std::string& uuid : device.ServiceUUIDs)
        add("Service UUID", ServiceUUIDText(uuid));
    return lines;
}

} // namespace orvelle
