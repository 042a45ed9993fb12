// From a device's daemon properties to an inquiry result: address type, transports and the data of a
// Low Energy advertisement in the forms the device record keeps.
#include "bluetooth/bluez/BlueZSighting.h"

#include "sdp/Uuid.h"

#include <algorithm>

namespace orvelle {

namespace {

// The daemon does not say over which transport it heard a device; it is read from what the daemon
// keeps of it. A class of device comes only with a classic inquiry response: BR/EDR. A random
// address and advertising flags come only with an advertisement: LE. The daemon sets the flags of
// every report, to zero for an inquiry response, so only flags with a bit set count. An appearance
// comes with advertisements (the daemon puts none of its own into extended inquiry responses) and
// counts as LE; manufacturer data and service data count as LE only without a class of device, since
// a classic device may well carry them in its extended inquiry response. A pass that listens over LE only
// heard the device over LE. A device with no sign was heard over BR/EDR unless the pass listened over LE
// only: an inquiry response may carry the class 0 (and then its extended response's TX power and UUIDs),
// while an advertisement always carries a sign. The daemon leaves out a class, appearance and flags
// it does not know; the zero values some daemons report instead count as missing.
TTransports TransportsOf(const TBlueZProperties& device, TAddressType addressType, TTransportFilter filter) {
    TTransports transports;
    const bool classic = device.Class.value_or(0) != 0;
    if (classic)
        transports.Include(ltBREDR);
    const bool advertised = addressType != atPublic || device.AdvertisedFlags();
    const bool advertisedData = (device.ManufacturerData && !device.ManufacturerData->empty()) ||
                                device.ServiceDataCount.value_or(0) != 0;
    if (advertised || device.Appearance.value_or(0) != 0 || (advertisedData && !classic) || filter == tfLE)
        transports.Include(ltLE);
    if (transports.Empty())
        transports.Include(filter == tfLE ? ltLE : ltBREDR);
    return transports;
}

std::vector<std::string> RegistryUUIDs(const std::vector<std::string>& uuids) {
    std::vector<std::string> texts;
    for (const std::string& uuid : uuids)
        if (const auto guid = GuidFromText(uuid))
            texts.push_back(GuidToText(*guid));
    return texts;
}

} // namespace

TAddressType AddressTypeOf(const std::optional<std::string>& type, std::uint64_t address) {
    if (type != "random")
        return atPublic;
    // The two top bits of a random address: 11 static, 01 resolvable private, 00 non-resolvable
    // private. 10 is reserved: no stable identity either, so it is kept as transient as a private one.
    switch (address >> 46 & 3) {
    case 3:
        return atStaticRandom;
    case 1:
        return atResolvablePrivate;
    default:
        return atNonResolvablePrivate;
    }
}

std::optional<TInquiryResult> InquiryResultOf(const TBlueZProperties& device, TTransportFilter filter) {
    const auto address = ParseBluetoothAddress(device.Address.value_or(""));
    if (!address)
        return std::nullopt;
    TInquiryResult result;
    result.Name = device.Name.value_or("");
    // The name travels as a C string: a NUL byte would cut it anyway.
    result.Name.erase(std::remove(result.Name.begin(), result.Name.end(), '\0'), result.Name.end());
    result.ClassOfDevice = device.Class.value_or(0);
    result.RemoteAddress.Address = *address;
    result.RemoteAddressLength = BluetoothAddressLength;
    result.AddressType = AddressTypeOf(device.AddressType, *address);
    result.Transports = TransportsOf(device, result.AddressType, filter);
    result.RSSI = device.Rssi.value_or(NoPowerLevel);
    result.TxPower = device.TxPower.value_or(NoPowerLevel);
    result.Appearance = device.Appearance.value_or(0);
    if (device.ManufacturerData)
        for (const auto& [company, data] : *device.ManufacturerData)
            result.ManufacturerData.push_back(ManufacturerDataEntry(company, data));
    if (device.UUIDs)
        result.ServiceUUIDs = RegistryUUIDs(*device.UUIDs);
    return result;
}

} // namespace orvelle
