// The program's texts and their conversions: texts are UTF-8; byte texts (service records) map to
// Unicode byte by byte through Windows-1252, its five unassigned bytes mapped to the C1 controls of
// the same value, so that every byte value has exactly one Unicode code and comes back from it.
// Also the comparison of texts without regard to letter case.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvelle {

// The Unicode code of a byte of a byte text (Windows-1252 with its holes filled).
char16_t CodePageToUnicode(unsigned char byte);

// The byte of each UTF-16 code, '?' for a character the table lacks: the reverse of
// CodePageToUnicode as one table, for decoders that look up many codes. Built once, on first use.
const std::array<char, 0x10000>& UnicodeToCodePageTable();

// Bytes read through the Windows-1252 table, as UTF-8.
std::string CodePageToUtf8(std::string_view bytes);

void AppendUtf8(std::string& output, char32_t code);

// Decodes the UTF-8 character at TEXT[POSITION] into CODE and moves POSITION past it. An invalid
// sequence (overlong, surrogate, above U+10FFFF, cut short, a stray byte) gives false and moves
// POSITION past its first byte only.
bool NextUtf8(std::string_view text, std::size_t& position, char32_t& code);

bool IsUtf8(std::string_view text);

// UTF-8 to UTF-16; every invalid UTF-8 sequence gives '?'.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8; a surrogate that is not part of a pair gives '?'. NUL units are kept.
std::string Utf16ToUtf8(std::u16string_view units);

// The folded form of TEXT: each character mapped to the lower case of its upper case with the C
// library's case tables, so that texts that differ only in letter case fold alike. Bytes of invalid
// UTF-8 sequences stay as they are.
std::string FoldCase(std::string_view text);

// Equality and hashing of texts without regard to letter case: texts that fold alike are equal and
// hash alike.
bool EqualFolded(std::string_view a, std::string_view b);
std::size_t HashFolded(std::string_view text);

// Compares two folded texts (FoldCase) in the order of the user's locale, which makes the order of
// the texts without regard to letter case: negative, 0 or positive as A sorts before, with or after
// B; 0 only for equal texts. Sorts fold each text once and compare the folded forms.
int CompareFolded(const std::string& foldedA, const std::string& foldedB);

} // namespace orvelle
