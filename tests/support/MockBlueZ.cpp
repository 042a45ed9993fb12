// Starting and stopping the private bus and the mock daemon, and driving the mock over sd-bus.
#include "tests/support/MockBlueZ.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

extern char** environ;

namespace orvelle::test {

namespace {

// Starts a child with its output in LOG, so that the test's own output stays readable.
pid_t Spawn(std::vector<std::string> arguments, const std::string& log) {
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = -1;
    const int result = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? child : -1;
}

// Ends CHILD and reaps it so that it leaves no zombie; a pid of -1 (never started, or already
// stopped) is left alone, so calling Stop twice does nothing.
void Stop(pid_t child) {
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    // A frozen child handles the termination only once it runs again.
    kill(child, SIGCONT);
    waitpid(child, nullptr, 0);
}

// The guard matters: kill with a pid of -1 signals every process the caller may signal, and 0
// signals the whole process group.
void Signal(pid_t child, int signal) {
    if (child > 0)
        kill(child, signal);
}

// One call on the private bus through a fresh connection; throws when it fails.
class TDriver {
public:
    // sd_bus_open_system connects to the address in DBUS_SYSTEM_BUS_ADDRESS, which TPrivateBus
    // points at the private bus. Each driver has its own connection, so drivers on different
    // threads share no bus state.
    TDriver() {
        if (sd_bus_open_system(&FBus) < 0)
            throw std::runtime_error("cannot reach the private bus");
    }
    // Releases the reply, the error and the connection. flush_close sends anything still queued
    // before the connection closes.
    ~TDriver() {
        sd_bus_message_unref(FReply);
        sd_bus_error_free(&FError);
        sd_bus_flush_close_unref(FBus);
    }
    TDriver(const TDriver&) = delete;
    TDriver& operator=(const TDriver&) = delete;

    sd_bus* Bus() { return FBus; }

    // Sends MESSAGE and keeps the reply; false when the call fails.
    bool Send(sd_bus_message* message) {
        // A timeout of 0 selects sd-bus's default call timeout. Send takes over MESSAGE and unrefs
        // it whether or not the call succeeds, so the caller must not touch it afterwards. On
        // failure FError holds the bus error.
        const int result = sd_bus_call(FBus, message, 0, &FError, &FReply);
        sd_bus_message_unref(message);
        return result >= 0;
    }

    // The message comes back with one reference, which the caller hands to Send.
    sd_bus_message* NewCall(const char* destination, const char* path, const char* interface,
                            const char* member) {
        sd_bus_message* message = nullptr;
        if (sd_bus_message_new_method_call(FBus, &message, destination, path, interface, member) < 0)
            throw std::runtime_error("cannot build a call");
        return message;
    }

    // The reply stays valid until the driver is destroyed. Strings read from it with "s" point
    // into it, so they must be used before then.
    sd_bus_message* Reply() { return FReply; }

    // Turns a failed call into an exception that carries the bus error's message, or "failed" if
    // the error has none. For example: "AddObject: <bus message>".
    void Require(bool ok, const char* what) {
        if (!ok)
            throw std::runtime_error(std::string(what) + ": " + (FError.message ? FError.message : "failed"));
    }

private:
    sd_bus* FBus = nullptr;
    sd_bus_message* FReply = nullptr;
    sd_bus_error FError{};
};

// dbusmock's control interface on each mock object; AddObject, AddMethod, EmitSignal and
// UpdateProperties are called on it.
constexpr const char* MockInterface = "org.freedesktop.DBus.Mock";

// Writes a variant holding ay. append_array copies bytes.size() bytes, so embedded zero bytes are
// kept.
void AppendByteVariant(sd_bus_message* message, const std::string& bytes) {
    sd_bus_message_open_container(message, 'v', "ay");
    sd_bus_message_append_array(message, 'y', bytes.data(), bytes.size());
    sd_bus_message_close_container(message);
}

// The two AppendKey overloads are picked by the key type of the map in the dictionary AppendValue.
void AppendKey(sd_bus_message* message, std::uint16_t key) {
    sd_bus_message_append(message, "q", key);
}

void AppendKey(sd_bus_message* message, const std::string& key) {
    sd_bus_message_append(message, "s", key.c_str());
}

// The variants of each type a device property of the mock may have.
void AppendValue(sd_bus_message* message, const std::string& text) {
    // std::visit in AppendProperties and UpdateDevice calls AppendValue, so there must be one
    // overload for each alternative of TMockValue. Each overload writes a variant whose signature
    // matches the C++ type: string s, uint32 u, int16 n, uint16 q.
    sd_bus_message_append(message, "v", "s", text.c_str());
}

void AppendValue(sd_bus_message* message, std::uint32_t value) {
    sd_bus_message_append(message, "v", "u", value);
}

void AppendValue(sd_bus_message* message, std::int16_t value) {
    sd_bus_message_append(message, "v", "n", value);
}

void AppendValue(sd_bus_message* message, std::uint16_t value) {
    sd_bus_message_append(message, "v", "q", value);
}

void AppendValue(sd_bus_message* message, const TMockBytes& bytes) {
    AppendByteVariant(message, bytes.Bytes);
}

// Two containers are needed, the variant outside and the array inside, and they are closed in
// reverse order.
void AppendValue(sd_bus_message* message, const std::vector<std::string>& texts) {
    sd_bus_message_open_container(message, 'v', "as");
    sd_bus_message_open_container(message, 'a', "s");
    for (const std::string& text : texts)
        sd_bus_message_append(message, "s", text.c_str());
    sd_bus_message_close_container(message);
    sd_bus_message_close_container(message);
}

// A dictionary of byte arrays: keyed by company (q) for manufacturer data, by UUID text (s) for
// service data.
template<class Key>
void AppendValue(sd_bus_message* message, const std::map<Key, std::string>& entries) {
    // For example, a map from company 0x004C to some bytes becomes v(a{qv}) with each value v(ay);
    // a map keyed by UUID text uses "sv" instead.
    const std::string entry = std::is_same_v<Key, std::uint16_t> ? "qv" : "sv";
    sd_bus_message_open_container(message, 'v', ("a{" + entry + "}").c_str());
    sd_bus_message_open_container(message, 'a', ("{" + entry + "}").c_str());
    for (const auto& [key, bytes] : entries) {
        sd_bus_message_open_container(message, 'e', entry.c_str());
        AppendKey(message, key);
        AppendByteVariant(message, bytes);
        sd_bus_message_close_container(message);
    }
    sd_bus_message_close_container(message);
    sd_bus_message_close_container(message);
}

// Appends PROPERTIES as a property dictionary (a{sv}).
void AppendProperties(sd_bus_message* message, const std::vector<TMockProperty>& properties) {
    // Properties are written in the given order, each as a name followed by its typed variant.
    sd_bus_message_open_container(message, 'a', "{sv}");
    for (const TMockProperty& property : properties) {
        sd_bus_message_open_container(message, 'e', "sv");
        sd_bus_message_append(message, "s", property.Name.c_str());
        std::visit([message](const auto& value) { AppendValue(message, value); }, property.Value);
        sd_bus_message_close_container(message);
    }
    sd_bus_message_close_container(message);
}

// Polls READY until it holds. The limit only ends a wait for something that will never come: on a
// loaded machine a daemon may take many seconds to start.
template<class Ready>
bool WaitUntil(Ready ready) {
    // 1200 polls of 50 ms bound the wait at about 60 seconds. It returns as soon as READY holds.
    for (int attempt = 0; attempt < 1200; ++attempt) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

} // namespace

// For example, adapter "hci0" and address "00:0A:3A:54:12:34" give
// "/org/bluez/hci0/dev_00_0A_3A_54_12_34". Every colon in the path is replaced, the adapter's
// included.
std::string DevicePath(const std::string& adapter, const std::string& address) {
    std::string path = "/org/bluez/" + adapter + "/dev_" + address;
    for (char& c : path)
        if (c == ':')
            c = '_';
    return path;
}

TPrivateBus::TPrivateBus(const std::string& activationExec) {
    // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not a
    // literal.
    char pattern[] = "/tmp/orvelle-bluez-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    FDirectory = pattern;
    const std::string socket = FDirectory + "/system_bus_socket";
    std::string serviceDirectory;
    // Only with an activation program does the bus get a service file and a servicedir entry in
    // its configuration.
    if (!activationExec.empty()) {
        std::filesystem::create_directory(FDirectory + "/services");
        std::ofstream(FDirectory + "/services/org.bluez.service")
            << "[D-BUS Service]\nName=org.bluez\nExec=" << activationExec << "\n";
        serviceDirectory = "<servicedir>" + FDirectory + "/services</servicedir>";
    }
    // The bus listens on a socket inside the temporary directory. It uses EXTERNAL authentication,
    // and its policy lets any client send anywhere, eavesdrop and own any name, so the mock can
    // take org.bluez without system policy files.
    std::ofstream(FDirectory + "/bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << socket << "</listen>" << serviceDirectory
        << "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
           "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    // This is set before anything is spawned. Children inherit it through environ, so dbusmock's
    // --system connection and every TDriver in this process reach the private bus.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    // The daemon prints its address once it accepts connections; the socket file alone exists a moment
    // before that, when a connection is still refused.
    const std::string log = FDirectory + "/bus.log";
    // --print-address=1 writes the address to descriptor 1, which Spawn sent to bus.log; that line
    // is what the listening check waits for.
    FDaemon = Spawn({"dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                     "--config-file=" + FDirectory + "/bus.conf"},
                    log);
    const auto listening = [&log] {
        std::ifstream file(log);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.find("unix:path=") != std::string::npos;
    };
    // If the spawn failed, FDaemon is already -1. If the daemon never listened, it is stopped and
    // marked -1 so that Running() reports false.
    if (FDaemon > 0 && !WaitUntil(listening)) {
        Stop(FDaemon);
        FDaemon = -1;
    }
}

// The daemon is stopped before its directory is removed. The directory holds the socket, the logs
// and the mock.log that TMockBlueZOnBus puts there.
TPrivateBus::~TPrivateBus() {
    Stop(FDaemon);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    std::filesystem::remove_all(FDirectory);
}

void TPrivateBus::Freeze() {
    Signal(FDaemon, SIGSTOP);
}

void TPrivateBus::Thaw() {
    Signal(FDaemon, SIGCONT);
}

TMockBlueZ::TMockBlueZ(const std::string& log) {
    // Started with --system, the mock joins whatever bus DBUS_SYSTEM_BUS_ADDRESS names, so the
    // TPrivateBus must already exist.
    FMock = Spawn({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "bluez5"}, log);
    // The mock counts as ready once the bus reports that org.bluez has an owner. Each poll opens a
    // fresh connection.
    const bool ready =
        FMock > 0 && WaitUntil([] {
            TDriver driver;
            int owned = 0;
            sd_bus_message* call = driver.NewCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner");
            sd_bus_message_append(call, "s", "org.bluez");
            // sd-bus reads a D-Bus boolean into an int, hence OWNED is an int.
            return driver.Send(call) && sd_bus_message_read(driver.Reply(), "b", &owned) > 0 && owned;
        });
    if (!ready) {
        Stop(FMock);
        FMock = -1;
    }
}

TMockBlueZ::~TMockBlueZ() {
    Stop(FMock);
}

void TMockBlueZ::Freeze() {
    Signal(FMock, SIGSTOP);
}

void TMockBlueZ::Thaw() {
    Signal(FMock, SIGCONT);
}

void TMockBlueZ::AddAdapter(const std::string& name, const std::string& alias) {
    TDriver driver;
    sd_bus_message* call = driver.NewCall("org.bluez", "/", "org.bluez.Mock", "AddAdapter");
    sd_bus_message_append(call, "ss", name.c_str(), alias.c_str());
    driver.Require(driver.Send(call), "AddAdapter");
}

void TMockBlueZ::AddMethod(const std::string& path, const char* interface, const char* name,
                           const std::string& code) {
    TDriver driver;
    sd_bus_message* call = driver.NewCall("org.bluez", path.c_str(), MockInterface, "AddMethod");
    // Both signatures are empty, so the added method takes no arguments and returns nothing; CODE
    // is its Python body.
    sd_bus_message_append(call, "sssss", interface, name, "", "", code.c_str());
    driver.Require(driver.Send(call), "AddMethod");
}

std::string TMockBlueZ::AddDevice(const std::string& adapter, const std::string& address,
                                  const std::string& name) {
    TDriver driver;
    sd_bus_message* call = driver.NewCall("org.bluez", "/", "org.bluez.Mock", "AddDevice");
    sd_bus_message_append(call, "sss", adapter.c_str(), address.c_str(), name.c_str());
    driver.Require(driver.Send(call), "AddDevice");
    // The path is computed here, not read from the reply, so DevicePath has to match the mock's
    // own naming.
    return DevicePath(adapter, address);
}

std::string TMockBlueZ::AddNamelessDevice(const std::string& adapter, const std::string& address,
                                          std::uint32_t cod) {
    // The class is sent as u and RSSI as n (-60); no Name or Alias is given.
    return AddDeviceWith(adapter, address, {{"Class", cod}, {"RSSI", std::int16_t{-60}}});
}

std::string TMockBlueZ::AddDeviceWith(const std::string& adapter, const std::string& address,
                                      const std::vector<TMockProperty>& properties) {
    const std::string path = DevicePath(adapter, address);
    // Address always comes first, followed by the caller's properties in their order.
    std::vector<TMockProperty> all{{"Address", address}};
    all.insert(all.end(), properties.begin(), properties.end());
    {
        TDriver driver;
        sd_bus_message* call = driver.NewCall("org.bluez", "/", MockInterface, "AddObject");
        sd_bus_message_append(call, "ss", path.c_str(), "org.bluez.Device1");
        AppendProperties(call, all);
        // The empty a(ssss) means the added object gets no extra methods.
        sd_bus_message_append(call, "a(ssss)", 0);
        driver.Require(driver.Send(call), "AddObject");
    }
    TDriver driver;
    // AddObject alone announces nothing. This emits ObjectManager.InterfacesAdded from "/" with
    // the same properties, so clients watching for new objects see the device.
    sd_bus_message* call = driver.NewCall("org.bluez", "/", MockInterface, "EmitSignal");
    sd_bus_message_append(call, "sss", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", "oa{sa{sv}}");
    // The signal arguments go in an av: first v(o) with the path, then v(a{sa{sv}}) holding one
    // entry for org.bluez.Device1. The four closes end the entry, the array, the variant and the
    // av.
    sd_bus_message_open_container(call, 'a', "v");
    sd_bus_message_append(call, "v", "o", path.c_str());
    sd_bus_message_open_container(call, 'v', "a{sa{sv}}");
    sd_bus_message_open_container(call, 'a', "{sa{sv}}");
    sd_bus_message_open_container(call, 'e', "sa{sv}");
    sd_bus_message_append(call, "s", "org.bluez.Device1");
    AppendProperties(call, all);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    driver.Require(driver.Send(call), "EmitSignal");
    return path;
}

void TMockBlueZ::UpdateDevice(const std::string& path, const std::vector<TMockProperty>& properties) {
    // The mock's UpdateProperties cannot announce a dictionary; its Set can, one property at a time.
    for (const TMockProperty& property : properties) {
        TDriver driver;
        sd_bus_message* call =
            driver.NewCall("org.bluez", path.c_str(), "org.freedesktop.DBus.Properties", "Set");
        sd_bus_message_append(call, "ss", "org.bluez.Device1", property.Name.c_str());
        std::visit([call](const auto& value) { AppendValue(call, value); }, property.Value);
        driver.Require(driver.Send(call), "Set");
    }
}

// SIGNATURE is both the variant's contents type and the format for the variadic values. For
// example, passing "b", 1 with name "Powered" sets a boolean.
void TMockBlueZ::SetProperty(const std::string& path, const char* interface, const char* name,
                             const char* signature, ...) {
    TDriver driver;
    // UpdateProperties takes the interface and an a{sv}; here that dictionary has a single entry.
    sd_bus_message* call = driver.NewCall("org.bluez", path.c_str(), MockInterface, "UpdateProperties");
    sd_bus_message_append(call, "s", interface);
    sd_bus_message_open_container(call, 'a', "{sv}");
    sd_bus_message_open_container(call, 'e', "sv");
    sd_bus_message_append(call, "s", name);
    sd_bus_message_open_container(call, 'v', signature);
    va_list arguments;
    va_start(arguments, signature);
    sd_bus_message_appendv(call, signature, arguments);
    va_end(arguments);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    sd_bus_message_close_container(call);
    driver.Require(driver.Send(call), "UpdateProperties");
}

TMockDiscoveryFilter TMockBlueZ::DiscoveryFilter(const std::string& adapterPath) {
    TDriver driver;
    sd_bus_message* call =
        driver.NewCall("org.bluez", adapterPath.c_str(), "org.freedesktop.DBus.Properties", "Get");
    sd_bus_message_append(call, "ss", "org.bluez.Adapter1", "DiscoveryFilter");
    driver.Require(driver.Send(call), "Get DiscoveryFilter");
    // The filter is a dictionary once set; before that the mock holds no dictionary at all.
    sd_bus_message* reply = driver.Reply();
    TMockDiscoveryFilter filter;
    // When the property is not a dictionary, the filter comes back empty: Transport "" and
    // DuplicateData unset.
    if (sd_bus_message_enter_container(reply, 'v', "a{sv}") <= 0 ||
        sd_bus_message_enter_container(reply, 'a', "{sv}") <= 0)
        return filter;
    // Only Transport and DuplicateData are read; any other entry's variant is skipped so that the
    // next entry can be entered.
    while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
        const char* key = nullptr;
        const char* transport = nullptr;
        int duplicates = 0;
        sd_bus_message_read(reply, "s", &key);
        if (std::string(key) == "Transport" && sd_bus_message_read(reply, "v", "s", &transport) > 0)
            filter.Transport = transport;
        else if (std::string(key) == "DuplicateData" && sd_bus_message_read(reply, "v", "b", &duplicates) > 0)
            filter.DuplicateData = duplicates != 0;
        else
            sd_bus_message_skip(reply, "v");
        // Leaving the entry is needed before the next enter_container can see the following dict
        // entry.
        sd_bus_message_exit_container(reply);
    }
    return filter;
}

bool TMockBlueZ::Discovering(const std::string& adapterPath) {
    TDriver driver;
    int discovering = 0;
    sd_bus_message* call =
        driver.NewCall("org.bluez", adapterPath.c_str(), "org.freedesktop.DBus.Properties", "Get");
    sd_bus_message_append(call, "ss", "org.bluez.Adapter1", "Discovering");
    // A failed Get, or a reply that is not v(b), throws rather than returning false.
    driver.Require(driver.Send(call) && sd_bus_message_read(driver.Reply(), "v", "b", &discovering) > 0,
                   "Get Discovering");
    return discovering != 0;
}

// Polls Discovering every 50 ms for up to about 60 seconds, each time over a new connection. A Get
// error throws out of the wait.
bool TMockBlueZ::WaitUntilDiscovering(const std::string& adapterPath) {
    return WaitUntil([&] { return Discovering(adapterPath); });
}

} // namespace orvelle::test
