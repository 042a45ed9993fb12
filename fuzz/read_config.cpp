// libFuzzer target over the configuration reader: the first line of the input is the key, the rest
// the file's bytes, read through an anonymous in-memory file. Besides crashes and overruns it stops on
// a value that no well-formed lookup can give: one longer than a line, holding a comment, or not
// found in the file's text.
#include "kavoutils.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The reader's line buffer, which also holds the value it returns.
constexpr std::size_t LineSize = 1024;
const char* const Default = "default";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // A key holds no line feed, since a key is one word.
    const std::size_t split = input.find('\n');
    const std::string key(input.substr(0, split == std::string_view::npos ? size : split));
    const std::string_view text =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    const int file = memfd_create("config", 0);
    if (file < 0)
        return 0;
    if (!text.empty() && write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        close(file);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(file);
    const char* value = ReadConfig(path.c_str(), key.c_str(), Default);
    if (value != Default) {
        const std::size_t length = std::strlen(value);
        Check(length < LineSize);
        Check(std::strchr(value, '#') == nullptr);
        // Only a carriage return before a line feed is dropped, and a value ends at its line's end.
        Check(text.find(std::string_view(value, length)) != std::string_view::npos);
    }
    close(file);
    return 0;
}
