// The mapping of the bus's and the daemon's error names onto the last errors whose texts tell an
// operator what to mend.
#include "base/LastError.h"
#include "bluetooth/bluez/SdBus.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvelle::test {
namespace {

// One row: the error name the peer replies with, and the last error expected for it.
struct TBusErrorCase {
    const char* Name;
    std::uint32_t Expected;
};

// gtest calls this to print a row by its error name in failure output.
void PrintTo(const TBusErrorCase& row, std::ostream* out) {
    *out << row.Name;
}

class BusErrorTest : public ::testing::TestWithParam<TBusErrorCase> {};

// Every row passes the same -EIO as the failing return value, so the expected codes can differ
// only through the error name. The third field of sd_bus_error is 0, marking the name and message
// as not owned by the error.
TEST_P(BusErrorTest, ErrorNameGivesTheOperatorsText) {
    sd_bus_error error{GetParam().Name, "as the peer put it", 0};
    const std::uint32_t code = LastErrorOfBusFailure(-EIO, error);
    // On a mismatch, the text of the code actually returned is printed.
    EXPECT_EQ(code, GetParam().Expected) << LastErrorText(code);
}

constexpr std::uint32_t Missing = leBluetoothServiceMissing;

// Every Spawn activation error, an unknown or unowned service name and the systemd unit errors
// share one code, Missing. UnknownObject maps to leNoAdapter, and the remaining names each map to
// the code in their row.
INSTANTIATE_TEST_SUITE_P(
    Names, BusErrorTest,
    ::testing::Values(TBusErrorCase{"org.freedesktop.DBus.Error.ServiceUnknown", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.NameHasNoOwner", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ExecFailed", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ForkFailed", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ChildExited", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ChildSignaled", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.Failed", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.FailedToSetup", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ConfigInvalid", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ServiceNotValid", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.ServiceNotFound", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.PermissionsInvalid", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Spawn.FileInvalid", Missing},
                      TBusErrorCase{"org.freedesktop.systemd1.NoSuchUnit", Missing},
                      TBusErrorCase{"org.freedesktop.systemd1.UnitMasked", Missing},
                      TBusErrorCase{"org.freedesktop.systemd1.LoadFailed", Missing},
                      TBusErrorCase{"org.freedesktop.systemd1.JobFailed", Missing},
                      TBusErrorCase{"org.freedesktop.systemd1.OnlyByDependency", Missing},
                      TBusErrorCase{"org.freedesktop.DBus.Error.UnknownObject", leNoAdapter},
                      TBusErrorCase{"org.freedesktop.DBus.Error.AccessDenied", lePermissionDenied},
                      TBusErrorCase{"org.bluez.Error.NotAuthorized", lePermissionDenied},
                      TBusErrorCase{"org.freedesktop.DBus.Error.NoReply", leTimedOut},
                      TBusErrorCase{"org.freedesktop.DBus.Error.Timeout", leTimedOut},
                      TBusErrorCase{"org.bluez.Error.NotReady", leAdapterPoweredOff},
                      TBusErrorCase{"org.bluez.Error.Failed", leBluetoothFailure},
                      TBusErrorCase{"org.bluez.Error.InProgress", leBluetoothFailure}),
    [](const auto& row) {
        // gtest accepts only letters, digits and underscores in parameter names, so dots become
        // underscores; the names stay distinct because each row's error name differs.
        std::string name = row.param.Name;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

} // namespace
} // namespace orvelle::test
