// libFuzzer target over the session file loader as the program runs it: the file opened by its path
// and read in pieces through the line windows, and the same bytes handed over in pieces of any size.
// Each must give what the whole text gives: the same rejection, or a state with the same text.
#include "base/Utils.h"
#include "inventory/SessionFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace {

std::optional<std::string> TextOf(const std::unique_ptr<orvelle::TSessionState>& state) {
    if (!state)
        return std::nullopt;
    const orvelle::TDeviceListLock guard(state->DeviceList());
    return orvelle::ComponentToText(*state);
}

// A file in memory that every input is written to, named by a path as the session file is.
int SessionFile() {
    static const int file = memfd_create("session", MFD_CLOEXEC);
    if (file < 0)
        std::abort();
    return file;
}

} // namespace

// The clock at construction fills absent FirstSeen values; a fixed clock keeps the texts comparable.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvelle::SetClock([] { return std::int32_t{1133946400}; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::string> whole = TextOf(orvelle::ComponentFromText(text));

    const int file = SessionFile();
    if (ftruncate(file, 0) != 0 || pwrite(file, text.data(), text.size(), 0) != static_cast<ssize_t>(size))
        std::abort();
    if (TextOf(orvelle::LoadComponentFromFile("/proc/self/fd/" + std::to_string(file))) != whole)
        std::abort();

    // Pieces of 1 to 4096 bytes, their sizes following from the input's length.
    std::size_t offset = 0;
    std::uint32_t state = static_cast<std::uint32_t>(size);
    const auto pieces = [&](char* buffer, std::size_t room) -> std::optional<std::size_t> {
        state = state * 1103515245u + 12345u;
        const std::size_t count = std::min({room, std::size_t{1} + (state >> 8) % 4096, size - offset});
        if (count > 0)
            std::memcpy(buffer, text.data() + offset, count);
        offset += count;
        return count;
    };
    if (TextOf(orvelle::ComponentFromSource(pieces)) != whole)
        std::abort();
    return 0;
}
