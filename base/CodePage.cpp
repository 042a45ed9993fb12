// The Windows-1252 table of byte texts, the UTF-8 and UTF-16 conversions of texts, and the folding
// of letter case over the C library's case tables.
#include "base/CodePage.h"

#include <array>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <locale.h>
#include <wctype.h>

namespace orvelle {

namespace {

// Bytes 0x80 to 0x9F; every other byte is the Unicode code of the same value.
constexpr std::array<char16_t, 32> HighControls{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The case tables that folding uses, chosen once, on first use: those of the process's locale (which
// the program takes from the environment at start), so that folding follows the user's language, as
// for the dotted and dotless i of Turkish. The C locale maps ASCII letters only; a process left in it
// folds with C.UTF-8, which the C library always has and which maps every letter of Unicode. Should
// neither be there, only ASCII letters fold.
//
// A character folds to the lower case of its upper case: that makes σ and ς, s and ſ, k and the
// Kelvin sign fold alike, as Unicode's simple case folding does. ASCII, by far the most common, is
// looked up in a table made from the same mapping, so the filter's hashing of many texts calls into
// the C library only for other characters.
class TCaseTables {
public:
    TCaseTables() {
        const char* name = std::setlocale(LC_CTYPE, nullptr);
        FLocale = name != nullptr ? newlocale(LC_CTYPE_MASK, name, locale_t{}) : locale_t{};
        if (FLocale != locale_t{} && towlower_l(L'\u00C4', FLocale) != L'\u00E4') {
            freelocale(FLocale);
            FLocale = locale_t{};
        }
        if (FLocale == locale_t{})
            FLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
        for (char32_t code = 0; code < FAscii.size(); ++code)
            FAscii[code] = FoldWide(code);
    }
    ~TCaseTables() {
        if (FLocale != locale_t{})
            freelocale(FLocale);
    }
    TCaseTables(const TCaseTables&) = delete;
    TCaseTables& operator=(const TCaseTables&) = delete;

    char32_t FoldAscii(unsigned char byte) const { return FAscii[byte]; }

    char32_t FoldWide(char32_t code) const {
        if (FLocale == locale_t{})
            return code >= 'A' && code <= 'Z' ? code + 0x20 : code;
        const auto wide = static_cast<wint_t>(code);
        return static_cast<char32_t>(towlower_l(towupper_l(wide, FLocale), FLocale));
    }

private:
    locale_t FLocale{};
    std::array<char32_t, 0x80> FAscii{};
};

const TCaseTables& CaseTables() {
    static const TCaseTables tables;
    return tables;
}

// The folded characters of a text, one at a time. A byte of an invalid UTF-8 sequence gives a value
// above Unicode's range, so that it equals only the same byte.
class TFoldedCodes {
public:
    explicit TFoldedCodes(std::string_view text) : FText(text), FTables(CaseTables()) {}

    static constexpr char32_t StrayByte = 0x110000;

    bool Next(char32_t& code) {
        if (FPosition == FText.size())
            return false;
        const auto byte = static_cast<unsigned char>(FText[FPosition]);
        if (byte < 0x80) {
            code = FTables.FoldAscii(byte);
            ++FPosition;
        } else if (NextUtf8(FText, FPosition, code)) {
            code = FTables.FoldWide(code);
        } else {
            code = StrayByte + byte;
        }
        return true;
    }

private:
    std::string_view FText;
    const TCaseTables& FTables;
    std::size_t FPosition = 0;
};

} // namespace

char16_t CodePageToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? HighControls[byte - 0x80] : char16_t{byte};
}

const std::array<char, 0x10000>& UnicodeToCodePageTable() {
    static const auto table = [] {
        std::array<char, 0x10000> bytes;
        bytes.fill('?');
        for (int byte = 0; byte < 256; ++byte)
            bytes[CodePageToUnicode(static_cast<unsigned char>(byte))] = static_cast<char>(byte);
        return bytes;
    }();
    return table;
}

std::string CodePageToUtf8(std::string_view bytes) {
    std::string output;
    output.reserve(bytes.size());
    for (const char byte : bytes)
        AppendUtf8(output, CodePageToUnicode(static_cast<unsigned char>(byte)));
    return output;
}

// Surrogates get the three bytes of their value like any other code below U+10000; the session
// reader relies on that to pair them up after joining the parts of a string.
void AppendUtf8(std::string& output, char32_t code) {
    if (code < 0x80) {
        output += static_cast<char>(code);
    } else if (code < 0x800) {
        output += static_cast<char>(0xC0 | (code >> 6));
        output += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        output += static_cast<char>(0xE0 | (code >> 12));
        output += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        output += static_cast<char>(0xF0 | (code >> 18));
        output += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        output += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        output += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool NextUtf8(std::string_view text, std::size_t& position, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[position++]);
    if (lead < 0x80) {
        code = lead;
        return true;
    }
    int more = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, code = lead & 0x07, minimum = 0x10000;
    } else {
        return false;
    }
    std::size_t next = position;
    for (int i = 0; i < more; ++i, ++next) {
        if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0) != 0x80)
            return false;
        code = (code << 6) | (static_cast<unsigned char>(text[next]) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || IsHighSurrogate(code) || IsLowSurrogate(code))
        return false;
    position = next;
    return true;
}

bool IsUtf8(std::string_view text) {
    std::size_t position = 0;
    char32_t code = 0;
    while (position < text.size())
        if (!NextUtf8(text, position, code))
            return false;
    return true;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string units;
    units.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        char32_t code = 0;
        if (!NextUtf8(text, position, code)) {
            units += u'?';
        } else if (code < 0x10000) {
            units += static_cast<char16_t>(code);
        } else {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
    }
    return units;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string output;
    output.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        if (IsHighSurrogate(unit) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            AppendUtf8(output, 0x10000 + ((unit - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            output += '?';
        } else {
            AppendUtf8(output, unit);
        }
    }
    return output;
}

std::string FoldCase(std::string_view text) {
    std::string folded;
    folded.reserve(text.size());
    TFoldedCodes codes(text);
    for (char32_t code = 0; codes.Next(code);) {
        if (code >= TFoldedCodes::StrayByte)
            folded += static_cast<char>(code - TFoldedCodes::StrayByte);
        else
            AppendUtf8(folded, code);
    }
    return folded;
}

bool EqualFolded(std::string_view a, std::string_view b) {
    TFoldedCodes codesA(a);
    TFoldedCodes codesB(b);
    for (;;) {
        char32_t codeA = 0;
        char32_t codeB = 0;
        const bool moreA = codesA.Next(codeA);
        const bool moreB = codesB.Next(codeB);
        if (moreA != moreB || codeA != codeB)
            return false;
        if (!moreA)
            return true;
    }
}

std::size_t HashFolded(std::string_view text) {
    // FNV-1a over the folded characters.
    std::size_t hash = 14695981039346656037ULL;
    TFoldedCodes codes(text);
    for (char32_t code = 0; codes.Next(code);) {
        hash ^= code;
        hash *= 1099511628211ULL;
    }
    return hash;
}

int CompareFolded(const std::string& foldedA, const std::string& foldedB) {
    // The locale's order first; texts it cannot tell apart (it stops at a NUL, and some locales
    // ignore some differences) are ordered by their bytes.
    const int order = std::strcoll(foldedA.c_str(), foldedB.c_str());
    return order != 0 ? order : foldedA.compare(foldedB);
}

} // namespace orvelle
