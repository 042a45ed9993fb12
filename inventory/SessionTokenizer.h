// The session file's tokens: the text read in windows of whole lines, and the tokenizer over them.
// Any malformed token rejects the whole text.
#pragma once

#include "inventory/SessionFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvelle {

// Raised inside the reader on any malformed input; the public entry turns it into none.
struct TReadError {};

[[noreturn]] void Reject();

// Lines with more bytes than this before their line feed are rejected, as the reader always did.
constexpr std::size_t MaxLineLength = 4094;

// Names compared with letters in either case (ASCII only), inline: most names compared differ in
// length or are equal byte for byte.
inline bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    const auto lower = [](unsigned char byte) { return byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] &&
            lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A text read in pieces, handed to the tokenizer in windows of whole lines: a window ends with a line
// feed, or is the last part of the text. No token spans a line feed, so none spans two windows. A NUL
// byte ends the text. Each window is followed by WindowSlack readable bytes (of no meaning), so that the
// tokenizer may look at a fixed number of bytes at a time without checking for the window's end first.
class TLineWindows {
public:
    explicit TLineWindows(const TByteSource& source) : FSource(source) {}

    // The next window; empty at the end of the text. The previous window's bytes are overwritten.
    std::string_view Next();

    static constexpr std::size_t WindowSlack = 128;

private:
    // Room for many lines at a time, so that the source is called rarely; far above the longest line
    // the reader accepts.
    static constexpr std::size_t BufferSize = 256 * 1024;

    const TByteSource& FSource;
    std::unique_ptr<char[]> FBuffer = std::make_unique<char[]>(BufferSize + WindowSlack);
    std::size_t FFilled = 0;
    std::size_t FWindowEnd = 0;
    bool FEnded = false;
};

enum TTokenKind { tkEnd, tkIdentifier, tkInteger, tkString, tkSymbol };

// How string tokens decode: texts to UTF-8; byte texts (service records) to the byte of each code in
// the code-page table, so that every byte value comes back as it was written.
enum TStringKind { skText, skBytes };

// Pairs the surrogates of a decoded text, whose parts may each hold half of a pair: a high surrogate
// directly followed by a low one becomes their character, every other surrogate a '?'.
void PairSurrogates(std::string& text);

class TTokenizer {
public:
    // The text is the one WINDOWS hands over.
    explicit TTokenizer(TLineWindows& windows) : FText(windows.Next()), FWindows(windows) { Advance(); }

    TTokenKind Kind() const { return FKind; }
    std::string_view Identifier() const { return FIdentifier; }
    std::int64_t Integer() const { return FInteger; }
    // The decoded text of the current string token, of the kind set when it was read.
    std::string_view String() const { return {FString.data(), FStringLength}; }
    // Whether that text holds surrogates, which PairSurrogates resolves once its parts are joined.
    bool StringHasSurrogates() const { return FStringSurrogates; }
    // The kind of the string tokens read from now on.
    void SetStringKind(TStringKind kind) { FStringKind = kind; }
    bool IsSymbol(char symbol) const { return FKind == tkSymbol && FSymbol == symbol; }
    bool IsKeyword(std::string_view keyword) const {
        return FKind == tkIdentifier && SameText(FIdentifier, keyword);
    }

    void Advance();

    // Checks the length of the line that holds the last token read.
    void CheckLastLine() const;

    // The number of bytes of the text before the current token's end.
    std::size_t BytesRead() const { return FPassed + FPosition; }

private:
    unsigned char Byte(std::size_t position) const {
        return position < FText.size() ? static_cast<unsigned char>(FText[position]) : 0;
    }
    void SkipBlanks();
    void SkipLines();
    bool NextWindow();
    void CheckLine(std::size_t end) const;
    void ReadIdentifier();
    void ReadNumber();
    void ReadHexNumber();
    std::string_view TokenBytes() const;
    void ReadString();
    template<class TDecoder>
    bool Decode(bool unicodeQuotes);
    std::size_t Digits(std::size_t position, std::uint64_t limit, std::uint64_t& value) const;

    // The current window of the text; positions count from its start.
    std::string_view FText;
    TLineWindows& FWindows;
    // Bytes of the windows before the current one.
    std::size_t FPassed = 0;
    std::size_t FPosition = 0;
    std::size_t FLineStart = 0;
    TTokenKind FKind = tkEnd;
    std::string_view FIdentifier;
    std::int64_t FInteger = 0;
    char FSymbol = 0;
    TStringKind FStringKind = skText;
    // The decoded text of the current string token: the first FStringLength bytes of a buffer made
    // once, with room for three bytes of output for each byte of the longest line the reader accepts,
    // and for the bytes that a copy of a block writes beyond its end.
    std::string FString = std::string(3 * (MaxLineLength + 2) + 64, '\0');
    std::size_t FStringLength = 0;
    bool FStringSurrogates = false;
};

} // namespace orvelle
