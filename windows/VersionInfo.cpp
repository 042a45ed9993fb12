// Finds the version note in an ELF file of this machine's kind by reading its section headers, and
// formats the version text.
#include "windows/VersionInfo.h"

#include "base/FileDescriptor.h"

#include "windows/VersionNote.h"

#include <cstring>
#include <fcntl.h>
#include <link.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace orvelle {
namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The headers are read straight into the ElfW structures without conversion, so only files with
// this process's byte order and word size are accepted.
constexpr unsigned char NativeData = ELFDATA2LSB;
#else
constexpr unsigned char NativeData = ELFDATA2MSB;
#endif
constexpr unsigned char NativeClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Bounds that keep a damaged or hostile file from making the reader allocate without limit.
constexpr std::uint64_t MaxSectionCount = 1 << 16;
// Name tables above 16 MiB and note sections above 64 KiB are refused rather than read.
constexpr std::uint64_t MaxNameTableSize = 1 << 24;
constexpr std::uint64_t MaxNoteSectionSize = 1 << 16;

class TFile {
public:
    explicit TFile(const std::string& name) : FDescriptor(open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}

    bool IsOpen() const { return FDescriptor.Valid(); }

    // Reads exactly SIZE bytes at OFFSET; false when the file ends before.
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size) const {
        auto* bytes = static_cast<char*>(buffer);
        while (size > 0) {
            // pread may return fewer bytes than asked, so the loop goes on from where it stopped;
            // 0 at end of file and -1 on error both end the read with false.
            ssize_t count = pread(FDescriptor.Get(), bytes, size, static_cast<off_t>(offset));
            if (count <= 0)
                return false;
            bytes += count;
            offset += static_cast<std::uint64_t>(count);
            size -= static_cast<std::size_t>(count);
        }
        return true;
    }

    std::optional<std::vector<char>> ReadBlock(std::uint64_t offset, std::uint64_t size) const {
        // The buffer is allocated at full size before reading, which is why callers cap SIZE
        // first.
        std::vector<char> block(static_cast<std::size_t>(size));
        if (!ReadAt(offset, block.data(), block.size()))
            return std::nullopt;
        return block;
    }

private:
    TFileDescriptor FDescriptor;
};

std::uint64_t Padded(std::uint64_t size) {
    // Rounds up to the next multiple of 4, the alignment of note names and descriptions: 5 becomes
    // 8, 8 stays 8.
    return (size + 3) & ~std::uint64_t{3};
}

// The description of the first version note among the notes of SECTION.
std::optional<TFileVersionInfo> FindVersionNote(const std::vector<char>& section) {
    const TVersionNote expected;
    std::uint64_t offset = 0;
    // Each note is three 32-bit words in the file's byte order (name size, description size,
    // type), then the name and the description, each padded to 4 bytes: with a name size of 5 and
    // a description size of 12 at offset 0, the name starts at 12, the description at 20 and the
    // next note at 32.
    while (offset + 12 <= section.size()) {
        std::uint32_t header[3];
        std::memcpy(header, section.data() + offset, sizeof(header));
        std::uint64_t name = offset + sizeof(header);
        std::uint64_t description = name + Padded(header[0]);
        std::uint64_t next = description + Padded(header[1]);
        // A note that runs past the section ends the search, since the notes after it cannot be
        // located.
        if (next > section.size())
            return std::nullopt;
        // A note matches on name size, type and owner name; a description longer than expected
        // still matches, and only its leading version and flags are copied.
        if (header[0] == expected.NameSize && header[2] == expected.Type &&
            header[1] >= expected.DescriptionSize &&
            std::memcmp(section.data() + name, expected.Owner, sizeof(expected.Owner)) == 0) {
            TFileVersionInfo info;
            std::memcpy(info.FileVersion.data(), section.data() + description, sizeof(expected.FileVersion));
            std::memcpy(&info.FileFlags, section.data() + description + sizeof(expected.FileVersion),
                        sizeof(info.FileFlags));
            return info;
        }
        offset = next;
    }
    return std::nullopt;
}

} // namespace

std::optional<TFileVersionInfo> ReadFileVersionInfo(const std::string& fileName) {
    TFile file(fileName);
    ElfW(Ehdr) header;
    if (!file.IsOpen() || !file.ReadAt(0, &header, sizeof(header)))
        return std::nullopt;
    // e_shentsize must equal the structure's size, because the section table is read as an array
    // of those structures.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != NativeClass ||
        header.e_ident[EI_DATA] != NativeData || header.e_shoff == 0 ||
        header.e_shentsize != sizeof(ElfW(Shdr)))
        return std::nullopt;

    // Files with very many sections keep the count and the name table's index in section 0.
    std::uint64_t sectionCount = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    // This is ELF extended numbering: a zero count means the real count is in section 0's sh_size,
    // and SHN_XINDEX means the name table's index is in its sh_link.
    if (sectionCount == 0 || namesIndex == SHN_XINDEX) {
        ElfW(Shdr) first;
        if (!file.ReadAt(header.e_shoff, &first, sizeof(first)))
            return std::nullopt;
        if (sectionCount == 0)
            sectionCount = first.sh_size;
        if (namesIndex == SHN_XINDEX)
            namesIndex = first.sh_link;
    }
    // A count still zero fails here too, since every index is then out of range.
    if (sectionCount > MaxSectionCount || namesIndex >= sectionCount)
        return std::nullopt;

    std::vector<ElfW(Shdr)> sections(static_cast<std::size_t>(sectionCount));
    if (!file.ReadAt(header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr))))
        return std::nullopt;
    const ElfW(Shdr)& namesSection = sections[static_cast<std::size_t>(namesIndex)];
    if (namesSection.sh_size > MaxNameTableSize)
        return std::nullopt;
    auto names = file.ReadBlock(namesSection.sh_offset, namesSection.sh_size);
    if (!names)
        return std::nullopt;

    const std::string_view wanted(VersionNoteSection);
    // With a name table of 10 bytes, a name at 4 and a wanted name of 5 characters, 10 - 4 = 6
    // exceeds 5, so byte 9 exists and must be the NUL; a longer name sharing the prefix fails that
    // test.
    for (const ElfW(Shdr) & section : sections) {
        // The wanted name and the NUL that ends it must both lie within the name table.
        if (section.sh_name >= names->size() || names->size() - section.sh_name <= wanted.size() ||
            std::string_view(names->data() + section.sh_name, wanted.size()) != wanted ||
            (*names)[section.sh_name + wanted.size()] != '\0')
            continue;
        // The first section so named decides: one without file contents or above the size bound
        // ends the search, and no later section is tried.
        if (section.sh_type == SHT_NOBITS || section.sh_size > MaxNoteSectionSize)
            return std::nullopt;
        auto contents = file.ReadBlock(section.sh_offset, section.sh_size);
        // A failed read, or a section without a version note, also ends with no result.
        return contents ? FindVersionNote(*contents) : std::nullopt;
    }
    return std::nullopt;
}

std::string VersionText(const TFileVersionInfo& info) {
    // Version 2, 1, 7 gives "2.1.7", and "2.1.7 Beta" when the pre-release flag is set.
    std::string text = std::to_string(info.FileVersion[0]) + "." + std::to_string(info.FileVersion[1]) + "." +
                       std::to_string(info.FileVersion[2]);
    if (info.FileFlags & vfPreRelease)
        text += " Beta";
    return text;
}

std::string GetVersionText(const std::string& fileName) {
    auto info = ReadFileVersionInfo(fileName);
    // An unreadable file, or one without the note, gives an empty text.
    return info ? VersionText(*info) : std::string();
}

} // namespace orvelle
