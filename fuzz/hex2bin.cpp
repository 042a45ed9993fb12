// libFuzzer target over the hex text decoder: the first two bytes give the byte count (from -2 to
// 509), the rest is the text, NUL-terminated at its first zero byte. The output buffer has exactly
// the count's size, so writing past it is an overrun; every written byte must also agree with the
// digits it comes from.
#include "kavoutils.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// The digit's value as the standard library reads hexadecimal, 0 for any other character.
unsigned DigitValue(char c) {
    unsigned value = 0;
    std::from_chars(&c, &c + 1, value, 16);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const int count = (data[0] << 8 | data[1]) % 512 - 2;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t length = std::strlen(text.c_str());
    const std::size_t outSize = count > 0 ? static_cast<std::size_t>(count) : 0;
    const auto out = std::make_unique<unsigned char[]>(outSize);
    Hex2Bin(text.c_str(), out.get(), count);
    // Byte i comes from characters 2i and 2i+1 when both are there, and is 0 otherwise.
    for (std::size_t i = 0; i < outSize; ++i) {
        const unsigned expected =
            2 * i + 1 < length ? DigitValue(text[2 * i]) * 16 + DigitValue(text[2 * i + 1]) : 0u;
        Check(out[i] == expected);
    }
    return 0;
}
