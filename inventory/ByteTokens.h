// Byte-text string tokens (service records, manufacturer data) decoded 64 bytes at a time with
// AVX-512 where the processor has it: a record is mostly short "#code" escapes and single quoted
// characters, which a byte-at-a-time decoder spends most of a load on. Only the common forms are
// taken; any other token is left to the tokenizer's general decoder, which decides it.
#pragma once

#include <array>
#include <cstddef>

namespace orvelle {

// Whether this processor has the instructions DecodeByteToken uses (AVX-512 BW, VBMI and VBMI2). Without
// them DecodeByteToken takes no token.
bool ByteTokensSupported();

struct TByteToken {
    // The position after the token, or none when the token was not taken.
    const char* End = nullptr;
    std::size_t Length = 0;
};

// Decodes the token at IN (a quote or a '#', before END) to bytes at OUT through CODEPAGE when it
// consists only of quoted parts of bytes from 0x20 to 0x7F and escapes of one to four digits. Up to
// 127 bytes after END are read, and up to 64 bytes are written beyond the token's bytes at OUT.
TByteToken DecodeByteToken(const char* in, const char* end, char* out,
                           const std::array<char, 0x10000>& codePage);

} // namespace orvelle
