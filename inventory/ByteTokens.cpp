// Byte-text tokens decoded a block of 64 bytes at a time: the bytes are classified into masks, the
// quoted parts found by the running parity of the quotes, each escape's code computed at the place of
// its '#' from the digits after it, and the output bytes (one for each quoted byte, doubled quote and
// escape) gathered into place by one compress.
#include "inventory/ByteTokens.h"

#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#define ORVELLE_BYTE_TOKENS 1
#endif

namespace orvelle {

#if defined(ORVELLE_BYTE_TOKENS)

namespace {

bool CpuHasByteTokenInstructions() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
           __builtin_cpu_supports("pclmul");
}

// The bits below COUNT (all of them from 64 on, none for COUNT 0 or less).
std::uint64_t BitsBelow(std::ptrdiff_t count) {
    if (count >= 64)
        return ~std::uint64_t{0};
    return count <= 0 ? 0 : (std::uint64_t{1} << count) - 1;
}

// Bit i set when an odd number of the bits 0 to i of MASK are: MASK multiplied, without carries, by
// a word of ones.
__attribute__((target("pclmul"))) std::uint64_t PrefixParity(std::uint64_t mask) {
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(mask)), _mm_set1_epi8(-1), 0);
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
}

// For each count from one to five, the escapes followed by at least that many digits.
using TDigitRuns = std::array<std::uint64_t, 5>;

// The values of the digits at the 64 places from BYTES on (any value where there is no digit).
__attribute__((target("avx512f,avx512bw"))) __m512i DigitValues(const char* bytes) {
    return _mm512_sub_epi8(_mm512_loadu_si512(bytes), _mm512_set1_epi8('0'));
}

// The places of the 64 from BYTES on that hold a digit, among those of INTEXT.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t DigitsAt(const char* bytes, std::uint64_t inText) {
    return _mm512_cmple_epu8_mask(DigitValues(bytes), _mm512_set1_epi8(9)) & inText;
}

// VALUES times ten plus DIGITS, in each byte (modulo 256).
__attribute__((target("avx512f,avx512bw"))) __m512i TimesTenPlus(__m512i values, __m512i digits) {
    const __m512i twice = _mm512_add_epi8(values, values);
    const __m512i fiveTimes = _mm512_add_epi8(_mm512_add_epi8(twice, twice), values);
    return _mm512_add_epi8(_mm512_add_epi8(fiveTimes, fiveTimes), digits);
}

// The codes of the escapes whose '#' is at one of the 64 places from BYTES on, from their digits
// (RUNS), in bytes; the escapes whose code may not fit a byte (four digits, or three from 250 on) are
// added to LARGE.
__attribute__((target("avx512f,avx512bw"))) __m512i EscapeCodes(const char* bytes, const TDigitRuns& runs,
                                                                std::uint64_t& large) {
    const __m512i first = DigitValues(bytes + 1);
    const __m512i tens = _mm512_mask_blend_epi8(runs[1], first, TimesTenPlus(first, DigitValues(bytes + 2)));
    large |= runs[3] | (runs[2] & _mm512_cmpgt_epu8_mask(tens, _mm512_set1_epi8(24)));
    return _mm512_mask_blend_epi8(runs[2], tens, TimesTenPlus(tens, DigitValues(bytes + 3)));
}

// The code of the escape whose digits (COUNT of them, at most four) are at DIGITS.
unsigned EscapeCode(const char* digits, unsigned count) {
    unsigned code = 0;
    for (unsigned i = 0; i < count; ++i)
        code = code * 10 + static_cast<unsigned>(digits[i] - '0');
    return code;
}

__attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vbmi2,pclmul,bmi,popcnt"))) TByteToken
DecodeWithAvx512(const char* in, const char* end, char* out, const std::array<char, 0x10000>& codePage) {
    char* const start = out;
    // Whether the byte before the block is inside a quoted part, and whether it closes one.
    std::uint64_t insideBefore = 0;
    std::uint64_t closingBefore = 0;
    for (const char* block = in;;) {
        const std::ptrdiff_t left = end - block;
        const std::uint64_t inText = BitsBelow(left);
        const __m512i bytes = _mm512_loadu_si512(block);
        const std::uint64_t quotes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\'')) & inText;
        const std::uint64_t hashes = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('#')) & inText;
        const std::uint64_t plain =
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5F)) &
            inText;
        const std::uint64_t digits = DigitsAt(block, inText);

        const std::uint64_t parity = PrefixParity(quotes) ^ (insideBefore != 0 ? ~std::uint64_t{0} : 0);
        const std::uint64_t inside = parity & ~quotes;
        const std::uint64_t outside = ~parity & ~quotes;
        const std::uint64_t closing = quotes & ~parity;
        // A quote that opens a part right where one closed is a doubled quote: one quote of the text.
        const std::uint64_t doubled = quotes & parity & (closing << 1 | closingBefore);
        const std::uint64_t escapes = hashes & outside;
        // The digits of the bytes after the block, which the block's last escapes may reach.
        const std::uint64_t digitsAfter = DigitsAt(block + 64, BitsBelow(left - 64));
        TDigitRuns runs;
        std::uint64_t run = escapes;
#pragma GCC unroll 5
        for (unsigned count = 1; count <= 5; ++count) {
            run &= digits >> count | digitsAfter << (64 - count);
            runs[count - 1] = run;
        }
        std::uint64_t escapeDigits = 0;
#pragma GCC unroll 4
        for (unsigned count = 1; count <= 4; ++count)
            escapeDigits |= runs[count - 1] << count;
        // The token ends at the first byte outside the quoted parts that is neither an escape's '#'
        // nor one of its digits (the text's end included). Before it, places from 59 on are left to
        // the next block: the escapes taken end within this block, so the next never starts inside
        // the digits of one.
        const std::uint64_t others = outside & ~escapes & ~(digits & escapeDigits);
        const auto tokenEnd = static_cast<unsigned>(others != 0 ? __builtin_ctzll(others) : 64);
        const std::uint64_t taken = BitsBelow(tokenEnd < 64 ? tokenEnd : 59);
        const std::uint64_t anchors = (escapes | inside | doubled) & taken;
        const std::uint64_t unusual = (inside & ~plain) | (escapes & ~runs[0]) | runs[4];
        if ((unusual & taken) != 0)
            return {};

        std::uint64_t large = 0;
        const __m512i codes = EscapeCodes(block, runs, large);
        // Codes below 0x80 and from 0xA0 to 0xFF are their own byte in the code-page table; those from
        // 0x80 to 0x9F are controls, which the table maps elsewhere.
        const std::uint64_t controls = _mm512_cmplt_epu8_mask(
            _mm512_sub_epi8(codes, _mm512_set1_epi8(static_cast<char>(0x80))), _mm512_set1_epi8(0x20));
        const __m512i output = _mm512_mask_blend_epi8(escapes, bytes, codes);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(anchors, output));
        // The other codes, rare, are put right one by one.
        for (std::uint64_t places = escapes & anchors & (large | controls); places != 0;
             places &= places - 1) {
            const auto place = static_cast<unsigned>(__builtin_ctzll(places));
            unsigned count = 0;
            for (const std::uint64_t atLeast : runs)
                count += static_cast<unsigned>(atLeast >> place & 1);
            out[__builtin_popcountll(anchors & BitsBelow(place))] =
                codePage[EscapeCode(block + place + 1, count)];
        }
        out += __builtin_popcountll(anchors);
        if (tokenEnd < 64)
            return {block + tokenEnd, static_cast<std::size_t>(out - start)};
        // The next block starts at the first place not taken that gives a byte, or after this block:
        // never inside the digits of an escape taken.
        const std::uint64_t later = (escapes | inside | doubled) & ~taken;
        const auto next = static_cast<unsigned>(later != 0 ? __builtin_ctzll(later) : 64);
        insideBefore = parity >> (next - 1) & 1;
        closingBefore = closing >> (next - 1) & 1;
        block += next;
    }
}

} // namespace

bool ByteTokensSupported() {
    static const bool supported = CpuHasByteTokenInstructions();
    return supported;
}

TByteToken DecodeByteToken(const char* in, const char* end, char* out,
                           const std::array<char, 0x10000>& codePage) {
    return ByteTokensSupported() ? DecodeWithAvx512(in, end, out, codePage) : TByteToken{};
}

#else

bool ByteTokensSupported() {
    return false;
}

TByteToken DecodeByteToken(const char*, const char*, char*, const std::array<char, 0x10000>&) {
    return {};
}

#endif

} // namespace orvelle
