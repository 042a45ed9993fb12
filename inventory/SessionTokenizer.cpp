// The session file's tokenizer: the line windows of a text read in pieces, identifiers, numbers and
// strings with their escapes decoded, texts to UTF-8 and byte texts to bytes.
#include "inventory/SessionTokenizer.h"

#include "base/CodePage.h"
#include "base/HexText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <strings.h>

namespace orvelle {

void Reject() {
    throw TReadError{};
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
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

// The number of spaces that start the eight bytes at TEXT.
unsigned LeadingSpaces(const char* text) {
    constexpr std::uint64_t Ones = 0x0101010101010101u;
    std::uint64_t word = 0;
    std::memcpy(&word, text, sizeof word);
    const std::uint64_t others = word ^ 0x20 * Ones;
    // The top bit of each byte that is not a space; no carry crosses a byte.
    const std::uint64_t otherBytes = (((others & 0x7F * Ones) + 0x7F * Ones) | others) & 0x80 * Ones;
    if (otherBytes == 0)
        return 8;
    return static_cast<unsigned>(std::endian::native == std::endian::little ? std::countr_zero(otherBytes)
                                                                            : std::countl_zero(otherBytes)) /
           8;
}

} // namespace

void TTokenizer::SkipBlanks() {
    for (;;) {
        while (FPosition < FText.size()) {
            // Indentation is skipped a word at a time.
            if (FText.size() - FPosition >= 8)
                FPosition += LeadingSpaces(FText.data() + FPosition);
            const unsigned char byte = Byte(FPosition);
            if (byte == 0 && FPosition == FText.size())
                break;
            if (byte == 0 || byte > ' ')
                return;
            if (byte == '\n') {
                CheckLine(FPosition);
                FLineStart = FPosition + 1;
            }
            ++FPosition;
        }
        if (!NextWindow())
            return;
    }
}

// Moves on to the next window of the text, if any. The window ends either after a line feed, which
// SkipBlanks has passed, or at the end of the text: either way no token or line is cut.
bool TTokenizer::NextWindow() {
    if (FWindows == nullptr)
        return false;
    FPassed += FText.size();
    FText = FWindows->Next();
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

// As EscapeDigits, for escapes of at most four digits with eight bytes to read before END: the digits
// are found and converted in one 64-bit word, without a branch on their count, which varies from one
// escape to the next. Returns null when it cannot decide, leaving the escape to EscapeDigits.
const char* ShortEscapeDigits(const char* in, const char* end, std::uint32_t& code) {
    if constexpr (std::endian::native != std::endian::little) {
        return nullptr;
    } else {
        constexpr std::uint64_t Ones = 0x0101010101010101u;
        if (end - in < 8)
            return nullptr;
        std::uint64_t word = 0;
        std::memcpy(&word, in, sizeof word);
        // A byte is a digit when, less '0', it is below 10: neither is its top bit set nor does adding
        // 0x76 set it. A carry out of a non-digit byte only disturbs the bytes after it, which are not
        // looked at.
        const std::uint64_t offsets = word ^ 0x30 * Ones;
        const std::uint64_t nonDigitBytes = (offsets | (offsets + 0x76 * Ones)) & 0x80 * Ones;
        if (nonDigitBytes == 0)
            return nullptr;
        const auto count = static_cast<unsigned>(std::countr_zero(nonDigitBytes)) / 8;
        if (count > 4)
            return nullptr;
        if (count == 0) {
            code = 0;
            return in;
        }
        // The digits, most significant first, moved to the top of a 32-bit word behind leading zeros,
        // then combined in pairs and fours; four digits stay below the limit.
        std::uint32_t digits = static_cast<std::uint32_t>(word - 0x30 * Ones) << (8 * (4 - count));
        digits = (digits * (10 * 0x100 + 1)) >> 8 & 0x00FF00FFu;
        code = (digits * (100 * 0x10000 + 1)) >> 16;
        return in + count;
    }
}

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

// Quoted parts and "#code" escapes without blanks between them. With an escape above 127 the whole
// token is Unicode (quoted bytes become the codes of their value); otherwise it is 8-bit text, whose
// quoted bytes are read through the code-page table. The result is UTF-8 for a text, and the bytes of
// the code-page table for a byte text. The two readings differ only for quoted bytes above 127, so a
// token is decoded as 8-bit text first and again only when it holds both such a byte and an escape
// above 127.
void TTokenizer::ReadString() {
    const std::size_t start = FPosition;
    if (FStringKind == skBytes ? Decode<TByteDecoder>(false) : Decode<TTextDecoder>(false)) {
        FPosition = start;
        FStringKind == skBytes ? Decode<TByteDecoder>(true) : Decode<TTextDecoder>(true);
    }
    FKind = tkString;
}

// Decodes the string token at FPosition into FString with a DECODER, reading quoted bytes above 127
// as Unicode codes when UNICODEQUOTES. Returns true when that choice was wrong for the token.
template<class TDecoder>
bool TTokenizer::Decode(bool unicodeQuotes) {
    // A token never spans lines, so at most the rest of the line is read, and a longer line is cut
    // where the reader's limit is: it rejects the text in any case, as will the token or what follows
    // it. The line feed ends the token wherever it comes, so the line's end is not looked for. Each
    // byte read gives at most three bytes of output (a quoted byte read as a character of three UTF-8
    // bytes), which FString has room for.
    const std::string_view rest = FText.substr(FPosition, MaxLineLength + 2);
    const char* in = rest.data();
    const char* const end = in + rest.size();
    // Plain locals: writing the output through a char pointer would otherwise make the compiler store
    // and reload the members around every byte.
    char* out = FString.data();
    TDecoder decoder;
    bool unicode = false;
    bool quotedHigh = false;
    for (;;) {
        if (in < end && *in == '\'') {
            for (++in;; ++in) {
                const char* const run = in;
                while (in < end && !TDecoder::RunEnds[static_cast<unsigned char>(*in)])
                    *out++ = *in++;
                if (in != run)
                    decoder.Plain();
                // The line's end, the text's end and a NUL byte all leave the quoted part open.
                if (in == end || *in == 0 || *in == '\r' || *in == '\n')
                    Reject();
                if (*in == '\'') {
                    if (in + 1 == end || in[1] != '\'')
                        break;
                    ++in;
                    *out++ = '\'';
                    decoder.Plain();
                } else {
                    quotedHigh = true;
                    out = decoder.Quoted(out, static_cast<unsigned char>(*in), unicodeQuotes);
                }
            }
            ++in;
        } else if (in < end && *in == '#') {
            std::uint32_t code = 0;
            const char* const digitsEnd = ShortEscapeDigits(in + 1, end, code);
            in = digitsEnd != nullptr ? digitsEnd : EscapeDigits(in + 1, end, code);
            unicode = unicode || code > 127;
            out = decoder.Code(out, code);
        } else {
            FPosition = static_cast<std::size_t>(in - FText.data());
            FStringLength = static_cast<std::size_t>(out - FString.data());
            FStringSurrogates = decoder.Surrogates();
            return !unicodeQuotes && unicode && quotedHigh;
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
