// A one-way signal that a thread has been asked to terminate, as a descriptor that a blocking wait can
// poll together with its socket, so that the request ends the wait at once.
#pragma once

#include "base/FileDescriptor.h"

namespace orvelle {

class TTerminationEvent {
public:
    // Raises EOrvelleError when the system has no event descriptor left to give.
    TTerminationEvent();

    // From any thread: makes the descriptor readable, for good.
    void Raise();

    // Readable (POLLIN) once Raise has been called.
    int Descriptor() const { return FEvent.Get(); }

private:
    TFileDescriptor FEvent;
};

} // namespace orvelle
