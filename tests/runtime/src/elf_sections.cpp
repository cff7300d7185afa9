// Reading ELF section headers for the image tests.
#include "elf_sections.h"

#include <elf.h>

#include <cstring>

#include "tests/support/file_text.h"

namespace {

// Loads a whole file into memory, checks its identification bytes and lets the class byte choose
// the 32- or 64-bit header types for one shared parser. The parser copies the headers out, checks
// their ranges against the file size and files each section under its name. The PackageImageFile
// queries answer from that map and those bytes, so elf has to be filled before they are called.
template <typename Ehdr, typename Shdr>
bool ReadAs(ElfFile& out, std::string& why)
{
    const std::vector<uint8_t>& b = out.bytes;
    Ehdr eh;
    if (b.size() < sizeof(eh)) {
        why = "short header";
        return false;
    }
    std::memcpy(&eh, b.data(), sizeof(eh));
    // The count is widened to 64 bits before multiplying: 30 entries of 64 bytes need 1920 bytes
    // from e_shoff on. The index test also turns away a file with no sections, as 0 >= 0.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shoff + uint64_t{eh.e_shnum} * sizeof(Shdr) > b.size() ||
        eh.e_shstrndx >= eh.e_shnum) {
        why = "bad section header table";
        return false;
    }
    std::vector<Shdr> sh(eh.e_shnum);
    std::memcpy(sh.data(), b.data() + eh.e_shoff, eh.e_shnum * sizeof(Shdr));
    const Shdr& names = sh[eh.e_shstrndx];
    if (names.sh_offset + names.sh_size > b.size()) {
        why = "bad section name table";
        return false;
    }
    for (const Shdr& s : sh) {
        if (s.sh_name >= names.sh_size) {
            why = "bad section name";
            return false;
        }
        const char* name = reinterpret_cast<const char*>(b.data() + names.sh_offset + s.sh_name);
        // If two sections share a name, the later one replaces the earlier.
        out.sections[name] = ElfSection{s.sh_addr, s.sh_size, s.sh_offset};
    }
    return true;
}

} // namespace

bool ReadElfSections(const std::string& path, ElfFile& out, std::string& why)
{
    const std::string text = QvTest::ReadFile(path);
    if (text.empty()) {
        why = "cannot read " + path;
        return false;
    }
    out.bytes.assign(text.begin(), text.end());
    // The length is tested first, which keeps the comparison and the indexed bytes inside the
    // buffer.
    if (out.bytes.size() < EI_NIDENT || std::memcmp(out.bytes.data(), ELFMAG, SELFMAG) != 0 ||
        out.bytes[EI_DATA] != ELFDATA2LSB) {
        why = "not a little-endian ELF file";
        return false;
    }
    if (out.bytes[EI_CLASS] == ELFCLASS64) {
        return ReadAs<Elf64_Ehdr, Elf64_Shdr>(out, why);
    }
    if (out.bytes[EI_CLASS] == ELFCLASS32) {
        return ReadAs<Elf32_Ehdr, Elf32_Shdr>(out, why);
    }
    why = "unknown ELF class";
    return false;
}

ElfSection PackageImageFile::Section(const char* name) const
{
    auto it = elf.sections.find(name);
    if (it == elf.sections.end() || it->second.size == 0) {
        return {};
    }
    return it->second;
}

uint64_t PackageImageFile::MetadataSpan() const
{
    const uint64_t start = Section(".qvmetadata.rw.header").address;
    uint64_t end = start;
    for (const auto& [name, s] : elf.sections) {
        // rfind from position 0 matches only at the start of the name. The map is sorted by name,
        // not address, so the highest end is searched for: a header at 0x1000 and a last section
        // at 0x1040 of 0x200 bytes give 0x240.
        if (name.rfind(".qvmetadata.", 0) == 0 && s.size != 0 && s.address + s.size > end) {
            end = s.address + s.size;
        }
    }
    return end - start;
}

bool PackageImageFile::Header(VorneRuntime::PackageMetadataHeader& out) const
{
    const ElfSection h = Section(".qvmetadata.rw.header");
    // A missing section has size 0 and fails here; out is then left untouched.
    if (h.size < sizeof(out) || h.fileOffset + sizeof(out) > elf.bytes.size()) {
        return false;
    }
    std::memcpy(&out, elf.bytes.data() + h.fileOffset, sizeof(out));
    return true;
}
