// Test helper: the section headers of an ELF file (32- or 64-bit, little-endian), read from
// the file itself, independently of the runtime's image reader.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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
