// The code page of byte texts, the UTF-8 and UTF-16 conversions of texts, and case folding.
#include "base/CodePage.h"

#include <gtest/gtest.h>

#include <set>

namespace orvelle {
namespace {

using namespace std::string_literals;

// The table is indexed by a 16-bit code, so every byte's code must look back up to that same byte,
// and a code that no byte maps to reads as '?'.
TEST(CodePage, EveryByteHasItsOwnCodeAndComesBack) {
    std::set<char16_t> codes;
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t code = CodePageToUnicode(static_cast<unsigned char>(byte));
        codes.insert(code);
        EXPECT_EQ(static_cast<unsigned char>(UnicodeToCodePageTable()[code]), byte) << "byte " << byte;
    }
    // 256 distinct codes show that no two bytes share a code, which is what makes the reverse
    // table well defined.
    EXPECT_EQ(codes.size(), 256u);
    // U+0080 has no byte, because byte 0x80 maps to U+20AC instead.
    EXPECT_EQ(UnicodeToCodePageTable()[0x0080], '?');
    EXPECT_EQ(UnicodeToCodePageTable()[0x03A9], '?');
}

TEST(CodePage, MapsTheWindows1252Characters) {
    // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no Windows-1252 character, so they map to the
    // control code of the same value.
    const std::pair<unsigned char, char16_t> cases[] = {
        {0x41, u'A'},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x99, 0x2122}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xE9, 0x00E9}, {0xFF, 0x00FF}, {0x00, 0x0000},
    };
    for (const auto& [byte, code] : cases)
        EXPECT_EQ(CodePageToUnicode(byte), code) << "byte " << int(byte);
    // Each byte becomes its code point's UTF-8 form, so one-byte 0xE9 grows to two bytes, 0x80 to
    // three and 0x81 to two.
    EXPECT_EQ(CodePageToUtf8("caf\xE9 \x80\x81"), "caf\xC3\xA9 \xE2\x82\xAC\xC2\x81");
}

// "Jürgen’s 小米手环 8 🎧" in UTF-8 and in UTF-16.
const std::string Jurgen = "J\xC3\xBCrgen\xE2\x80\x99s \xE5\xB0\x8F\xE7\xB1\xB3\xE6\x89\x8B\xE7\x8E\xAF 8 "
                           "\xF0\x9F\x8E\xA7";
// The last two units form one surrogate pair, a single code point beyond U+FFFF that takes four
// bytes in UTF-8.
const std::u16string JurgenUnits = u"J\u00FCrgen\u2019s \u5C0F\u7C73\u624B\u73AF 8 \xD83C\xDFA7";

TEST(Utf, ConvertsBetweenUtf8AndUtf16WithoutLoss) {
    EXPECT_EQ(Utf8ToUtf16(Jurgen), JurgenUnits);
    EXPECT_EQ(Utf16ToUtf8(JurgenUnits), Jurgen);
    // The s suffix keeps the embedded NUL; a plain literal would stop after "a".
    const std::string withNul = "a\0b"s;
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(withNul)), withNul);
    EXPECT_TRUE(IsUtf8(Jurgen));
    EXPECT_TRUE(IsUtf8(withNul));
}

TEST(Utf, InvalidUtf8GivesOneQuestionMarkAByte) {
    const std::pair<std::string, std::u16string> cases[] = {
        {"\xC3", u"?"},                // cut short
        {"\xC0\xAF", u"??"},           // overlong
        {"\xED\xA0\x80", u"???"},      // a surrogate
        {"\xF4\x90\x80\x80", u"????"}, // above U+10FFFF
        {"\xFF\xFE", u"??"},           // never valid
        {"a\x80"
         "b",
         u"a?b"},             // a stray continuation byte
        {"caf\xE9", u"caf?"}, // Windows-1252, not UTF-8
    };
    for (const auto& [utf8, units] : cases) {
        EXPECT_EQ(Utf8ToUtf16(utf8), units) << utf8;
        EXPECT_FALSE(IsUtf8(utf8)) << utf8;
    }
}

// A surrogate that has no partner gives '?', and a valid pair that follows a lone high surrogate
// still decodes to its four bytes.
TEST(Utf, UnpairedSurrogatesBecomeQuestionMarks) {
    const std::pair<std::u16string, std::string> cases[] = {
        {u"a\xD83C", "a?"},
        {u"\xDFA7z", "?z"},
        {u"\xDFA7\xD83C", "??"},
        {u"\xD83C\xD83C\xDFA7", "?\xF0\x9F\x8E\xA7"},
    };
    for (const auto& [units, utf8] : cases)
        EXPECT_EQ(Utf16ToUtf8(units), utf8);
}

TEST(Folding, TextsThatDifferInLetterCaseOnlyAreEqual) {
    struct TCase {
        std::string A;
        std::string B;
        bool Equal;
    };
    // Folding may change a text's byte length, as the Kelvin sign case shows, so equality cannot
    // compare the two texts byte by byte at the same positions.
    const TCase cases[] = {
        {"Lab 12-B", "lAB 12-b", true},
        {"\xC3\x89TAGE \xC5\xA0", "\xC3\xA9tage \xC5\xA1", true}, // É/é and Š/š
        {"\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1",
         true},                         // Σοφία
        {"\xCF\x82", "\xCF\x83", true}, // final and medial sigma
        {"\xD0\x9A\xD0\xA3\xD0\xA5\xD0\x9D\xD0\xAF", "\xD0\xBA\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F",
         true},                                         // КУХНЯ
        {"\xE2\x84\xAA", "k", true},                    // Kelvin sign, of another length
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true}, // Deseret, beyond U+FFFF
        {"\xE5\xB0\x8F\xE7\xB1\xB3", "\xE5\xB0\x8F\xE7\xB1\xB3", true},
        {"a", "b", false},
        {"\xC3\x97", "\xC3\xB7", false}, // × and ÷ are no letters
        {"Lab", "Lab ", false},
        {"caf\xE9", "CAF\xC9", false}, // invalid bytes are compared as they stand
        {"caf\xE9", "caf\xC3\xA9", false},
        {"", "", true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EqualFolded(c.A, c.B), c.Equal) << c.A << " / " << c.B;
        // CompareFolded expects texts that are already folded, so both sides pass through FoldCase
        // first.
        EXPECT_EQ(CompareFolded(FoldCase(c.A), FoldCase(c.B)) == 0, c.Equal) << c.A << " / " << c.B;
        EXPECT_EQ(FoldCase(c.A) == FoldCase(c.B), c.Equal) << c.A << " / " << c.B;
        if (c.Equal) {
            // The hash is checked only for equal pairs, because unequal texts may still share a
            // hash.
            EXPECT_EQ(HashFolded(c.A), HashFolded(c.B)) << c.A;
        }
    }
    // Valid letters are lowered, while the stray byte 0xE9 is kept as it stands.
    EXPECT_EQ(FoldCase("J\xC3\x9CRGEN caf\xE9"), "j\xC3\xBCrgen caf\xE9");
}

// The tests run in the C locale, whose order is that of the code points.
TEST(Folding, OrdersFoldedTexts) {
    // Each side is folded before the comparison, which is the order CompareFolded needs.
    const auto compare = [](std::string_view a, std::string_view b) {
        return CompareFolded(FoldCase(a), FoldCase(b));
    };
    // Folded, 'k' sorts before 'l'; unfolded, 'L' (0x4C) would sort before 'k' (0x6B).
    EXPECT_LT(compare("kitchen", "Lab"), 0);
    EXPECT_LT(compare("Lab", "Labs"), 0);
    EXPECT_GT(compare("b", "A"), 0);
    EXPECT_LT(compare("\xC3\x89t\xC3\xA9", "\xC3\xBC"), 0);
    // In code point order, a folded letter beyond U+007F sorts after 'z'.
    EXPECT_GT(compare("\xC3\x89t\xC3\xA9", "z"), 0);
    // The comparison does not stop at an embedded NUL, so "a\0b" and "a\0c" still differ.
    EXPECT_NE(compare("a\0b"s, "a\0c"s), 0);
}

} // namespace
} // namespace orvelle
