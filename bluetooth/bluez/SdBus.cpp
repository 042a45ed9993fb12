// The sd-bus wrapper: connection, blocking calls, signal matches and the pump, and the mapping of bus
// failures onto the last errors an operator can act on.
#include "bluetooth/bluez/SdBus.h"

#include "base/LastError.h"
#include "bluetooth/bluez/ErrnoError.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace orvelle {

namespace {

// A failure of our side of the bus, without an error from the peer.
constexpr sd_bus_error NoPeerError{};

// Errors the BlueZ daemon and the bus itself answer with, and what they mean to an operator.
struct TBusErrorMeaning {
    const char* Name;
    std::uint32_t Code;
};

constexpr TBusErrorMeaning BusErrorMeanings[] = {
    {"org.freedesktop.DBus.Error.ServiceUnknown", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", leBluetoothServiceMissing},
    // The daemon is started on demand by the bus (D-Bus activation) where its package installs it so:
    // when it is not running and cannot be started, the bus answers with why the start failed.
    {"org.freedesktop.DBus.Error.Spawn.ExecFailed", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ForkFailed", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ChildExited", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ChildSignaled", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.Failed", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.FailedToSetup", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ConfigInvalid", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ServiceNotValid", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.ServiceNotFound", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.PermissionsInvalid", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.Spawn.FileInvalid", leBluetoothServiceMissing},
    // With systemd the bus has the service manager start the daemon's unit, which fails when the unit
    // is disabled (its bus alias is missing), masked, broken or refuses to be started this way.
    {"org.freedesktop.systemd1.NoSuchUnit", leBluetoothServiceMissing},
    {"org.freedesktop.systemd1.UnitMasked", leBluetoothServiceMissing},
    {"org.freedesktop.systemd1.LoadFailed", leBluetoothServiceMissing},
    {"org.freedesktop.systemd1.JobFailed", leBluetoothServiceMissing},
    {"org.freedesktop.systemd1.OnlyByDependency", leBluetoothServiceMissing},
    {"org.freedesktop.DBus.Error.UnknownObject", leNoAdapter},
    {"org.freedesktop.DBus.Error.UnknownMethod", leNoAdapter},
    {"org.freedesktop.DBus.Error.AccessDenied", lePermissionDenied},
    {"org.bluez.Error.NotAuthorized", lePermissionDenied},
    {"org.freedesktop.DBus.Error.NoReply", leTimedOut},
    {"org.freedesktop.DBus.Error.Timeout", leTimedOut},
    {"org.bluez.Error.NotReady", leAdapterPoweredOff},
    {"org.bluez.Error.Failed", leBluetoothFailure},
};

} // namespace

TBusMessage& TBusMessage::operator=(TBusMessage&& other) noexcept {
    if (this != &other) {
        sd_bus_message_unref(FMessage);
        FMessage = other.FMessage;
        other.FMessage = nullptr;
    }
    return *this;
}

std::uint32_t LastErrorOfBusFailure(int result, const sd_bus_error& error) {
    // The name is tested directly rather than through sd_bus_error_is_set so that the compiler sees
    // that strcmp never gets a null pointer.
    if (const char* name = error.name; name != nullptr) {
        for (const auto& meaning : BusErrorMeanings)
            if (std::strcmp(name, meaning.Name) == 0)
                return meaning.Code;
        return leBluetoothFailure;
    }
    // Without a system bus there is no Bluetooth service either.
    switch (-result) {
    case ENOENT:
    case ECONNREFUSED:
    case ENOTCONN:
    case ECONNRESET:
        return leBluetoothServiceMissing;
    default:
        return LastErrorOfErrno(-result);
    }
}

TSystemBus::TSystemBus(std::chrono::milliseconds callTimeout) : FCallTimeout(callTimeout) {}

TSystemBus::~TSystemBus() {
    // Matches hold pointers to the handlers: drop the connection, and with it the matches, first.
    // Nothing is left to flush (every call waited for its reply), and a flush would wait, without a
    // time-out, for a bus that hangs to finish accepting the connection.
    sd_bus_close_unref(FBus);
}

bool TSystemBus::Open() {
    int result = sd_bus_open_system(&FBus);
    if (result < 0) {
        FBus = nullptr;
        SetLastError(LastErrorOfBusFailure(result, NoPeerError));
        return false;
    }
    // sd-bus finishes the connection's authentication and greeting inside the first call, without a
    // time-out of ours: wait for them here, bounded like a call.
    const auto deadline = std::chrono::steady_clock::now() + FCallTimeout;
    while ((result = sd_bus_is_ready(FBus)) == 0) {
        result = sd_bus_process(FBus, nullptr);
        if (result > 0)
            continue;
        const auto left = deadline - std::chrono::steady_clock::now();
        if (result == 0 && left <= left.zero()) {
            SetLastError(leTimedOut);
            return false;
        }
        if (result == 0)
            result = sd_bus_wait(FBus, std::chrono::duration_cast<std::chrono::microseconds>(left).count());
        if (result < 0 && result != -EINTR)
            break;
    }
    if (result < 0) {
        SetLastError(LastErrorOfBusFailure(result, NoPeerError));
        return false;
    }
    return true;
}

bool TSystemBus::Call(const char* destination, const char* path, const char* interface, const char* method,
                      const std::function<int(sd_bus_message*)>& build, TBusMessage& reply) {
    TBusMessage call;
    TBusError error;
    int result = sd_bus_message_new_method_call(FBus, call.Out(), destination, path, interface, method);
    if (result >= 0 && build)
        result = build(call.Get());
    if (result >= 0)
        result =
            sd_bus_call(FBus, call.Get(), std::uint64_t(FCallTimeout.count()), &error.Error, reply.Out());
    if (result < 0) {
        SetLastError(LastErrorOfBusFailure(result, error.Error));
        return false;
    }
    return true;
}

int TSystemBus::Dispatch(sd_bus_message* message, void* handler, sd_bus_error*) {
    (*static_cast<TSignalHandler*>(handler))(message);
    return 0;
}

bool TSystemBus::AddMatch(const std::string& match, TSignalHandler handler) {
    FHandlers.push_back(std::make_unique<TSignalHandler>(std::move(handler)));
    const int result =
        sd_bus_add_match(FBus, nullptr, match.c_str(), &TSystemBus::Dispatch, FHandlers.back().get());
    if (result < 0) {
        SetLastError(LastErrorOfBusFailure(result, NoPeerError));
        return false;
    }
    return true;
}

bool TSystemBus::Pump(std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds slice,
                      const std::function<bool()>& stop) {
    using namespace std::chrono;
    for (;;) {
        int result;
        while ((result = sd_bus_process(FBus, nullptr)) > 0) {
        }
        const auto now = steady_clock::now();
        if (result >= 0 && (now >= deadline || (stop && stop())))
            return true;
        if (result >= 0)
            result = sd_bus_wait(
                FBus,
                duration_cast<microseconds>(std::min<steady_clock::duration>(deadline - now, slice)).count());
        if (result < 0 && result != -EINTR) {
            SetLastError(LastErrorOfBusFailure(result, NoPeerError));
            return false;
        }
    }
}

} // namespace orvelle
