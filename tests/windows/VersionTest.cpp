// The program's version: the note the build embeds in the program file, the reader that finds it in
// an ELF file, the version text and the about window's labels.
#include "inventory/SessionState.h"
#include "windows/AboutForm.h"
#include "windows/VersionInfo.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <link.h>
#include <vector>

namespace orvelle {
namespace {

// Copies the value's bytes as they lie in memory, in this machine's byte order and size, so the
// notes and headers built here match the byte order that ElfFile writes into EI_DATA.
template<typename T>
void Append(std::string& bytes, const T& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

void Pad(std::string& bytes) {
    // Rounds the size up to the next multiple of four with NUL bytes: a size of 9 becomes (9 + 3)
    // & ~3 = 12, and 8 stays 8. This gives the four-byte alignment that note names and
    // descriptions keep.
    bytes.resize((bytes.size() + 3) & ~std::size_t{3}, '\0');
}

// One ELF note with the given owner (its NUL included in the size), type and description.
std::string Note(const std::string& owner, std::uint32_t type, const std::string& description) {
    std::string bytes;
    // The name size counts the NUL, so "Orvelle" gives 8. The description size leaves out the
    // padding. Each of the three header fields is four bytes, so the header takes 12 bytes.
    Append(bytes, static_cast<std::uint32_t>(owner.size() + 1));
    Append(bytes, static_cast<std::uint32_t>(description.size()));
    Append(bytes, type);
    bytes += owner;
    bytes += '\0';
    Pad(bytes);
    bytes += description;
    Pad(bytes);
    return bytes;
}

// Four 16-bit numbers and then the 32-bit flags make a 12-byte description, already a multiple of
// four.
std::string VersionDescription(std::uint16_t major, std::uint16_t minor, std::uint16_t release,
                               std::uint16_t build, std::uint32_t flags) {
    std::string bytes;
    for (std::uint16_t number : {major, minor, release, build})
        Append(bytes, number);
    Append(bytes, flags);
    return bytes;
}

std::string VersionNote(std::uint16_t major, std::uint16_t minor, std::uint16_t release, std::uint16_t build,
                        std::uint32_t flags) {
    // The owner "Orvelle" and type 1 are what the OtherOwner and OtherType cases change, one at a
    // time.
    return Note("Orvelle", 1, VersionDescription(major, minor, release, build, flags));
}

// A small ELF file of this machine's kind: the header, one section named SECTIONNAME holding
// CONTENTS, the section name table and the section headers.
std::string ElfFile(const std::string& sectionName, const std::string& contents) {
    // The literal is 11 bytes: the empty name at offset 0, then ".shstrtab" with its NUL at
    // offsets 1 to 10, then SECTIONNAME at offset 11. This is why sh_name is 1 for the table and
    // 11 for the section.
    const std::string names = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    // The header starts zeroed, so every field not set below stays 0. That includes having no
    // program headers.
    ElfW(Ehdr) header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(header);
    header.e_shentsize = sizeof(ElfW(Shdr));
    // There are three section headers. Entry 0 is the all-zero null entry, 1 is the name table (so
    // e_shstrndx is 1) and 2 is the note section.
    header.e_shnum = 3;
    header.e_shstrndx = 1;

    std::string body;
    // The layout is the header, then the padded name table, then the padded contents, then the
    // section headers. Offsets count from the start of the file, so the header's size is added to
    // each one.
    const std::size_t namesOffset = sizeof(header);
    body += names;
    Pad(body);
    const std::size_t contentsOffset = sizeof(header) + body.size();
    body += contents;
    Pad(body);
    header.e_shoff = sizeof(header) + body.size();

    ElfW(Shdr) sections[3]{};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = namesOffset;
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_NOTE;
    sections[2].sh_flags = SHF_ALLOC;
    sections[2].sh_offset = contentsOffset;
    sections[2].sh_size = contents.size();

    std::string file;
    Append(file, header);
    file += body;
    // The three headers are appended as one array, back to back at e_shoff.
    Append(file, sections);
    return file;
}

// Title names the test instance. Expected is what GetVersionText must return, which is empty
// whenever no version can be read.
struct TVersionFileCase {
    const char* Title;
    std::string Contents;
    const char* Expected;
};

// Lets the test framework print just the title rather than the raw bytes of Contents.
void PrintTo(const TVersionFileCase& file, std::ostream* out) {
    *out << file.Title;
}

class VersionFileTest : public testing::TestWithParam<TVersionFileCase> {};

TEST_P(VersionFileTest, GivesTheVersionTextOfTheFile) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string path = directory.filePath(QStringLiteral("program")).toStdString();
    // The temporary stream is flushed and closed at the end of this statement, before
    // GetVersionText opens the file.
    std::ofstream(path, std::ios::binary) << GetParam().Contents;
    EXPECT_EQ(GetVersionText(path), GetParam().Expected);
}

// This note is 32 bytes: a 12-byte header, the 8 bytes of "Orvelle" with its NUL, and a 12-byte
// description. So substr(20) is its description alone, substr(20, 8) cuts that short, and dropping
// the last 4 bytes leaves a description size that claims more than the section holds.
const std::string Note1110 = VersionNote(1, 1, 1, 0, 0);

// The expected texts show three numbers, printed unsigned, with the build number dropped. " Beta"
// appears when the flags hold 2: flags of 2 and 3 give Beta, 5 does not. The GNU note takes 24
// bytes ahead of the version note. SectionHeadersCutOff loses the end of the last section header,
// and HeaderCutOff keeps only 20 bytes, fewer than an ELF header holds.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionFileTest,
    testing::Values(
        TVersionFileCase{"Release", ElfFile(".note.orvelle.version", Note1110), "1.1.1"},
        TVersionFileCase{"PreRelease", ElfFile(".note.orvelle.version", VersionNote(2, 10, 3, 7, 2)),
                         "2.10.3 Beta"},
        TVersionFileCase{"NumbersAreUnsigned",
                         ElfFile(".note.orvelle.version", VersionNote(65535, 32768, 40000, 1, 0)),
                         "65535.32768.40000"},
        TVersionFileCase{"OtherFlagsAreNotBeta",
                         ElfFile(".note.orvelle.version", VersionNote(3, 0, 1, 0, 1 | 4)), "3.0.1"},
        TVersionFileCase{"PreReleaseAmongOtherFlags",
                         ElfFile(".note.orvelle.version", VersionNote(3, 0, 1, 0, 1 | 2)), "3.0.1 Beta"},
        TVersionFileCase{"AfterAnotherNote",
                         ElfFile(".note.orvelle.version", Note("GNU", 3, "abcdefgh") + Note1110), "1.1.1"},
        TVersionFileCase{"NoVersionSection", ElfFile(".note.gnu.build-id", Note1110), ""},
        TVersionFileCase{"SectionNameOnlyBegins", ElfFile(".note.orvelle.versions", Note1110), ""},
        TVersionFileCase{"OtherOwner",
                         ElfFile(".note.orvelle.version", Note("Orvellx", 1, Note1110.substr(20))), ""},
        TVersionFileCase{"OtherType",
                         ElfFile(".note.orvelle.version", Note("Orvelle", 2, Note1110.substr(20))), ""},
        TVersionFileCase{"ShortDescription",
                         ElfFile(".note.orvelle.version", Note("Orvelle", 1, Note1110.substr(20, 8))), ""},
        TVersionFileCase{"NoteLongerThanSection",
                         ElfFile(".note.orvelle.version", Note1110.substr(0, Note1110.size() - 4)), ""},
        TVersionFileCase{"EmptySection", ElfFile(".note.orvelle.version", ""), ""},
        TVersionFileCase{"SectionHeadersCutOff",
                         ElfFile(".note.orvelle.version", Note1110)
                             .substr(0, ElfFile(".note.orvelle.version", Note1110).size() - 10),
                         ""},
        TVersionFileCase{"HeaderCutOff", ElfFile(".note.orvelle.version", Note1110).substr(0, 20), ""},
        TVersionFileCase{"NotElf", "#!/bin/sh\necho Orvelle 1.1.1\n", ""},
        TVersionFileCase{"EmptyFile", "", ""}),
    [](const testing::TestParamInfo<TVersionFileCase>& test) { return std::string(test.param.Title); });

// With flags 2 the text gets " Beta", while the fourth number, 7, never appears.
TEST(VersionText, ShowsThreeNumbersAndBetaForPreRelease) {
    EXPECT_EQ(VersionText(TFileVersionInfo{{1, 1, 1, 0}, 0}), "1.1.1");
    EXPECT_EQ(VersionText(TFileVersionInfo{{2, 10, 3, 7}, 2}), "2.10.3 Beta");
}

// A missing file yields empty text instead of a failure.
TEST(VersionText, MissingFileHasNoVersion) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    EXPECT_EQ(GetVersionText(directory.filePath(QStringLiteral("missing")).toStdString()), "");
}

// The test program links the same generated note as the program, from the project's version.
TEST(ProgramVersion, RunningProgramCarriesTheProjectVersion) {
    // On Linux, /proc/self/exe names the running test program, so this reads the note linked into
    // the test itself.
    auto info = ReadFileVersionInfo("/proc/self/exe");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->FileVersion, (std::array<std::uint16_t, 4>{1, 1, 1, 0}));
    EXPECT_EQ(info->FileFlags, 0u);
    // Without a path, GetVersionText reads the running program, giving the same text as above.
    EXPECT_EQ(GetVersionText(), "1.1.1");
}

// The label text is only checked after FormShow, which is when the form reads the version.
TEST(AboutForm, ShowsTheVersionReadAtShowing) {
    TAboutForm form;
    auto* version = form.findChild<QLabel*>(QStringLiteral("Version"));
    ASSERT_NE(version, nullptr);
    form.FormShow();
    EXPECT_EQ(version->text(), QStringLiteral("Version: 1.1.1"));
}

TEST(AboutForm, NamesTheSessionFileInUse) {
    // The session file name is shared state read by FormShow. It is cleared at the end so that
    // later tests see no name.
    SetSessionFileName("/home/tester/.local/share/orvelle/Orvelle.dat");
    TAboutForm form;
    form.FormShow();
    auto* file = form.findChild<QLabel*>(QStringLiteral("SessionFile"));
    ASSERT_NE(file, nullptr);
    // U+200B characters are removed before comparing, so the check holds wherever the label
    // inserts them. The tooltip carries the plain path.
    EXPECT_EQ(file->text().remove(QChar(0x200B)),
              QStringLiteral("Session file: /home/tester/.local/share/orvelle/Orvelle.dat"));
    EXPECT_EQ(file->toolTip(), QStringLiteral("/home/tester/.local/share/orvelle/Orvelle.dat"));
    SetSessionFileName({});
}

} // namespace
} // namespace orvelle
