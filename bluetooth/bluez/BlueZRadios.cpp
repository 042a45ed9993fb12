// Reading the local radios: the daemon's adapter objects over D-Bus, and the details only the
// controller knows over a raw HCI socket (allowed without privileges for these two requests).
#include "bluetooth/bluez/BlueZRadios.h"

#include "base/CodePage.h"
#include "base/FileDescriptor.h"
#include "base/LastError.h"
#include "bluetooth/bluez/BlueZProperties.h"
#include "bluetooth/bluez/KernelBluetooth.h"
#include "bluetooth/bluez/SdBus.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <charconv>
#include <optional>

namespace orvelle {

namespace {

// The whole wait for the controller's answer, however many other events arrive meanwhile: the radio
// information window waits for it.
constexpr std::chrono::milliseconds HciReplyTimeout{1000};
constexpr std::uint8_t HciCommandPacket = 0x01;
constexpr std::uint8_t HciEventPacket = 0x04;
constexpr std::uint8_t HciCommandComplete = 0x0E;
constexpr std::uint16_t ReadLocalVersionOpcode = 0x1001;

// The controller's own answers, when the kernel lets us ask.
struct TControllerDetails {
    std::uint16_t Manufacturer = 0;
    std::uint16_t LmpSubversion = 0;
    bool PageScan = false;
};

// The kernel's device number of an adapter object path such as /org/bluez/hci0.
std::optional<std::uint16_t> DeviceNumber(std::string_view path) {
    const auto at = path.rfind("/hci");
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view digits = path.substr(at + 4);
    std::uint16_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

bool ReadPageScan(std::uint16_t device, bool& pageScan) {
    const TFileDescriptor hci(socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, kernel::BluetoothProtocolHci));
    kernel::THciDevInfo info{};
    info.DeviceId = device;
    if (!hci.Valid() || ioctl(hci.Get(), kernel::HciGetDeviceInfo, &info) < 0)
        return false;
    pageScan = (info.Flags & kernel::HciPageScanFlag) != 0;
    return true;
}

// Sends Read Local Version Information to DEVICE and reads the maker and LMP subversion from the
// command's completion event.
bool ReadLocalVersion(std::uint16_t device, std::uint16_t& manufacturer, std::uint16_t& subversion) {
    const TFileDescriptor hci(socket(AF_BLUETOOTH, SOCK_RAW | SOCK_CLOEXEC, kernel::BluetoothProtocolHci));
    if (!hci.Valid())
        return false;
    kernel::TSockAddrHci address{AF_BLUETOOTH, device, 0};
    kernel::THciFilter filter{};
    filter.TypeMask = 1u << HciEventPacket;
    filter.EventMask[0] = 1u << HciCommandComplete;
    filter.Opcode = ReadLocalVersionOpcode;
    if (bind(hci.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        setsockopt(hci.Get(), kernel::SolHci, kernel::HciFilterOption, &filter, sizeof filter) < 0)
        return false;
    const std::uint8_t command[] = {HciCommandPacket, ReadLocalVersionOpcode & 0xFF,
                                    ReadLocalVersionOpcode >> 8, 0};
    if (write(hci.Get(), command, sizeof command) != static_cast<ssize_t>(sizeof command))
        return false;

    // Event: type, code, length, credits, opcode (2), status, HCI version, HCI revision (2), LMP
    // version, manufacturer (2), LMP subversion (2); numbers least significant byte first.
    const auto deadline = std::chrono::steady_clock::now() + HciReplyTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{hci.Get(), POLLIN, 0};
        std::uint8_t event[260];
        if (left.count() <= 0 || poll(&entry, 1, int(left.count())) <= 0)
            return false;
        const ssize_t size = read(hci.Get(), event, sizeof event);
        if (size < 15 || event[0] != HciEventPacket || event[1] != HciCommandComplete ||
            (event[4] | event[5] << 8) != ReadLocalVersionOpcode)
            continue;
        if (event[6] != 0)
            return false;
        manufacturer = static_cast<std::uint16_t>(event[11] | event[12] << 8);
        subversion = static_cast<std::uint16_t>(event[13] | event[14] << 8);
        return true;
    }
}

std::optional<TControllerDetails> ReadControllerDetails(const std::string& path) {
    const auto device = DeviceNumber(path);
    TControllerDetails details;
    if (!device || !ReadPageScan(*device, details.PageScan) ||
        !ReadLocalVersion(*device, details.Manufacturer, details.LmpSubversion))
        return std::nullopt;
    return details;
}

} // namespace

bool ReadRadios(std::chrono::milliseconds busTimeout, std::vector<TRadioSnapshot>& radios) {
    TSystemBus bus(busTimeout);
    TBusMessage reply;
    if (!bus.Open() || !bus.Call(BlueZService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                                 nullptr, reply))
        return false;
    TBlueZObjects objects;
    if (ReadManagedObjects(reply.Get(), objects) < 0) {
        SetLastError(leInvalidData);
        return false;
    }

    radios.clear();
    for (const auto& [path, adapter] : objects.Adapters) {
        TRadioSnapshot radio;
        const auto address = ParseBluetoothAddress(adapter.Address.value_or(""));
        for (std::size_t i = 0; address && i < radio.Information.Address.size(); ++i)
            radio.Information.Address[i] = static_cast<std::uint8_t>(*address >> (8 * i));
        radio.Information.Name = Utf8ToUtf16(adapter.Alias.value_or(adapter.Name.value_or("")));
        radio.Information.ClassOfDevice = adapter.Class.value_or(0);
        // The daemon keeps the discoverable setting while the adapter is off, to restore it when it is
        // switched on again; a radio that is off is neither discoverable nor connectable.
        const bool powered = adapter.Powered.value_or(false);
        radio.Discoverable = powered && adapter.Discoverable.value_or(false);
        if (const auto details = ReadControllerDetails(path)) {
            radio.Information.Manufacturer = details->Manufacturer;
            radio.Information.LmpSubversion = details->LmpSubversion;
            radio.Connectable = powered && details->PageScan;
        } else {
            radio.Information.Manufacturer = UnknownManufacturer;
            radio.Connectable = powered;
        }
        radios.push_back(std::move(radio));
    }
    return true;
}

} // namespace orvelle
