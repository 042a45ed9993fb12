// libFuzzer target over the variable-length integer reader: the input is read as a sequence of
// encoded integers. The buffer holds the input and ten zero bytes after it, the most one read can
// need, so each read that starts inside the input has its bytes; a read must advance by 1 to 10
// bytes, and a value read back from its own encoding must come out unchanged.
#include "kavoutils.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

constexpr std::size_t LongestEncoding = 10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> buffer(size + LongestEncoding, 0);
    if (size > 0)
        std::memcpy(buffer.data(), data, size);
    unsigned char* cursor = buffer.data();
    while (cursor < buffer.data() + size) {
        unsigned char* start = cursor;
        const std::uint64_t value = NetReadVarUInt(&cursor);
        const std::ptrdiff_t advance = cursor - start;
        Check(advance >= 1 && advance <= static_cast<std::ptrdiff_t>(LongestEncoding));
        unsigned char encoded[LongestEncoding];
        unsigned char* writer = encoded;
        NetWritVarUInt(&writer, value);
        const std::ptrdiff_t written = writer - encoded;
        Check(written >= 1 && written <= static_cast<std::ptrdiff_t>(LongestEncoding));
        unsigned char* reader = encoded;
        Check(NetReadVarUInt(&reader) == value && reader == writer);
        // The writer's encoding is the shortest, so it never takes more bytes than the one read.
        Check(written <= advance);
    }
    return 0;
}
