// One inquiry pass through the BlueZ daemon: discovery on the first powered adapter for a time window,
// and the devices seen during it.
#pragma once

#include "bluetooth/Platform.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orvelle {

// What a pass found: the address of the adapter that scanned (none when the daemon gave none) and the
// devices heard.
struct TInquiryOutcome {
    std::optional<std::uint64_t> Adapter;
    std::vector<TInquiryResult> Seen;
};

// Runs discovery over the transports of FILTER for WINDOW (or until STOP returns true, polled every
// few tenths of a second) and stores, in the order first heard, each device that was added or whose
// advertised or inquiry data (signal strength, TX power, manufacturer or service data, flags) was
// reported in that time. The daemon is asked to report a device again at each advertisement, so that
// a device in range is heard in every pass. Names are the devices' own (not the daemon's alias), in
// UTF-8 as the bus carries them. Each call to the daemon gives up after BUS_TIMEOUT. False with the
// last error set when the daemon, an adapter or the bus fails.
bool RunInquiry(std::chrono::milliseconds window, std::chrono::milliseconds busTimeout,
                TTransportFilter filter, const std::function<bool()>& stop, TInquiryOutcome& outcome);

} // namespace orvelle
