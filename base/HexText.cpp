// Hexadecimal digits of bytes.
#include "base/HexText.h"

#include <cstdint>

namespace orvelle {

// Any character other than the digits 0-9, A-F and a-f gives -1; 'b' gives 11.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string HexText(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * bytes.size());
    for (const char byte : bytes) {
        // The cast keeps a byte above 0x7F from giving a negative index where char is signed; byte
        // 0xA7 gives 'A', then '7'.
        text += Digits[std::uint8_t(byte) >> 4];
        text += Digits[std::uint8_t(byte) & 0xF];
    }
    return text;
}

} // namespace orvelle
