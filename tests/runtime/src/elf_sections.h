// Test helper: the section headers of an ELF file (32- or 64-bit, little-endian), read from
// the file itself, independently of the runtime's image reader, and a package library's
// metadata sections and header words as its file stores them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/src/package_metadata_header.h"

struct ElfSection {
    uint64_t address = 0;
    uint64_t size = 0;
    uint64_t fileOffset = 0;
};

struct ElfFile {
    std::vector<uint8_t> bytes;
    std::map<std::string, ElfSection> sections;
};

// Reads path; false (with a reason) when it is not a well-formed ELF file.
bool ReadElfSections(const std::string& path, ElfFile& out, std::string& why);

struct PackageImageFile {
    ElfFile elf;

    // The section range the section headers give: 0 and 0 when absent or empty.
    ElfSection Section(const char* name) const;
    // From the start of the header section to the end of the last metadata section.
    uint64_t MetadataSpan() const;
    // The header as the file stores it; false when the file has no header section.
    bool Header(VorneRuntime::PackageMetadataHeader& out) const;
};
