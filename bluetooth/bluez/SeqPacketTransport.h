// The packet transport over a connected SOCK_SEQPACKET socket: an L2CAP channel to a device's SDP
// server in the program, one end of a socket pair in the tests.
#pragma once

#include "base/FileDescriptor.h"
#include "bluetooth/bluez/KernelBluetooth.h"
#include "bluetooth/bluez/PacketTransport.h"

#include <memory>
#include <optional>

namespace orvelle {

class TSeqPacketTransport final : public TPacketTransport {
public:
    // Takes over SOCKET (closed by the destructor); a receive that waits longer than
    // RECEIVE_TIMEOUT_MS fails with leTimedOut. Once CANCEL (a termination event's descriptor, or -1
    // for none) is readable, a receive fails at once with leOperationAborted, also one that waits.
    TSeqPacketTransport(int socket, int receiveTimeoutMs, int cancel = -1);

    bool Send(std::string_view packet) override;
    bool Receive(std::string& packet, std::chrono::milliseconds longest) override;

private:
    TFileDescriptor FSocket;
    int FReceiveTimeoutMs;
    int FCancel;
};

// Waits until SOCKET is ready for EVENTS, at most TIMEOUT_MS. False with the last error set:
// leTimedOut when the time is up, leOperationAborted as soon as CANCEL (or -1 for none) is readable.
bool WaitForSocket(int socket, short events, int timeoutMs, int cancel);

// Opens an L2CAP channel to the SDP server (PSM 1) of the device at ADDRESS, through the local adapter
// whose address is ADAPTER (through the kernel's choice when none). Null, with the last error set, when
// the socket cannot be bound to the adapter, or the connection is not made within CONNECT_TIMEOUT_MS
// or CANCEL becomes readable first.
std::unique_ptr<TSeqPacketTransport> ConnectSdpServer(const kernel::TBdAddr& address,
                                                      const std::optional<kernel::TBdAddr>& adapter,
                                                      int connectTimeoutMs, int receiveTimeoutMs, int cancel);

} // namespace orvelle
