// The session file's tokenizer: the line windows of a text read in pieces, identifiers, numbers and
// strings with their escapes decoded, texts to UTF-8 and byte texts to bytes.
#include "inventory/SessionTokenizer.h"

#include "base/CodePage.h"
#include "base/HexText.h"
#include "inventory/ByteTokens.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvelle {

void Reject() {
    throw TReadError{};
}

namespace {

bool IsLetter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_';
}

bool IsDigit(unsigned char byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

std::string_view TLineWindows::Next() {
    // The unfinished line after the last window moves to the front.
    char* const buffer = FBuffer.get();
    std::copy(buffer + FWindowEnd, buffer + FFilled, buffer);
    FFilled -= FWindowEnd;
    FWindowEnd = 0;
    while (!FEnded) {
        // The tokenizer asks for more only when it is about to enter this line, and a line the
        // tokenizer enters that is longer than the limit rejects the text in any case.
        if (FFilled == BufferSize)
            Reject();
        const auto count = FSource(buffer + FFilled, BufferSize - FFilled);
        if (!count)
            Reject();
        const std::size_t start = FFilled;
        const auto* const nul = static_cast<const char*>(std::memchr(buffer + start, 0, *count));
        FFilled = nul != nullptr ? static_cast<std::size_t>(nul - buffer) : start + *count;
        FEnded = *count == 0 || nul != nullptr;
        const auto* const lineFeed = static_cast<const char*>(memrchr(buffer + start, '\n', FFilled - start));
        if (lineFeed != nullptr && !FEnded) {
            FWindowEnd = static_cast<std::size_t>(lineFeed - buffer) + 1;
            return {buffer, FWindowEnd};
        }
    }
    FWindowEnd = FFilled;
    return {buffer, FFilled};
}

namespace {

// The eight bytes at TEXT as a word whose low byte is the first.
std::uint64_t LittleWord(const char* text) {
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    return std::endian::native == std::endian::little ? word : __builtin_bswap64(word);
}

// The top bits of the bytes of WORD that are not blanks (above the space), and of those that are
// line feeds; no carry crosses a byte.
struct TBlankBytes {
    std::uint64_t Others = 0;
    std::uint64_t LineFeeds = 0;
};

TBlankBytes ClassifyBlanks(std::uint64_t word) {
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    constexpr std::uint64_t Low = 0x7F * Ones;
    constexpr std::uint64_t High = 0x80 * Ones;
    const std::uint64_t lineFeeds = word ^ '\n' * Ones;
    return {(((word & Low) + (0x7F - ' ') * Ones) | word) & High,
            ~(((lineFeeds & Low) + Low) | lineFeeds) & High};
}

} // namespace

// Blanks are looked at eight bytes at a time (the window's slack makes the word readable; what lies
// beyond the window is not counted). Most runs of blanks are a space or two on one line, which the
// first word settles; the others go on to SkipLines.
void TTokenizer::SkipBlanks() {
    const TBlankBytes bytes = ClassifyBlanks(LittleWord(FText.data() + FPosition));
    const std::size_t blanks = std::countr_zero(bytes.Others) / 8;
    if (bytes.Others != 0 && (bytes.LineFeeds & (bytes.Others - 1)) == 0 &&
        FPosition + blanks < FText.size()) {
        FPosition += blanks;
        return;
    }
    SkipLines();
}

// Blanks over lines and windows, each line they end checked.
void TTokenizer::SkipLines() {
    for (;;) {
        const std::size_t size = FText.size();
        while (FPosition < size) {
            const TBlankBytes bytes = ClassifyBlanks(LittleWord(FText.data() + FPosition));
            const std::size_t blanks = bytes.Others != 0 ? std::countr_zero(bytes.Others) / 8 : 8;
            // Windows hold no NUL byte: every byte below the space is a blank.
            for (std::uint64_t lineFeeds = bytes.LineFeeds; lineFeeds != 0; lineFeeds &= lineFeeds - 1) {
                const std::size_t lineFeed = FPosition + std::countr_zero(lineFeeds) / 8;
                if (lineFeed >= std::min(size, FPosition + blanks))
                    break;
                CheckLine(lineFeed);
                FLineStart = lineFeed + 1;
            }
            FPosition = std::min(size, FPosition + blanks);
            if (blanks < 8 && FPosition < size)
                return;
        }
        if (!NextWindow())
            return;
    }
}

// Moves on to the next window of the text, if any. The window ends either after a line feed, which
// SkipBlanks has passed, or at the end of the text: either way no token or line is cut.
bool TTokenizer::NextWindow() {
    FPassed += FText.size();
    FText = FWindows.Next();
    FPosition = 0;
    FLineStart = 0;
    return !FText.empty();
}

// The line from FLineStart to the line feed (or the text's end) at END: every byte before the line
// feed counts, a carriage return included.
void TTokenizer::CheckLine(std::size_t end) const {
    if (end - FLineStart > MaxLineLength)
        Reject();
}

void TTokenizer::CheckLastLine() const {
    std::size_t end = FPosition;
    while (Byte(end) != 0 && Byte(end) != '\n')
        ++end;
    CheckLine(end);
}

void TTokenizer::Advance() {
    SkipBlanks();
    const unsigned char byte = Byte(FPosition);
    if (byte == 0) {
        FKind = tkEnd;
    } else if (IsLetter(byte)) {
        ReadIdentifier();
    } else if (IsDigit(byte) || byte == '-') {
        ReadNumber();
    } else if (byte == '$') {
        ReadHexNumber();
    } else if (byte == '\'' || byte == '#') {
        ReadString();
    } else {
        FKind = tkSymbol;
        FSymbol = static_cast<char>(byte);
        ++FPosition;
    }
}

void TTokenizer::ReadIdentifier() {
    const std::size_t start = FPosition;
    while (IsLetter(Byte(FPosition)) || IsDigit(Byte(FPosition)))
        ++FPosition;
    FKind = tkIdentifier;
    FIdentifier = FText.substr(start, FPosition - start);
}

// Reads decimal digits from POSITION into VALUE; a value above LIMIT rejects the text. Returns the
// position after the digits.
std::size_t TTokenizer::Digits(std::size_t position, std::uint64_t limit, std::uint64_t& value) const {
    value = 0;
    for (; IsDigit(Byte(position)); ++position) {
        value = value * 10 + (Byte(position) - '0');
        if (value > limit)
            Reject();
    }
    return position;
}

// Integers are kept within 32 bits (with the sign, 2^31 for the smallest); a number that goes on
// like a floating-point one is rejected, since no property takes one.
void TTokenizer::ReadNumber() {
    const bool negative = Byte(FPosition) == '-';
    const std::size_t start = FPosition + (negative ? 1 : 0);
    if (!IsDigit(Byte(start)))
        Reject();
    std::uint64_t magnitude = 0;
    FPosition = Digits(start, 0x80000000u, magnitude);
    switch (Byte(FPosition)) {
    case '.':
    case 'e':
    case 'E':
    case 'c':
    case 'C':
    case 'd':
    case 'D':
    case 's':
    case 'S':
        Reject();
    default:
        break;
    }
    FKind = tkInteger;
    FInteger = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

void TTokenizer::ReadHexNumber() {
    std::size_t position = FPosition + 1;
    std::uint64_t value = 0;
    for (; HexDigitValue(static_cast<char>(Byte(position))) >= 0; ++position) {
        value = value * 16 + static_cast<std::uint64_t>(HexDigitValue(static_cast<char>(Byte(position))));
        if (value > 0xFFFFFFFFu)
            Reject();
    }
    if (position == FPosition + 1)
        Reject();
    FPosition = position;
    FKind = tkInteger;
    FInteger = static_cast<std::int64_t>(value);
}

namespace {

// Reads the decimal digits at IN (before END) into CODE, rejecting a value above 0xFFFF; returns the
// position after them.
const char* EscapeDigits(const char* in, const char* end, std::uint32_t& code) {
    code = 0;
    for (; in < end && IsDigit(static_cast<unsigned char>(*in)); ++in) {
        code = code * 10 + static_cast<std::uint32_t>(*in - '0');
        if (code > 0xFFFF)
            Reject();
    }
    return in;
}

// The value of the COUNT decimal digits at DIGITS, at most four, with four bytes to read there: the
// digits are converted in one word, without a branch on their count, which varies from one escape to
// the next.
std::uint32_t ShortCode(const char* digits, unsigned count) {
    if constexpr (std::endian::native != std::endian::little) {
        std::uint32_t code = 0;
        for (unsigned i = 0; i < count; ++i)
            code = code * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        return code;
    } else {
        std::uint32_t word = 0;
        std::memcpy(&word, digits, sizeof word);
        // The digits, most significant first, moved to the top of the word behind leading zeros (a
        // borrow from the bytes after them goes up, out of the word), then combined in pairs and fours.
        auto value = static_cast<std::uint32_t>(std::uint64_t{word - 0x30303030u} << (8 * (4 - count)));
        value = (value * (10 * 0x100 + 1)) >> 8 & 0x00FF00FFu;
        const std::uint32_t code = (value * (100 * 0x10000 + 1)) >> 16;
        // Four digits stay below 10000, which tells the decoders that no surrogate can follow.
        if (code > 9999)
            __builtin_unreachable();
        return code;
    }
}

// The classes of the 64 bytes of a token that start at BYTES, one bit a byte (bit i for BYTES[i]); the
// bytes from END on count as Stops only. 64 bytes are read whatever END is.
struct TByteClasses {
    std::uint64_t Digits = 0;
    std::uint64_t Hashes = 0;
    // Bytes that may end a run of quoted bytes: the quote, those below 0x20 and those above 0x7F.
    std::uint64_t Stops = 0;
};

TByteClasses Classify(const char* bytes, const char* end) {
    TByteClasses classes;
#if defined(__SSE2__)
    for (unsigned part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const __m128i offsets = _mm_sub_epi8(chunk, _mm_set1_epi8('0'));
        const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets);
        const __m128i hashes = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('#'));
        // Compared as signed bytes, those above 0x7F are below 0x20 too.
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\'')),
                                           _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x20)));
        const auto bits = [part](__m128i mask) {
            return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask))) << (16 * part);
        };
        classes.Digits |= bits(digits);
        classes.Hashes |= bits(hashes);
        classes.Stops |= bits(stops);
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const std::uint64_t bit = std::uint64_t{1} << i;
        classes.Digits |= IsDigit(byte) ? bit : 0;
        classes.Hashes |= byte == '#' ? bit : 0;
        classes.Stops |= byte == '\'' || byte < 0x20 || byte > 0x7F ? bit : 0;
    }
#endif
    if (end - bytes < 64) {
        const std::uint64_t inside = (std::uint64_t{1} << (end - bytes)) - 1;
        classes.Digits &= inside;
        classes.Hashes &= inside;
        classes.Stops |= ~inside;
    }
    return classes;
}

// The classes of a token's bytes from a position on, classified 64 bytes at a time: each block is
// classified once however many short runs of quoted bytes and escapes it holds.
class TClassCursor {
public:
    TClassCursor(const char* begin, const char* end)
        : FBase(begin), FEnd(end), FClasses(Classify(begin, end)) {}

    // The classes from POSITION on, bit 0 for POSITION; Known() of their bytes are classified, at
    // least 16, and the bits beyond them are clear.
    TByteClasses From(const char* position) {
        if (position - FBase > 48) {
            FBase = position;
            FClasses = Classify(position, FEnd);
        }
        FShift = static_cast<unsigned>(position - FBase);
        return {FClasses.Digits >> FShift, FClasses.Hashes >> FShift, FClasses.Stops >> FShift};
    }
    unsigned Known() const { return 64 - FShift; }
    // The mask of the classified bits of the last From.
    std::uint64_t KnownMask() const { return ~std::uint64_t{0} >> FShift; }

private:
    const char* FBase;
    const char* const FEnd;
    TByteClasses FClasses;
    unsigned FShift = 0;
};

// Bytes that end a run of quoted bytes taken as they stand: the quote and the bytes that leave a
// quoted part open (NUL, CR, LF), and the bytes from FIRSTHIGH up, which the decoder converts.
constexpr std::array<bool, 256> QuotedRunEnds(int firstHigh, int lastHigh) {
    std::array<bool, 256> ends{};
    for (const unsigned char byte : {'\'', '\0', '\r', '\n'})
        ends[byte] = true;
    for (int byte = firstHigh; byte <= lastHigh; ++byte)
        ends[byte] = true;
    return ends;
}

// Byte texts: each code becomes the byte of the code-page table, '?' for a code the table lacks. A
// high surrogate escape directly followed by a low one is one character, which the table lacks: one
// '?' for the pair. Quoted bytes are the same byte in an 8-bit token; in a Unicode token they are
// codes, which differs only for 0x80 to 0x9F.
class TByteDecoder {
public:
    static constexpr std::array<bool, 256> RunEnds = QuotedRunEnds(0x80, 0x9F);

    void Plain() { FHighSurrogate = false; }

    char* Quoted(char* out, unsigned char byte, bool unicodeQuotes) {
        FHighSurrogate = false;
        *out++ = unicodeQuotes ? FCodePage[byte] : static_cast<char>(byte);
        return out;
    }

    char* Code(char* out, std::uint32_t code) {
        // Surrogates are rare: the common path writes without waiting for the code.
        if (code < 0xD800 || code > 0xDFFF) [[likely]] {
            *out++ = FCodePage[code];
            FHighSurrogate = false;
        } else {
            const bool pair = FHighSurrogate && code >= 0xDC00;
            if (!pair)
                *out++ = FCodePage[code];
            FHighSurrogate = !pair && code <= 0xDBFF;
        }
        return out;
    }

    bool Surrogates() const { return false; }

private:
    const std::array<char, 0x10000>& FCodePage = UnicodeToCodePageTable();
    bool FHighSurrogate = false;
};

// Texts: each code becomes its UTF-8 form. Quoted bytes above 127 are read through the code-page
// table in an 8-bit token and are codes of their value in a Unicode token. Surrogates take the three
// bytes of their value; the reader pairs them once the parts of a string are joined, since a pair may
// be split across two parts.
class TTextDecoder {
public:
    static constexpr std::array<bool, 256> RunEnds = QuotedRunEnds(0x80, 0xFF);

    void Plain() {}

    char* Quoted(char* out, unsigned char byte, bool unicodeQuotes) {
        return Code(out, unicodeQuotes ? byte : CodePageToUnicode(byte));
    }

    char* Code(char* out, std::uint32_t code) {
        if (code < 0x80) {
            *out++ = static_cast<char>(code);
        } else if (code < 0x800) {
            *out++ = static_cast<char>(0xC0 | (code >> 6));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            FSurrogates = FSurrogates || (code >= 0xD800 && code <= 0xDFFF);
            *out++ = static_cast<char>(0xE0 | (code >> 12));
            *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (code & 0x3F));
        }
        return out;
    }

    bool Surrogates() const { return FSurrogates; }

private:
    bool FSurrogates = false;
};

} // namespace

// The bytes a string token at FPosition may take. A token never spans lines, so at most the rest of
// the line, and a longer line is cut where the reader's limit is: it rejects the text in any case, as
// will the token or what follows it. The line feed ends the token wherever it comes, so the line's end
// is not looked for.
std::string_view TTokenizer::TokenBytes() const {
    return FText.substr(FPosition, MaxLineLength + 2);
}

// Quoted parts and "#code" escapes without blanks between them. With an escape above 127 the whole
// token is Unicode (quoted bytes become the codes of their value); otherwise it is 8-bit text, whose
// quoted bytes are read through the code-page table. The result is UTF-8 for a text, and the bytes of
// the code-page table for a byte text. The two readings differ only for quoted bytes above 127, so a
// token is decoded as 8-bit text first and again only when it holds both such a byte and an escape
// above 127. A byte text of the common forms, which has no such byte, may go to the vector decoder.
void TTokenizer::ReadString() {
    FKind = tkString;
    if (FStringKind == skBytes) {
        const std::string_view rest = TokenBytes();
        const TByteToken token =
            DecodeByteToken(rest.data(), rest.data() + rest.size(), FString.data(), UnicodeToCodePageTable());
        if (token.End != nullptr) {
            FPosition = static_cast<std::size_t>(token.End - FText.data());
            FStringLength = token.Length;
            FStringSurrogates = false;
            return;
        }
    }
    const std::size_t start = FPosition;
    if (FStringKind == skBytes ? Decode<TByteDecoder>(false) : Decode<TTextDecoder>(false)) {
        FPosition = start;
        FStringKind == skBytes ? Decode<TByteDecoder>(true) : Decode<TTextDecoder>(true);
    }
}

namespace {

// Decodes the run of "#code" escapes at IN (a '#', before END) to OUT with DECODER, adding the bits of
// each code to CODES (which is above 127 once a code is); returns the position after the run. The escapes are
// found through the classes of the bytes, so that the place of each escape does not wait for the decoding of
// the one before.
template<class TDecoder>
const char* DecodeEscapes(const char* in, const char* end, TClassCursor& cursor, char*& out,
                          TDecoder& decoder, std::uint32_t& codes) {
    const auto code = [&](std::uint32_t value) {
        codes |= value;
        out = decoder.Code(out, value);
    };
    for (;;) {
        const TByteClasses classes = cursor.From(in);
        const std::uint64_t others = ~(classes.Digits | classes.Hashes) & cursor.KnownMask();
        // The run's end among the classified bytes: the first byte that is neither '#' nor a digit,
        // or else the last '#', whose escape is left for later since its digits may go on beyond them.
        // Each escape's digits end where the next escape starts.
        const auto runEnd = static_cast<unsigned>(others != 0 ? std::countr_zero(others)
                                                              : 63 - std::countl_zero(classes.Hashes));
        std::uint64_t hashes = classes.Hashes & ((std::uint64_t{1} << runEnd) - 1);
        if (hashes == 0) {
            // A single escape longer than the classified bytes, which only leading zeros keep within
            // the limit.
            std::uint32_t value = 0;
            in = EscapeDigits(in + 1, end, value);
            code(value);
            if (in == end || *in != '#')
                return in;
            continue;
        }
        auto hash = static_cast<unsigned>(std::countr_zero(hashes));
        do {
            hashes &= hashes - 1;
            const unsigned next = hashes != 0 ? static_cast<unsigned>(std::countr_zero(hashes)) : runEnd;
            const unsigned count = next - hash - 1;
            if (count <= 4) {
                code(ShortCode(in + hash + 1, count));
            } else {
                std::uint32_t value = 0;
                EscapeDigits(in + hash + 1, end, value);
                code(value);
            }
            hash = next;
        } while (hashes != 0);
        in += runEnd;
        if (others != 0)
            return in;
    }
}

} // namespace

// Decodes the string token at FPosition into FString with a DECODER, reading quoted bytes above 127
// as Unicode codes when UNICODEQUOTES. Returns true when that choice was wrong for the token.
template<class TDecoder>
bool TTokenizer::Decode(bool unicodeQuotes) {
    // Each byte read gives at most three bytes of output (a quoted byte read as a character of three
    // UTF-8 bytes), which FString has room for, and a quoted run is copied 64 bytes at a time, which
    // the window's slack and FString's allow.
    const std::string_view rest = TokenBytes();
    const char* in = rest.data();
    const char* const end = in + rest.size();
    // Plain locals: writing the output through a char pointer would otherwise make the compiler store
    // and reload the members around every byte.
    char* out = FString.data();
    TDecoder decoder;
    std::uint32_t codes = 0;
    bool quotedHigh = false;
    TClassCursor cursor(in, end);
    for (;;) {
        if (in < end && *in == '\'') {
            for (++in;;) {
                const std::uint64_t stops = cursor.From(in).Stops;
                const unsigned run =
                    stops == 0 ? cursor.Known() : static_cast<unsigned>(std::countr_zero(stops));
                std::memcpy(out, in, 64);
                out += run;
                in += run;
                if (run != 0)
                    decoder.Plain();
                if (stops == 0)
                    continue;
                // The line's end, the text's end and a NUL byte all leave the quoted part open.
                if (in == end || *in == 0 || *in == '\r' || *in == '\n')
                    Reject();
                const auto byte = static_cast<unsigned char>(*in++);
                if (byte == '\'') {
                    if (in == end || *in != '\'')
                        break;
                    ++in;
                    *out++ = '\'';
                    decoder.Plain();
                } else if (TDecoder::RunEnds[byte]) {
                    quotedHigh = true;
                    out = decoder.Quoted(out, byte, unicodeQuotes);
                } else {
                    // Another control byte, or a byte that the decoder takes as it stands.
                    *out++ = static_cast<char>(byte);
                    decoder.Plain();
                }
            }
        } else if (in < end && *in == '#') {
            in = DecodeEscapes(in, end, cursor, out, decoder, codes);
        } else {
            FPosition = static_cast<std::size_t>(in - FText.data());
            FStringLength = static_cast<std::size_t>(out - FString.data());
            FStringSurrogates = decoder.Surrogates();
            return !unicodeQuotes && codes > 127 && quotedHigh;
        }
    }
}

void PairSurrogates(std::string& text) {
    // In UTF-8 form a surrogate is ED followed by A0 to BF, which valid UTF-8 never holds.
    const auto surrogateAt = [&text](std::size_t position, unsigned char low, unsigned char high) {
        if (position + 3 > text.size() || static_cast<unsigned char>(text[position]) != 0xED)
            return false;
        const auto second = static_cast<unsigned char>(text[position + 1]);
        return second >= low && second <= high;
    };
    const auto value = [&text](std::size_t position) {
        return static_cast<char32_t>(0xD000 | ((static_cast<unsigned char>(text[position + 1]) & 0x3F) << 6) |
                                     (static_cast<unsigned char>(text[position + 2]) & 0x3F));
    };
    std::string paired;
    paired.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
        if (surrogateAt(position, 0xA0, 0xAF) && surrogateAt(position + 3, 0xB0, 0xBF)) {
            AppendUtf8(paired, 0x10000 + ((value(position) - 0xD800) << 10) + (value(position + 3) - 0xDC00));
            position += 6;
        } else if (surrogateAt(position, 0xA0, 0xBF)) {
            paired += '?';
            position += 3;
        } else {
            paired += text[position++];
        }
    }
    text = std::move(paired);
}

} // namespace orvelle
