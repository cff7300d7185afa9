// The section ranges of a loaded package image, read from either header form: every reader of
// an image goes through PackageImage, so the rule for the header words lives only here.
//
// ELF form: a start word is a link-time address; its runtime address is the module's load bias
// plus the word. A start word of 0 means the section is absent (its size word is 0 too).
// Windows form: the cells hold runtime addresses and sizes already.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/src/package_info.h"
#include "runtime/src/package_metadata_header.h"
#include "runtime/src/package_sections.h"

namespace VorneRuntime {

struct SectionRange {
    uintptr_t start = 0; // runtime address, 0 when absent
    size_t size = 0;

    bool IsAbsent() const { return start == 0; }
    bool Contains(uintptr_t address) const { return start != 0 && address - start < size; }
};

enum class PackageImageError {
    None,
    NullHeader,
    BadMagic,   // not a package image header
    BadSpan,    // the span word is smaller than the header itself
    BadSection, // a section's start and size disagree (one is 0) or wrap around
};

class PackageImage {
public:
    // Reads an ELF-form header of a module loaded with the given bias.
    static PackageImageError ReadElf(const void* header, uintptr_t loadBias, PackageImage& out)
    {
        return Read<ElfForm>(header, loadBias, sizeof(PackageMetadataHeader), out);
    }

    // Reads a Windows-form header whose cells the library's start-up code has filled.
    static PackageImageError ReadWindows(const void* header, PackageImage& out)
    {
        return Read<WindowsForm>(header, 0, sizeof(PackageMetadataHeaderWindows), out);
    }

    const void* Header() const { return header; }
    const SectionRange& Section(MetadataSection s) const { return sections[static_cast<size_t>(s)]; }

    // The SDK version text that .qvmetadata.sdk.version points to, or null.
    const char* SdkVersion() const { return FirstWord<const char*>(MetadataSection::SdkVersion); }
    // The package initialiser that .qvmetadata.globalInitFunc points to, or null.
    using Initializer = void (*)();
    Initializer GlobalInitializer() const { return FirstWord<Initializer>(MetadataSection::GlobalInitFunc); }
    // The package's PackageInfo record, or null when the section is absent or too small.
    PackageInfo* PackageInfoRecord() const
    {
        const SectionRange& r = Section(MetadataSection::ReflectPkgInfo);
        return r.start == 0 || r.size < sizeof(PackageInfo) ? nullptr : reinterpret_cast<PackageInfo*>(r.start);
    }

private:
    // Header word w as a runtime section start (0: absent) or as a size.
    struct ElfForm {
        PackageMetadataHeader h;
        uintptr_t bias;
        ElfForm(const void* header, uintptr_t loadBias) : bias(loadBias) { std::memcpy(&h, header, sizeof(h)); }
        uintptr_t Start(int w) const { return h.words[w] == 0 ? 0 : bias + h.words[w]; }
        size_t Size(int w) const { return h.words[w]; }
    };
    struct WindowsForm {
        PackageMetadataHeaderWindows h;
        WindowsForm(const void* header, uintptr_t) { std::memcpy(&h, header, sizeof(h)); }
        uintptr_t Start(int w) const { return static_cast<uintptr_t>(ReadCell<uint64_t>(h.cells[w])); }
        size_t Size(int w) const { return ReadCell<uint32_t>(h.cells[w]); }
    };

    template <typename Form>
    static PackageImageError Read(const void* header, uintptr_t loadBias, size_t headerSize, PackageImage& out)
    {
        if (header == nullptr) {
            return PackageImageError::NullHeader;
        }
        if (!HasPackageHeaderMagic(header)) {
            return PackageImageError::BadMagic;
        }
        const Form form(header, loadBias);
        out = PackageImage();
        out.header = header;
        for (size_t i = 0; i < kMetadataSectionCount; ++i) {
            const auto id = static_cast<MetadataSection>(i);
            const int sw = StartWordOf(id);
            const int zw = SizeWordOf(id);
            SectionRange& r = out.sections[i];
            r.start = sw < 0 ? reinterpret_cast<uintptr_t>(header) : form.Start(sw);
            // Section 1 records only its start: one pointer to the SDK version text.
            r.size = zw >= 0 ? form.Size(zw) : (r.start == 0 ? 0 : sizeof(void*));
        }
        return out.Validate(headerSize);
    }

    template <typename T>
    static T ReadCell(uint64_t cellAddress)
    {
        if (cellAddress == 0) {
            return 0;
        }
        T v;
        std::memcpy(&v, reinterpret_cast<const void*>(static_cast<uintptr_t>(cellAddress)), sizeof(v));
        return v;
    }

    // The pointer stored at the start of a section, or null when the section is absent or short.
    template <typename P>
    P FirstWord(MetadataSection s) const
    {
        const SectionRange& r = Section(s);
        if (r.start == 0 || r.size < sizeof(P)) {
            return nullptr;
        }
        P p;
        std::memcpy(&p, reinterpret_cast<const void*>(r.start), sizeof(p));
        return p;
    }

    PackageImageError Validate(size_t headerSize) const
    {
        if (sections[0].size < headerSize) {
            return PackageImageError::BadSpan;
        }
        for (size_t i = 1; i < kMetadataSectionCount; ++i) {
            const SectionRange& r = sections[i];
            if ((r.start == 0) != (r.size == 0) || r.start + r.size < r.start) {
                return PackageImageError::BadSection;
            }
        }
        return PackageImageError::None;
    }

    const void* header = nullptr;
    std::array<SectionRange, kMetadataSectionCount> sections{};
};

} // namespace VorneRuntime
