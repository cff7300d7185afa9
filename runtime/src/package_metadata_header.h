// The package image header in its two forms. The ELF form (every Linux target) holds 40 u32
// words that the link fills from the __QV* symbols; the Windows form holds 40 pointers to the
// cells of PackageMetadataCells, which the library's start-up code fills when the DLL loads.
//
// Reading of an ELF header word: the link-time virtual address of a section start (or a size),
// relative to the module's load base; 0 means absent. A reader adds the module's load bias
// (the runtime address of link-time address 0) to every non-zero start word. See
// docs/package-image.md.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/src/package_sections.h"

namespace VorneRuntime {

inline constexpr uint32_t kPackageHeaderMagic = 0x12345678u;
inline constexpr uint32_t kPackageHeaderSecondWord = 0x80000000u;

struct PackageMetadataHeader {
    uint32_t magic;      // kPackageHeaderMagic
    uint32_t secondWord; // kPackageHeaderSecondWord
    uint32_t reserved;   // 0
    uint32_t words[kHeaderWordCount];
};
static_assert(sizeof(PackageMetadataHeader) == 172);
static_assert(offsetof(PackageMetadataHeader, secondWord) == 4);
static_assert(offsetof(PackageMetadataHeader, reserved) == 8);
static_assert(offsetof(PackageMetadataHeader, words) == 12);
static_assert(alignof(PackageMetadataHeader) == 4);

struct PackageMetadataHeaderWindows {
    uint32_t magic;
    uint32_t secondWord;
    uint64_t reserved;
    // Entry 0 points to the .header cell's size, entry 1 to the .qvsdkv cell's address, then
    // per section 2..20 its cell's address followed by its cell's size.
    uint64_t cells[kHeaderWordCount];
};
static_assert(sizeof(PackageMetadataHeaderWindows) == 336);
static_assert(offsetof(PackageMetadataHeaderWindows, reserved) == 8);
static_assert(offsetof(PackageMetadataHeaderWindows, cells) == 16);

struct PackageSectionCell {
    uint32_t size; // the section's virtual size; for .header the span of the metadata
    uint32_t padding;
    uint64_t address; // the section's loaded address
};
static_assert(sizeof(PackageSectionCell) == 16);
static_assert(offsetof(PackageSectionCell, address) == 8);

struct PackageCodeRange {
    uint64_t start;
    uint64_t end;
};

struct PackageMetadataCells {
    PackageSectionCell sections[kMetadataSectionCount];
    PackageCodeRange textRt; // .text_rt
    PackageCodeRange textTh; // .text_th
};
static_assert(sizeof(PackageMetadataCells) == 21 * 16 + 32);
static_assert(offsetof(PackageMetadataCells, textRt) == 336);
static_assert(offsetof(PackageMetadataCells, textTh) == 352);

// The first three words both forms share (the Windows form's third word is 64-bit, also 0).
inline bool HasPackageHeaderMagic(const void* header)
{
    if (header == nullptr) {
        return false;
    }
    const auto* w = static_cast<const uint32_t*>(header);
    return w[0] == kPackageHeaderMagic && w[1] == kPackageHeaderSecondWord && w[2] == 0;
}

} // namespace VorneRuntime
