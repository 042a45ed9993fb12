// The inquiry pass over D-Bus: subscribe to the daemon's signals, read its objects, set the discovery
// filter, start discovery, pump the signals for the window, stop it.
#include "bluetooth/bluez/BlueZInquiry.h"

#include "base/LastError.h"
#include "bluetooth/bluez/BlueZProperties.h"
#include "bluetooth/bluez/BlueZSighting.h"
#include "bluetooth/bluez/SdBus.h"

#include <algorithm>

namespace orvelle {

namespace {

constexpr auto PumpSlice = std::chrono::milliseconds(200);

constexpr const char* InterfacesAddedMatch = "type='signal',sender='org.bluez',path='/',"
                                             "interface='org.freedesktop.DBus.ObjectManager',"
                                             "member='InterfacesAdded'";
constexpr const char* DevicePropertiesMatch = "type='signal',sender='org.bluez',"
                                              "interface='org.freedesktop.DBus.Properties',"
                                              "member='PropertiesChanged',arg0='org.bluez.Device1'";

// What one pass knows of the daemon's devices under its adapter, and which of them it has seen.
class TInquiryPass {
public:
    explicit TInquiryPass(std::string adapterPath) : FDevicePrefix(std::move(adapterPath) + "/") {}

    void Known(const std::map<std::string, TBlueZProperties>& devices) {
        for (const auto& [path, properties] : devices)
            if (path.starts_with(FDevicePrefix))
                FDevices[path].Merge(properties);
    }

    void InterfacesAdded(sd_bus_message* message) {
        const char* path = nullptr;
        TBlueZObjects added;
        if (sd_bus_message_read_basic(message, 'o', &path) <= 0 || ReadInterfaces(message, path, added) < 0)
            return;
        for (const auto& [devicePath, properties] : added.Devices)
            Update(devicePath.c_str(), properties, true);
    }

    void PropertiesChanged(sd_bus_message* message) {
        const char* interface = nullptr;
        TBlueZProperties changed;
        if (sd_bus_message_read_basic(message, 's', &interface) <= 0 || ReadProperties(message, changed) < 0)
            return;
        Update(sd_bus_message_get_path(message), changed, changed.Heard());
    }

    std::vector<TInquiryResult> Results(TTransportFilter filter) const {
        std::vector<TInquiryResult> results;
        for (const auto& path : FSeen) {
            TBlueZProperties device = FDevices.at(path);
            if (const auto flags = FAdvertisingFlags.find(path); flags != FAdvertisingFlags.end())
                device.AdvertisingFlags = flags->second;
            if (auto result = InquiryResultOf(device, filter))
                results.push_back(std::move(*result));
        }
        return results;
    }

private:
    void Update(const char* path, const TBlueZProperties& properties, bool seen) {
        if (!path || !std::string_view(path).starts_with(FDevicePrefix))
            return;
        FDevices[path].Merge(properties);
        // An inquiry response of a dual-mode device sets its flags to zero again; the flags that its
        // advertisements had during the pass are kept, so that the pass knows it was heard over LE.
        if (properties.AdvertisedFlags())
            FAdvertisingFlags[path] = *properties.AdvertisingFlags;
        if (seen && std::find(FSeen.begin(), FSeen.end(), path) == FSeen.end())
            FSeen.emplace_back(path);
    }

    std::string FDevicePrefix;
    std::map<std::string, TBlueZProperties> FDevices;
    std::vector<std::string> FSeen;
    // The last flags with a bit set that the pass heard of each device.
    std::map<std::string, std::string> FAdvertisingFlags;
};

// The adapter to inquire with: the first powered one. False with leNoAdapter or leAdapterPoweredOff.
bool ChooseAdapter(const TBlueZObjects& objects, std::string& adapterPath) {
    if (objects.Adapters.empty()) {
        SetLastError(leNoAdapter);
        return false;
    }
    for (const auto& [path, adapter] : objects.Adapters) {
        if (adapter.Powered.value_or(false)) {
            adapterPath = path;
            return true;
        }
    }
    SetLastError(leAdapterPoweredOff);
    return false;
}

const char* TransportFilterName(TTransportFilter filter) {
    switch (filter) {
    case tfBREDR:
        return "bredr";
    case tfLE:
        return "le";
    case tfAuto:
        break;
    }
    return "auto";
}

// A call that fails while its adapter is being switched off or removed answers only that it failed;
// the adapter as it is now names the cause, which the last error then says instead.
void ExplainFailure(TSystemBus& bus, const std::string& adapter) {
    const std::uint32_t error = GetLastError();
    TBusMessage reply;
    TBlueZObjects objects;
    if (error != leBluetoothFailure ||
        !bus.Call(BlueZService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
                  reply) ||
        ReadManagedObjects(reply.Get(), objects) < 0) {
        SetLastError(error);
        return;
    }
    const auto found = objects.Adapters.find(adapter);
    if (found == objects.Adapters.end())
        SetLastError(leNoAdapter);
    else if (!found->second.Powered.value_or(false))
        SetLastError(leAdapterPoweredOff);
    else
        SetLastError(error);
}

} // namespace

bool RunInquiry(std::chrono::milliseconds window, std::chrono::milliseconds busTimeout,
                TTransportFilter filter, const std::function<bool()>& stop, TInquiryOutcome& outcome) {
    TSystemBus bus(busTimeout);
    if (!bus.Open())
        return false;

    // Subscribe before reading the objects, so that nothing added in between is missed.
    std::unique_ptr<TInquiryPass> pass;
    if (!bus.AddMatch(InterfacesAddedMatch,
                      [&](sd_bus_message* m) {
                          if (pass)
                              pass->InterfacesAdded(m);
                      }) ||
        !bus.AddMatch(DevicePropertiesMatch, [&](sd_bus_message* m) {
            if (pass)
                pass->PropertiesChanged(m);
        }))
        return false;

    TBusMessage reply;
    if (!bus.Call(BlueZService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", nullptr,
                  reply))
        return false;
    TBlueZObjects objects;
    if (ReadManagedObjects(reply.Get(), objects) < 0) {
        SetLastError(leInvalidData);
        return false;
    }
    std::string adapter;
    if (!ChooseAdapter(objects, adapter))
        return false;
    outcome.Adapter = ParseBluetoothAddress(objects.Adapters[adapter].Address.value_or(""));
    pass = std::make_unique<TInquiryPass>(adapter);
    pass->Known(objects.Devices);

    // The daemon keeps one discovery session per client: the filter is this connection's own and must
    // be set before the session starts. Without DuplicateData the daemon would report an advertiser
    // once and stay silent while it stays in range.
    const auto appendFilter = [filter](sd_bus_message* message) {
        return sd_bus_message_append(message, "a{sv}", 2, "Transport", "s", TransportFilterName(filter),
                                     "DuplicateData", "b", 1);
    };
    TBusMessage ignored;
    if (!bus.Call(BlueZService, adapter.c_str(), AdapterInterface, "SetDiscoveryFilter", appendFilter,
                  ignored) ||
        !bus.Call(BlueZService, adapter.c_str(), AdapterInterface, "StartDiscovery", nullptr, ignored)) {
        ExplainFailure(bus, adapter);
        return false;
    }

    const bool pumped = bus.Pump(std::chrono::steady_clock::now() + window, PumpSlice, stop);
    const std::uint32_t pumpError = GetLastError();
    bus.Call(BlueZService, adapter.c_str(), AdapterInterface, "StopDiscovery", nullptr, ignored);
    if (!pumped) {
        SetLastError(pumpError);
        return false;
    }
    outcome.Seen = pass->Results(filter);
    return true;
}

} // namespace orvelle
