// The package image records on this target: layouts (pinned by the headers' static_asserts and
// re-checked here), kinds, GC bitmaps, method-info words and both header forms read through
// PackageImage. Built for every target, Windows included.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/src/entry_points.h"
#include "runtime/src/image_records.h"
#include "runtime/src/method_info.h"
#include "runtime/src/package_image.h"
#include "runtime/src/package_info.h"
#include "runtime/src/package_metadata_header.h"
#include "runtime/src/package_sections.h"
#include "runtime/src/type_info.h"

namespace VorneRuntime {
namespace {

// Pins the binary layout of package images and reads hand-built records back through the runtime's
// own readers. The first tests cover sizes, the section table, kinds and bitmaps; the next ones
// store distances between the members of one local record. The last ones assemble whole headers,
// with ELF words as offsets from a chosen bias and Windows cells as pointers to filled slots, and
// query the resulting PackageImage by section. Distances and addresses refer to the local objects
// themselves, so these must stay in place while they are read.
TEST(ImageFormat, RecordSizesOfThisTarget)
{
    // Pointer size selects the expected values; the records compared without it have the same size
    // on both kinds of target.
    const bool arm32 = sizeof(void*) == 4;
    // Three leading 4-byte words and 40 header words make 12 + 160 = 172. The Windows form has
    // 8-byte cells, so its leading words are padded to 16: 16 + 320 = 336.
    EXPECT_EQ(sizeof(PackageMetadataHeader), 172u);
    EXPECT_EQ(sizeof(PackageMetadataHeaderWindows), 336u);
    EXPECT_EQ(sizeof(PackageMetadataCells), 368u);
    EXPECT_EQ(sizeof(MethodInfo), 28u);
    EXPECT_EQ(sizeof(TypeInfo), arm32 ? 56u : 96u);
    EXPECT_EQ(sizeof(TypeTemplate), arm32 ? 36u : 64u);
    EXPECT_EQ(sizeof(MTableEntry), arm32 ? 32u : 48u);
    EXPECT_EQ(sizeof(PackageInfo), arm32 ? 52u : 72u);
    EXPECT_EQ(sizeof(StringLiteralRecord), arm32 ? 12u : 16u);
    EXPECT_EQ(sizeof(TypeExtRecord), arm32 ? 16u : 32u);
}

TEST(ImageFormat, SectionTableAndHeaderWords)
{
    EXPECT_STREQ(kMetadataSections[0].elfName, ".qvmetadata.rw.header");
    EXPECT_STREQ(kMetadataSections[20].peName, ".qvtpe");
    for (size_t i = 0; i < kMetadataSectionCount; ++i) {
        // Code that casts an index to MetadataSection, as the loops here do, depends on this
        // match.
        EXPECT_EQ(static_cast<size_t>(kMetadataSections[i].id), i);
        // A search from position 0 that returns 0 means the name begins with the prefix.
        EXPECT_EQ(std::string(kMetadataSections[i].elfName).rfind(".qvmetadata.", 0), 0u);
        // A PE section header has room for eight bytes of name.
        EXPECT_LE(std::strlen(kMetadataSections[i].peName), 8u) << kMetadataSections[i].peName;
    }
    // Every header word belongs to exactly one section's start or size.
    int owners[kHeaderWordCount] = {};
    for (size_t i = 0; i < kMetadataSectionCount; ++i) {
        const auto id = static_cast<MetadataSection>(i);
        // A negative result means the section has no such word. A final count of 0 would be a word
        // nobody owns, and 2 a word claimed twice.
        if (StartWordOf(id) >= 0) {
            ++owners[StartWordOf(id)];
        }
        if (SizeWordOf(id) >= 0) {
            ++owners[SizeWordOf(id)];
        }
    }
    for (int n : owners) {
        EXPECT_EQ(n, 1);
    }
    EXPECT_STREQ(kHeaderWordSymbols[0], "__QVMetaDataSize");
    EXPECT_STREQ(kHeaderWordSymbols[StartWordOf(MetadataSection::ReflectPkgInfo)], "__QVReflectPkgInfo");
    EXPECT_STREQ(kHeaderWordSymbols[SizeWordOf(MetadataSection::ReflectPkgInfo)], "__QVGCReflectPkgInfoSize");
    EXPECT_STREQ(kHeaderWordSymbols[39], "__QVTypeExtSize");
}

TEST(ImageFormat, TypeKinds)
{
    struct Case {
        uint8_t kind;
        bool reference;
        bool object;
    };
    // In these rows the reference kinds are those with the 0x80 bit. Object is narrower: 0x81 and
    // 0x82 are references but not objects.
    const Case cases[] = {
        {0x00, false, false}, {0x11, false, false}, {0x16, false, false}, {0x17, false, false}, {0x80, true, true},
        {0x81, true, false},  {0x82, true, false},  {0x83, true, true},   {0x84, true, true},   {0x87, true, true},
    };
    for (const Case& c : cases) {
        const auto k = static_cast<TypeKind>(c.kind);
        EXPECT_EQ(IsReferenceKind(k), c.reference) << int(c.kind);
        EXPECT_EQ(IsObjectKind(k), c.object) << int(c.kind);
    }
}

TEST(ImageFormat, BitmapRecordMarksSlotsByteThenBit)
{
    // Byte 0x05 at index 1 marks slots 8 and 10.
    const GCBitmapRecord<2> record{{2}, {0x00, 0x05}};
    GCBitmapWord word{};
    word.record = &record.header;
    std::string marked;
    // Two bytes cover slots 0 to 15. Going on to 19 checks that slots past the record's byte count
    // read as unmarked.
    for (size_t slot = 0; slot < 20; ++slot) {
        if (IsReferenceSlot(word, slot)) {
            marked += std::to_string(slot) + "@" + std::to_string(GCSlotByteOffset(slot)) + " ";
        }
    }
    // The offset is the slot times the pointer size: slot 10 is at 80 with 8-byte pointers and at
    // 40 with 4-byte ones.
    EXPECT_EQ(marked, sizeof(void*) == 8 ? "8@64 10@80 " : "8@32 10@40 ");
    // A null record stands for a type without reference slots.
    word.record = nullptr;
    EXPECT_FALSE(IsReferenceSlot(word, 0));
}

TEST(ImageFormat, InlineBitmapOn64BitTargets)
{
    // Decided at run time, so the rest is still compiled for 32-bit targets; the casts to
    // uintptr_t below are explicit for that reason.
    if (sizeof(void*) != 8) {
        GTEST_SKIP() << "32-bit ARM has only bitmap records";
    }
    GCBitmapWord word{};
    // 0x5 has bits 0 and 2 set, and an inline bitmap maps bit n straight to slot n.
    word.bits = static_cast<uintptr_t>(kInlineBitmapFlag | 0x5);
    EXPECT_TRUE(IsInlineBitmap(word));
    EXPECT_TRUE(IsReferenceSlot(word, 0));
    EXPECT_FALSE(IsReferenceSlot(word, 1));
    EXPECT_TRUE(IsReferenceSlot(word, 2));
    EXPECT_FALSE(IsReferenceSlot(word, 63)); // bit 63 is the flag, not a slot
    word.bits = static_cast<uintptr_t>(kInlineBitmapFlag);
    for (size_t slot = 0; slot < 64; ++slot) {
        EXPECT_FALSE(IsReferenceSlot(word, slot));
    }
}

TEST(ImageFormat, MethodInfoWordBeforeTheFunction)
{
    struct Block {
        MethodInfo info;
        uint8_t pad[4];
        int32_t word;
        uint8_t code[8];
    } block{};
    // The word directly before the code holds the distance from itself back to the MethodInfo.
    // Here 28 bytes of info and 4 of padding precede it, so the value is -32.
    block.word = static_cast<int32_t>(reinterpret_cast<intptr_t>(&block.info) -
                                      reinterpret_cast<intptr_t>(&block.word));
    EXPECT_EQ(MethodInfoOfFunction(block.code), &block.info);
    // Zero means the function has no method info, not that the info lies at the word itself.
    block.word = 0;
    EXPECT_EQ(MethodInfoOfFunction(block.code), nullptr);
}

TEST(ImageFormat, SelfRelativeFieldsReachTheirTargets)
{
    struct Record {
        char before[8];
        int32_t field32;
        int64_t field64;
        char after[8];
    } r{};
    // The counts include the terminating zero, which the string comparisons need.
    std::memcpy(r.before, "std", 4);
    std::memcpy(r.after, "core", 5);
    const auto distance = [](const void* to, const void* from) {
        // Signed arithmetic, because a target may lie before its field.
        return reinterpret_cast<intptr_t>(to) - reinterpret_cast<intptr_t>(from);
    };
    // Measured from the field and not from the start of the record: the field is at offset 16 and
    // the text at 24, so it holds 8. A copy of the field elsewhere would point elsewhere.
    r.field64 = distance(r.after, &r.field64);
    EXPECT_STREQ(ResolveSelfRelative<const char>(&r.field64), "core");
    // The text is at offset 0 and the field at 8, which gives -8.
    r.field32 = static_cast<int32_t>(distance(r.before, &r.field32)); // negative
    EXPECT_LT(r.field32, 0);
    EXPECT_STREQ(ResolveSelfRelative<const char>(&r.field32), "std");
    r.field64 = 0;
    EXPECT_EQ(ResolveSelfRelative<const char>(&r.field64), nullptr);
}

// An ELF-form header in memory whose words are "link-time addresses" relative to a chosen bias.
struct ElfImage {
    PackageMetadataHeader header{};
    // Room for one pointer: the section holds the address of the version text, not its characters.
    alignas(8) uint8_t sdk[sizeof(void*)]{};
    alignas(8) uint8_t types[32]{};
    // The bias and the words are computed from this object's own address, so a copied or moved
    // ElfImage would still describe the original.
    uintptr_t bias = 0;

    ElfImage()
    {
        header.magic = kPackageHeaderMagic;
        header.secondWord = kPackageHeaderSecondWord;
        // Puts the header at link address 0x1000. The sdk bytes start 176 bytes after it, at
        // 0x10B0, and adding the bias gives the real address again.
        bias = reinterpret_cast<uintptr_t>(&header) - 0x1000;
        header.words[0] = 0x200;
        header.words[StartWordOf(MetadataSection::SdkVersion)] = LinkAddress(sdk);
        header.words[StartWordOf(MetadataSection::TypeInfo)] = LinkAddress(types);
        header.words[SizeWordOf(MetadataSection::TypeInfo)] = sizeof(types);
        static const char* const version = "1.3.0-alpha.06";
        std::memcpy(sdk, &version, sizeof(version));
    }
    // Fits in 32 bits because the bias lies just below the object; a raw 64-bit address might not.
    uint32_t LinkAddress(const void* p) const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) - bias); }
};

TEST(ImageFormat, ElfHeaderWordsAreLinkAddressesPlusTheBias)
{
    ElfImage img;
    PackageImage image;
    ASSERT_EQ(PackageImage::ReadElf(&img.header, img.bias, image), PackageImageError::None);
    // The header section's start comes from the pointer passed in; only its size is stored, in
    // word 0.
    EXPECT_EQ(image.Section(MetadataSection::Header).start, reinterpret_cast<uintptr_t>(&img.header));
    EXPECT_EQ(image.Section(MetadataSection::Header).size, 0x200u);
    EXPECT_EQ(image.Section(MetadataSection::TypeInfo).start, reinterpret_cast<uintptr_t>(img.types));
    EXPECT_EQ(image.Section(MetadataSection::TypeInfo).size, sizeof(img.types));
    EXPECT_STREQ(image.SdkVersion(), "1.3.0-alpha.06");
    // Absent sections read as 0 and 0, and their records as null.
    EXPECT_TRUE(image.Section(MetadataSection::GCRoots).IsAbsent());
    EXPECT_EQ(image.Section(MetadataSection::GCRoots).size, 0u);
    EXPECT_EQ(image.GlobalInitializer(), nullptr);
    EXPECT_EQ(image.PackageInfoRecord(), nullptr);
}

TEST(ImageFormat, MalformedHeadersAreRefused)
{
    PackageImage image;
    EXPECT_EQ(PackageImage::ReadElf(nullptr, 0, image), PackageImageError::NullHeader);
    struct Case {
        const char* what;
        void (*spoil)(PackageMetadataHeader&);
        PackageImageError expected;
    };
    // The lambdas capture nothing, so they convert to the function pointer in Case. The span of
    // 100 is refused because it is smaller than the 172-byte header. GCRoots has no start in
    // ElfImage, so giving it a size produces the last case.
    const Case cases[] = {
        {"first word", [](PackageMetadataHeader& h) { h.magic = 0x78563412; }, PackageImageError::BadMagic},
        {"second word", [](PackageMetadataHeader& h) { h.secondWord = 0; }, PackageImageError::BadMagic},
        {"third word", [](PackageMetadataHeader& h) { h.reserved = 1; }, PackageImageError::BadMagic},
        {"span", [](PackageMetadataHeader& h) { h.words[0] = 100; }, PackageImageError::BadSpan},
        {"start without size", [](PackageMetadataHeader& h) { h.words[SizeWordOf(MetadataSection::TypeInfo)] = 0; },
         PackageImageError::BadSection},
        {"size without start", [](PackageMetadataHeader& h) { h.words[SizeWordOf(MetadataSection::GCRoots)] = 8; },
         PackageImageError::BadSection},
    };
    for (const Case& c : cases) {
        // A new image for each row keeps one row's damage out of the next.
        ElfImage img;
        c.spoil(img.header);
        EXPECT_EQ(PackageImage::ReadElf(&img.header, img.bias, image), c.expected) << c.what;
    }
}

TEST(ImageFormat, WindowsHeaderReadsFilledCells)
{
    static const char* const version = "1.3.0-alpha.06";
    alignas(8) uint8_t sdk[8]{};
    std::memcpy(sdk, &version, sizeof(version));
    alignas(8) uint8_t methods[56]{};
    PackageMetadataCells cells{};
    PackageMetadataHeaderWindows header{};
    header.magic = kPackageHeaderMagic;
    header.secondWord = kPackageHeaderSecondWord;
    for (size_t i = 0; i < kMetadataSectionCount; ++i) {
        const auto id = static_cast<MetadataSection>(i);
        if (StartWordOf(id) >= 0) {
            // A Windows cell holds the address of a slot, not the value, so the reader follows one
            // more pointer than in the ELF form. That is why the slots can be filled after the
            // header is complete.
            header.cells[StartWordOf(id)] = reinterpret_cast<uintptr_t>(&cells.sections[i].address);
        }
        if (SizeWordOf(id) >= 0) {
            header.cells[SizeWordOf(id)] = reinterpret_cast<uintptr_t>(&cells.sections[i].size);
        }
    }
    // What the DLL start-up code fills at load.
    cells.sections[0].size = 0x400;
    // Indexes 1 and 2 are the SdkVersion and MethodInfo sections, as the checks below show.
    cells.sections[1].address = reinterpret_cast<uintptr_t>(sdk);
    cells.sections[1].size = 8;
    cells.sections[2].address = reinterpret_cast<uintptr_t>(methods);
    cells.sections[2].size = sizeof(methods);

    PackageImage image;
    ASSERT_EQ(PackageImage::ReadWindows(&header, image), PackageImageError::None);
    EXPECT_EQ(image.Section(MetadataSection::Header).start, reinterpret_cast<uintptr_t>(&header));
    EXPECT_EQ(image.Section(MetadataSection::Header).size, 0x400u);
    EXPECT_EQ(image.Section(MetadataSection::MethodInfo).start, reinterpret_cast<uintptr_t>(methods));
    EXPECT_EQ(image.Section(MetadataSection::MethodInfo).size, sizeof(methods));
    EXPECT_STREQ(image.SdkVersion(), "1.3.0-alpha.06");
    EXPECT_TRUE(image.Section(MetadataSection::TypeExt).IsAbsent());

    // The header stays as it is: the second read follows the same cell and finds the new value,
    // 100, below the 336 bytes required.
    cells.sections[0].size = 100; // smaller than the Windows header itself
    EXPECT_EQ(PackageImage::ReadWindows(&header, image), PackageImageError::BadSpan);
}

} // namespace
} // namespace VorneRuntime
