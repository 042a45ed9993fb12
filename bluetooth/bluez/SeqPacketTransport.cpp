// Datagram send and receive with a time-out over a SOCK_SEQPACKET socket, and the L2CAP connect to a
// device's SDP server.
#include "bluetooth/bluez/SeqPacketTransport.h"

#include "base/LastError.h"
#include "bluetooth/bluez/ErrnoError.h"

#include <endian.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orvelle {

namespace {

// Large enough for the longest SDP PDU (5 header bytes and 65535 parameter bytes) and one byte more,
// so that a longer datagram arrives cut and fails the length checks instead of passing as shorter.
constexpr std::size_t ReceiveBufferSize = 5 + 65535 + 1;

} // namespace

bool WaitForSocket(int socket, short events, int timeoutMs, int cancel) {
    // A negative descriptor is left out by poll.
    pollfd entries[2]{{cancel, POLLIN, 0}, {socket, events, 0}};
    for (;;) {
        const int ready = poll(entries, 2, timeoutMs);
        if (ready > 0 && entries[0].revents != 0)
            return FailWith(leOperationAborted);
        if (ready > 0)
            return true;
        if (ready == 0)
            return FailWithErrno(ETIMEDOUT);
        if (errno != EINTR)
            return FailWithErrno(errno);
    }
}

TSeqPacketTransport::TSeqPacketTransport(int socket, int receiveTimeoutMs, int cancel)
    : FSocket(socket), FReceiveTimeoutMs(receiveTimeoutMs), FCancel(cancel) {}

bool TSeqPacketTransport::Send(std::string_view packet) {
    const ssize_t sent = send(FSocket.Get(), packet.data(), packet.size(), MSG_NOSIGNAL);
    if (sent < 0)
        return FailWithErrno(errno);
    return static_cast<std::size_t>(sent) == packet.size() || FailWithErrno(EMSGSIZE);
}

bool TSeqPacketTransport::Receive(std::string& packet, std::chrono::milliseconds longest) {
    const auto timeoutMs = std::clamp<std::chrono::milliseconds::rep>(longest.count(), 0, FReceiveTimeoutMs);
    if (!WaitForSocket(FSocket.Get(), POLLIN, int(timeoutMs), FCancel))
        return false;
    packet.resize(ReceiveBufferSize);
    const ssize_t received = recv(FSocket.Get(), packet.data(), packet.size(), MSG_DONTWAIT);
    if (received < 0)
        return FailWithErrno(errno);
    // A zero-length read on a connected sequenced-packet socket is the peer's hang-up.
    if (received == 0)
        return FailWithErrno(ECONNRESET);
    packet.resize(static_cast<std::size_t>(received));
    return true;
}

std::unique_ptr<TSeqPacketTransport> ConnectSdpServer(const kernel::TBdAddr& address,
                                                      const std::optional<kernel::TBdAddr>& adapter,
                                                      int connectTimeoutMs, int receiveTimeoutMs,
                                                      int cancel) {
    const int socket =
        ::socket(AF_BLUETOOTH, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, kernel::BluetoothProtocolL2cap);
    if (socket < 0) {
        FailWithErrno(errno);
        return nullptr;
    }
    auto transport = std::make_unique<TSeqPacketTransport>(socket, receiveTimeoutMs, cancel);

    if (adapter) {
        kernel::TSockAddrL2 local{};
        local.Family = AF_BLUETOOTH;
        local.Address = *adapter;
        if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) < 0) {
            FailWithErrno(errno);
            return nullptr;
        }
    }
    kernel::TSockAddrL2 target{};
    target.Family = AF_BLUETOOTH;
    target.Psm = htole16(kernel::SdpPsm);
    target.Address = address;
    if (connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return transport;
    if (errno != EINPROGRESS) {
        FailWithErrno(errno);
        return nullptr;
    }
    if (!WaitForSocket(socket, POLLOUT, connectTimeoutMs, cancel))
        return nullptr;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &size) < 0)
        error = errno;
    if (error != 0) {
        FailWithErrno(error);
        return nullptr;
    }
    return transport;
}

} // namespace orvelle
