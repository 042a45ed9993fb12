// The termination event over an eventfd: a counter that stays readable once written.
#include "bluetooth/TerminationEvent.h"

#include "base/Errors.h"

#include <sys/eventfd.h>

#include <cstdint>

namespace orvelle {

TTerminationEvent::TTerminationEvent() : FEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!FEvent.Valid())
        throw EOrvelleError("Unable to create the termination event.");
}

void TTerminationEvent::Raise() {
    const std::uint64_t one = 1;
    // Only a counter at its maximum refuses the write, and that counter is readable already.
    [[maybe_unused]] const ssize_t written = write(FEvent.Get(), &one, sizeof one);
}

} // namespace orvelle
