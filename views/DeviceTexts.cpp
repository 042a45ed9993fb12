// The texts of one device: Low Energy data where the device has them, the classic texts otherwise.
#include "views/DeviceTexts.h"

#include "inventory/Descriptions.h"
#include "inventory/LowEnergyTexts.h"
#include "sdp/AssignedNumbers.h"
#include "sdp/CompanyNames.h"
#include "views/AppearanceType.h"

namespace orvelle {

namespace {

// The cast keeps the low 16 bits of the stored 32-bit Appearance.
std::uint16_t AppearanceOf(const TBTDevice& device) {
    return static_cast<std::uint16_t>(device.Appearance);
}

} // namespace

// A nonzero major or minor class means the class is used, even for a device seen over LE that has
// an appearance.
bool DescribedByAppearance(const TBTDevice& device) {
    return device.SeenOverLE() && device.MajorClass() == 0 && device.MinorClass() == 0 &&
           AppearanceOf(device) != 0;
}

// DeviceTypeText and DeviceTypeKey make the same DescribedByAppearance test, so the picture, the
// text and the key always agree on which source they use.
TDeviceType ShownDeviceType(const TBTDevice& device) {
    return DescribedByAppearance(device) ? AppearanceDeviceType(AppearanceOf(device)) : device.Type;
}

std::string DeviceTypeText(const TBTDevice& device) {
    if (!DescribedByAppearance(device))
        return ClassOfDeviceText(static_cast<std::uint32_t>(device.MajorClass()),
                                 static_cast<std::uint32_t>(device.MinorClass()));
    const std::string text = AppearanceText(AppearanceOf(device));
    return text.empty() ? "Appearance " + AssignedNumberText(AppearanceOf(device)) : text;
}

// Example: major 1 and minor 12 give 65548; appearance 0x03C1 gives 2^32 + 961, above every class
// pair whose major part is below 65536.
std::int64_t DeviceTypeKey(const TBTDevice& device) {
    // The class pairs as ever; the appearances after all of them.
    if (DescribedByAppearance(device))
        return (std::int64_t{1} << 32) + AppearanceOf(device);
    return static_cast<std::int64_t>(device.MajorClass()) * 65536 + device.MinorClass();
}

std::string DeviceFlagsText(const TBTDevice& device) {
    std::string text = FlagsText(device);
    // An empty FlagsText plus LE gives "LE", with no leading comma.
    const auto add = [&text](bool present, const char* word) {
        if (present)
            text += (text.empty() ? "" : ", ") + std::string(word);
    };
    add(device.SeenOverLE(), "LE");
    add(IsPrivateAddress(device.AddressType), "Private");
    return text;
}

std::string DeviceMaker(const TBTDevice& device, const TOuiRegistry& registry) {
    // Only the first manufacturer data entry is tried; when its company has no name, the address
    // lookup below is still tried.
    if (!device.ManufacturerData.empty()) {
        if (const auto company = ManufacturerCompany(device.ManufacturerData.front())) {
            std::string name = CompanyName(*company);
            if (!name.empty())
                return name;
        }
    }
    // Any address type other than atPublic skips the lookup.
    if (device.SeenOverLE() && device.AddressType == atPublic) {
        if (const auto oui = AddressOui(device.Address))
            return registry.Vendor(*oui);
    }
    return {};
}

std::vector<std::string> ServiceNames(TBTDevice& device) {
    std::vector<std::string> names = device.AdvertisedServices();
    // Record names come first, then one name for each advertised UUID in stored order; duplicates
    // are kept.
    for (const std::string& uuid : device.ServiceUUIDs)
        names.push_back(AdvertisedServiceName(uuid));
    return names;
}

} // namespace orvelle
