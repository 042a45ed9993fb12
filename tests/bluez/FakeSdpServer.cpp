// The scripted SDP server of the client tests and its PDU helpers.
#include "FakeSdpServer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace orvelle::test {

// SOCK_SEQPACKET keeps datagram boundaries, so each recv in the server thread takes exactly one
// request. The thread starts last, after FClient and FServer are set, and runs one step per
// request. FRequests is written only by this thread and read only after Requests() joins it.
TFakeSdpServer::TFakeSdpServer(std::vector<TSdpStep> script, int receiveTimeoutMs, int cancel)
    : FScript(std::move(script)) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("socketpair failed");
    FClient = std::make_unique<TSeqPacketTransport>(pair[0], receiveTimeoutMs, cancel);
    FServer = pair[1];
    FThread = std::thread([this] {
        for (const auto& step : FScript) {
            std::string request(70000, '\0');
            const ssize_t size = recv(FServer, request.data(), request.size(), 0);
            // Zero means the client's end was closed, which ends the script early.
            if (size <= 0)
                break;
            request.resize(static_cast<std::size_t>(size));
            FRequests.push_back(request);
            const auto answer = step(request);
            if (!answer)
                break;
            send(FServer, answer->data(), answer->size(), MSG_NOSIGNAL);
        }
        // Shutting down after the last step, or an early stop, lets the client see the end close
        // instead of waiting out its receive timeout.
        shutdown(FServer, SHUT_RDWR);
    });
}

// Joins the thread through Requests() before closing the server end it reads from; destroying a
// still joinable std::thread would end the program.
TFakeSdpServer::~TFakeSdpServer() {
    Requests();
    close(FServer);
}

const std::vector<std::string>& TFakeSdpServer::Requests() {
    // The server may still wait for a request the client gave up sending: closing the client's end
    // wakes it.
    FClient.reset();
    // A second call finds the thread already joined and returns the same list.
    if (FThread.joinable())
        FThread.join();
    return FRequests;
}

// Bytes 1 and 2, big-endian; at() throws for a PDU shorter than three bytes.
std::uint16_t TransactionOf(const std::string& pdu) {
    return static_cast<std::uint16_t>((static_cast<unsigned char>(pdu.at(1)) << 8) |
                                      static_cast<unsigned char>(pdu.at(2)));
}

std::string Response(std::uint16_t transaction, const std::string& lists, const std::string& continuation) {
    // The parameter length counts the two-byte list length, the lists, the one-byte continuation
    // length and the continuation. For example, 10 bytes of lists with no continuation give 13.
    const std::size_t parameters = 2 + lists.size() + 1 + continuation.size();
    std::string pdu{char{0x07},
                    static_cast<char>(transaction >> 8),
                    static_cast<char>(transaction & 0xFF),
                    static_cast<char>(parameters >> 8),
                    static_cast<char>(parameters & 0xFF),
                    static_cast<char>(lists.size() >> 8),
                    static_cast<char>(lists.size() & 0xFF)};
    // The continuation length is cast to one char, so it holds only for continuations of up to 255
    // bytes.
    return pdu + lists + static_cast<char>(continuation.size()) + continuation;
}

TSdpStep Answer(std::string lists, std::string continuation) {
    return [lists = std::move(lists), continuation = std::move(continuation)](const std::string& request) {
        // Echoes the request's transaction id, whatever the client chose.
        return std::optional<std::string>(Response(TransactionOf(request), lists, continuation));
    };
}

TSdpStep Raw(std::string datagram) {
    return
        [datagram = std::move(datagram)](const std::string&) { return std::optional<std::string>(datagram); };
}

} // namespace orvelle::test
