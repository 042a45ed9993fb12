// Maps the Bluetooth socket calls' errno values onto the platform layer's last-error numbers.
#include "bluetooth/bluez/ErrnoError.h"

#include "base/LastError.h"

#include <cerrno>

namespace orvelle {

// Folds related errno values into one last-error number each; any value not listed, zero included,
// becomes leBluetoothFailure. For example, both ETIMEDOUT and EAGAIN give leTimedOut.
std::uint32_t LastErrorOfErrno(int errorNumber) {
    switch (errorNumber) {
    case EAFNOSUPPORT:
    case EPROTONOSUPPORT:
    case ESOCKTNOSUPPORT:
        return leNoBluetoothSockets;
    case EACCES:
    case EPERM:
        return lePermissionDenied;
    case ETIMEDOUT:
    case EAGAIN:
        return leTimedOut;
    case ECONNREFUSED:
    case ECONNRESET:
        return leConnectionRefused;
    case EHOSTDOWN:
    case EHOSTUNREACH:
        return leHostDown;
    case ENETDOWN:
        return leAdapterPoweredOff;
    case ENODEV:
        return leNoAdapter;
    case ENOMEM:
    case ENOBUFS:
        return leNotEnoughMemory;
    default:
        return leBluetoothFailure;
    }
}

// Sets CODE as the last error and returns false, so a failing path can end with return
// FailWith(code).
bool FailWith(std::uint32_t code) {
    SetLastError(code);
    return false;
}

// Pass errno straight after the failed call, before another call can overwrite it.
bool FailWithErrno(int errorNumber) {
    return FailWith(LastErrorOfErrno(errorNumber));
}

} // namespace orvelle
