// The BlueZ daemon stand-in of the D-Bus tests: a private bus daemon in a temporary directory, with
// the system bus address pointed at it, and python3-dbusmock's bluez5 template serving on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvelle::test {

// A private dbus-daemon; DBUS_SYSTEM_BUS_ADDRESS points to it while it lives.
class TPrivateBus {
public:
    // With ACTIVATION_EXEC, the bus starts that program when a client calls the daemon's name that
    // nobody owns (D-Bus activation), as a distribution's bus does with the installed daemon.
    explicit TPrivateBus(const std::string& activationExec = {});
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    bool Running() const { return FDaemon > 0; }
    const std::string& Directory() const { return FDirectory; }
    // Stops the bus daemon's process, so that it accepts connections but answers nothing, until Thaw
    // (or the destructor).
    void Freeze();
    void Thaw();

private:
    std::string FDirectory;
    pid_t FDaemon = -1;
};

// A byte array property value (ay), such as AdvertisingFlags.
struct TMockBytes {
    std::string Bytes;
};

// A property of a device the mock holds, with its D-Bus type: s, u, n (RSSI, TxPower), q (Appearance),
// ay, as (UUIDs), a{qv} with ay values (ManufacturerData), a{sv} with ay values (ServiceData).
using TMockValue = std::variant<std::string, std::uint32_t, std::int16_t, std::uint16_t, TMockBytes,
                                std::vector<std::string>, std::map<std::uint16_t, std::string>,
                                std::map<std::string, std::string>>;
struct TMockProperty {
    std::string Name;
    TMockValue Value;
};

// The discovery filter a client set on an adapter; empty when none was set.
struct TMockDiscoveryFilter {
    std::string Transport;
    std::optional<bool> DuplicateData;
};

// The mock daemon on the private bus; its methods drive it through their own bus connection, so they
// may be called from any thread.
class TMockBlueZ {
public:
    // Starts the mock; its own log of calls and signals goes to LOG.
    explicit TMockBlueZ(const std::string& log);
    ~TMockBlueZ();
    TMockBlueZ(const TMockBlueZ&) = delete;
    TMockBlueZ& operator=(const TMockBlueZ&) = delete;

    bool Running() const { return FMock > 0; }
    // Stops the mock's process, so that calls to it get no answer: a hanging daemon, until Thaw (or
    // the destructor).
    void Freeze();
    void Thaw();

    // Adds adapter /org/bluez/NAME (powered, address 0N:0N+1:...) with ALIAS.
    void AddAdapter(const std::string& name, const std::string& alias);
    // Adds a device (with a signal strength, as a device just found) and announces it.
    std::string AddDevice(const std::string& adapter, const std::string& address, const std::string& name);
    // Adds a device with an address, a class and a signal strength but no name, and announces it.
    std::string AddNamelessDevice(const std::string& adapter, const std::string& address, std::uint32_t cod);
    // Adds a device with its address and PROPERTIES only, as the daemon holds a device it heard, and
    // announces it.
    std::string AddDeviceWith(const std::string& adapter, const std::string& address,
                              const std::vector<TMockProperty>& properties);
    // Changes PROPERTIES of the device at PATH (each one it already has) and announces each change.
    void UpdateDevice(const std::string& path, const std::vector<TMockProperty>& properties);

    // Changes one property of INTERFACE on object PATH and emits the change. TYPE is the D-Bus type
    // character of the value that follows.
    void SetProperty(const std::string& path, const char* interface, const char* name, const char* signature,
                     ...);

    // Gives the object at PATH method NAME of INTERFACE (replacing the template's), with the Python CODE
    // of the mock as its body: CODE sees the mock object as self and may raise a D-Bus error.
    void AddMethod(const std::string& path, const char* interface, const char* name, const std::string& code);

    // Reads the adapter's discovery filter and its discovering state.
    TMockDiscoveryFilter DiscoveryFilter(const std::string& adapterPath);
    bool Discovering(const std::string& adapterPath);
    // Waits (up to ten seconds) until a client has started discovery on the adapter: from then on what
    // the test does on air happens inside the client's window.
    bool WaitUntilDiscovering(const std::string& adapterPath);

private:
    pid_t FMock = -1;
};

// A private bus with the mock daemon serving on it, for a test that needs both throughout.
struct TMockBlueZOnBus {
    TMockBlueZOnBus() : Mock(Bus.Directory() + "/mock.log") {}
    bool Running() const { return Bus.Running() && Mock.Running(); }

    TPrivateBus Bus;
    TMockBlueZ Mock;
};

// The object path the mock gives a device.
std::string DevicePath(const std::string& adapter, const std::string& address);

} // namespace orvelle::test
