// Package images end to end: the synthetic package libraries are loaded with dlopen, their
// load hook registers the header with the runtime and runs the initialiser once, the header
// words agree with the file's own ELF section headers, the records are reachable through the
// header, and dlclose unregisters the image. The package-load entry points are also driven
// directly with headers built inside this program.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "elf_sections.h"
#include "local_image.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/os_loader.h"
#include "platform/runtime/package_registry.h"
#include "runtime/src/entry_points.h"
#include "runtime/src/image_records.h"
#include "runtime/src/method_info.h"
#include "runtime/src/package_image.h"
#include "runtime/src/string_pool.h"

namespace VorneRuntime {
namespace {

// The loading tests open a synthetic library through LoadedLibrary, which parses the ELF file on
// disk and also calls dlopen on it. Addresses worked out from the section headers plus the load
// bias can then be compared with what the load hooks stored in the process-wide PackageRegistry.
// The registry also keeps a log of hook calls, which CallsOf filters and the fixture clears before
// a test begins. Header words are checked twice, as linked in the file and as PackageImage reads
// them in memory. The last tests do without dlopen and pass headers from PrepareLocalImage, or
// deliberately bad ones, straight to the entry points.
uintptr_t LoadBiasOf(void* handle)
{
    // The link_map belongs to the dynamic loader, so there is nothing to free. Failure gives 0,
    // which is also the bias of an object mapped at its linked addresses.
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return 0;
    }
    // l_addr is the difference between addresses in memory and addresses in the ELF file: with a
    // bias of 0x7f0000000000, a section linked at 0x4000 is found at 0x7f0000004000.
    return static_cast<uintptr_t>(map->l_addr);
}

// Copies the matching calls in the order they were logged, so a result held by a test does not
// change when later loads add to the log.
std::vector<PackageHookCall> CallsOf(PackageHook hook)
{
    std::vector<PackageHookCall> out;
    for (const PackageHookCall& c : PackageRegistry::Instance().HookCalls()) {
        if (c.hook == hook) {
            out.push_back(c);
        }
    }
    return out;
}

// The 40 header words of a package library file against its section headers.
void ExpectFileWordsMatchSections(const PackageImageFile& file, const std::string& what)
{
    PackageMetadataHeader header{};
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(file.Header(header)) << what;
    EXPECT_EQ(header.magic, kPackageHeaderMagic) << what;
    EXPECT_EQ(header.secondWord, kPackageHeaderSecondWord) << what;
    EXPECT_EQ(header.reserved, 0u) << what;
    // Word 0 holds the span of the whole metadata, not a section address, which is why the loop
    // below starts at 1.
    EXPECT_EQ(header.words[0], file.MetadataSpan()) << what;
    for (size_t i = 1; i < kMetadataSectionCount; ++i) {
        const auto id = static_cast<MetadataSection>(i);
        const ElfSection s = file.Section(kMetadataSections[i].elfName);
        // Words in the file are addresses as linked, so they are compared without a load bias. A
        // section missing from the file must give 0 on both sides.
        EXPECT_EQ(header.words[StartWordOf(id)], s.address) << what << ": " << kHeaderWordSymbols[StartWordOf(id)];
        // SizeWordOf is negative for a section that has no size word; used unchecked, it would
        // index outside the words array.
        if (SizeWordOf(id) >= 0) {
            EXPECT_EQ(header.words[SizeWordOf(id)], s.size) << what << ": " << kHeaderWordSymbols[SizeWordOf(id)];
        }
    }
}

// A synthetic library loaded for one test.
class LoadedLibrary {
public:
    // Uses EXPECT because a fatal ASSERT cannot be used in a constructor. A failure therefore
    // leaves parsed false or handle null, and the tests have to check these before they use the
    // object.
    explicit LoadedLibrary(const char* path) : path(path)
    {
        std::string why;
        parsed = ReadElfSections(path, file.elf, why);
        EXPECT_TRUE(parsed) << why;
        // dlopen runs the library's constructors before it returns, so the load hook and the
        // initialiser are already in the hook log after this line. RTLD_LOCAL keeps the symbols
        // out of the global scope, where packages defining the same names would meet.
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        bias = handle != nullptr ? LoadBiasOf(handle) : 0;
    }
    // Ties unloading to scope, so the image is unregistered even when an ASSERT returns early from
    // the test.
    ~LoadedLibrary() { Close(); }
    // Can be called more than once: the handle is nulled after the first dlclose, so a test may
    // close early and the destructor then does nothing.
    void Close()
    {
        if (handle != nullptr) {
            EXPECT_EQ(dlclose(handle), 0);
            handle = nullptr;
        }
    }
    // Where the header is, from the file's section headers and the load bias.
    const void* ExpectedHeader() const
    {
        const ElfSection h = file.Section(".qvmetadata.rw.header");
        return h.address == 0 ? nullptr : reinterpret_cast<const void*>(bias + h.address);
    }
    // Searches through this library's handle, which keeps equal names in two loaded libraries
    // apart. T is taken on trust by the cast, so it must match the real type of the symbol; a
    // missing name fails the test but still returns null.
    template <typename T>
    T Symbol(const char* name) const
    {
        void* p = dlsym(handle, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(p);
    }

    // Only the pointer is kept, so the string must outlive this object.
    const char* path;
    PackageImageFile file;
    bool parsed = false;
    // Non-null exactly while this object owns one dlopen reference.
    void* handle = nullptr;
    // Close does not reset it, so ExpectedHeader still computes the old address afterwards; that
    // address may then be compared but not read.
    uintptr_t bias = 0;
};

// Every header word, in the file and read through PackageImage at run time, against the
// section headers.
void ExpectWordsMatchSectionHeaders(const LoadedLibrary& lib)
{
    ExpectFileWordsMatchSections(lib.file, lib.path);
    PackageImage image;
    // Reads the header from mapped memory into a fresh PackageImage, apart from the copy that the
    // registry keeps.
    ASSERT_EQ(PackageImage::ReadElf(lib.ExpectedHeader(), lib.bias, image), PackageImageError::None);
    EXPECT_EQ(image.Section(MetadataSection::Header).start, reinterpret_cast<uintptr_t>(lib.ExpectedHeader()));
    // The range of the Header section covers the whole metadata span, the same value as word 0,
    // not just the header's own bytes.
    EXPECT_EQ(image.Section(MetadataSection::Header).size, lib.file.MetadataSpan());
    for (size_t i = 1; i < kMetadataSectionCount; ++i) {
        const auto id = static_cast<MetadataSection>(i);
        const ElfSection s = lib.file.Section(kMetadataSections[i].elfName);
        const SectionRange& r = image.Section(id);
        // The bias is added only to sections that exist. An absent one must keep start 0; adding
        // the bias to it would give an address that looks real.
        EXPECT_EQ(r.start, s.address == 0 ? 0 : lib.bias + s.address) << kMetadataSections[i].elfName;
        if (SizeWordOf(id) >= 0) {
            EXPECT_EQ(r.size, s.size) << kMetadataSections[i].elfName;
        }
    }
}

// The registry outlives a single test, so without the clearing a test that expects exactly one
// OnLoad call would also count the loads of tests run before it.
class PackageImageLoad : public ::testing::Test {
protected:
    void SetUp() override { PackageRegistry::Instance().ClearHookCalls(); }
};

TEST_F(PackageImageLoad, DlopenRegistersTheHeaderOnceAndDlcloseUnregistersIt)
{
    // Declared outside the block because the address is still needed as a lookup key once the
    // library is gone.
    const void* header = nullptr;
    {
        LoadedLibrary lib(QV_SYNTHETIC_PACKAGE);
        ASSERT_NE(lib.handle, nullptr);
        header = lib.ExpectedHeader();
        ASSERT_NE(header, nullptr);
        // Three independent sources must agree on the address: the section headers plus bias, the
        // library's own function, and the value the hook received, checked next.
        EXPECT_EQ(lib.Symbol<const void* (*)()>("QvSynthetic_Header")(), header);

        const auto loads = CallsOf(PackageHook::OnLoad);
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_EQ(loads[0].header, header);
        // 1 is the value that asks for the initialiser to run;
        // TheInitialiserRunsOnceAndOnlyWhenAsked shows that with 0 the image stays in the Loaded
        // state.
        EXPECT_EQ(loads[0].argument, 1);
        EXPECT_TRUE(CallsOf(PackageHook::UnLoad).empty());

        // The initialiser ran once and prepared its own image.
        EXPECT_EQ(lib.Symbol<int (*)()>("QvSynthetic_InitRuns")(), 1);
        const auto preInits = CallsOf(PackageHook::PreInitialize);
        ASSERT_EQ(preInits.size(), 1u);
        EXPECT_EQ(preInits[0].header, header);
        const auto recorded = PackageRegistry::Instance().Find(header);
        ASSERT_TRUE(recorded.has_value());
        EXPECT_EQ(recorded->state, PackageState::Initialized);
        EXPECT_EQ(recorded->preInitializeCalls, 1u);
        EXPECT_EQ(recorded->loadBias, lib.bias);

        // The header's link symbols and the hooks stay inside the library: every package
        // library defines the same names.
        for (const char* name : kHeaderWordSymbols) {
            // dlsym on a handle also looks through the library's dependencies, so null means that
            // none of those exports the name either.
            EXPECT_EQ(dlsym(lib.handle, name), nullptr) << name;
        }
        for (const char* name : {"__QVMetadataStart", "__QV_Init_Start", "__QV_Fini_End"}) {
            EXPECT_EQ(dlsym(lib.handle, name), nullptr) << name;
        }

        // A second dlopen of the same library runs no hook.
        void* again = dlopen(QV_SYNTHETIC_PACKAGE, RTLD_NOW | RTLD_LOCAL);
        // The loader hands back the same handle with its reference count raised and does not run
        // the constructors again. The dlclose below drops only that extra reference, so the
        // library stays loaded until the block ends.
        ASSERT_EQ(again, lib.handle);
        dlclose(again);
        EXPECT_EQ(CallsOf(PackageHook::OnLoad).size(), 1u);
        EXPECT_TRUE(CallsOf(PackageHook::UnLoad).empty());
    }
    const auto unloads = CallsOf(PackageHook::UnLoad);
    // The destructor of lib ran at the closing brace and released the last reference, which made
    // the library call its unload hook.
    ASSERT_EQ(unloads.size(), 1u);
    EXPECT_EQ(unloads[0].header, header);
    EXPECT_FALSE(PackageRegistry::Instance().Find(header).has_value());
}

TEST_F(PackageImageLoad, HeaderWordsEqualTheSectionHeadersOfTheFullImage)
{
    LoadedLibrary lib(QV_SYNTHETIC_PACKAGE);
    ASSERT_TRUE(lib.parsed);
    ASSERT_NE(lib.handle, nullptr);
    // Every metadata section is present in this image.
    for (const MetadataSectionName& s : kMetadataSections) {
        // Keeps the comparison below from passing emptily: a section absent from the file would
        // match its header words as 0 against 0.
        EXPECT_NE(lib.file.Section(s.elfName).size, 0u) << s.elfName;
    }
    ExpectWordsMatchSectionHeaders(lib);
}

TEST_F(PackageImageLoad, AbsentSectionsReadAsZero)
{
    LoadedLibrary lib(QV_SPARSE_PACKAGE);
    ASSERT_TRUE(lib.parsed);
    ASSERT_NE(lib.handle, nullptr);
    ExpectWordsMatchSectionHeaders(lib);
    PackageMetadataHeader header{};
    ASSERT_TRUE(lib.file.Header(header));
    const uint32_t* words = header.words;
    // Every section listed here has a size word. One without must not be added, since the loop
    // indexes words with SizeWordOf unchecked.
    for (MetadataSection id : {MetadataSection::MethodInfo, MetadataSection::GlobalInitFunc, MetadataSection::GCRoots,
                               MetadataSection::TypeTemplate, MetadataSection::OuterTypeExtensions,
                               MetadataSection::ReflectGI, MetadataSection::TypeExt}) {
        EXPECT_EQ(words[StartWordOf(id)], 0u) << kHeaderWordSymbols[StartWordOf(id)];
        EXPECT_EQ(words[SizeWordOf(id)], 0u) << kHeaderWordSymbols[SizeWordOf(id)];
    }
    const auto recorded = PackageRegistry::Instance().Find(lib.ExpectedHeader());
    ASSERT_TRUE(recorded.has_value());
    // With no GlobalInitFunc section the initialiser has to read as null, not as the bare load
    // bias, or loading would jump to a wrong address.
    EXPECT_EQ(recorded->image.GlobalInitializer(), nullptr);
    // An image of an older SDK than the runtime's 1.3.0-alpha.06 is accepted;
    // RefusedHeadersAreReportedAndNotRecorded shows that 2.0.0 is not.
    EXPECT_STREQ(recorded->image.SdkVersion(), "1.2.0");
}

// Every package library linked with qv_package_image, synthetic or real (std.core, ...).
TEST_F(PackageImageLoad, EveryPackageLibraryHeaderMatchesItsSections)
{
    std::string files = QV_PACKAGE_IMAGE_FILES;
    size_t count = 0;
    // Splits the list at '|'. For "a.so|b.so" the first piece is [0, 4) and start becomes 5; the
    // next find returns npos, which min cuts to the size 9, and start becomes 10, ending the loop.
    // A trailing '|' yields one empty piece, which is skipped.
    for (size_t start = 0; start <= files.size();) {
        const size_t end = std::min(files.find('|', start), files.size());
        const std::string path = files.substr(start, end - start);
        start = end + 1;
        if (path.empty()) {
            continue;
        }
        PackageImageFile file;
        std::string why;
        // The files are only parsed, not loaded, so no hook or initialiser runs here.
        ASSERT_TRUE(ReadElfSections(path, file.elf, why)) << path << ": " << why;
        ExpectFileWordsMatchSections(file, path);
        ++count;
    }
    // Without a lower bound, an empty list would pass with no file checked.
    EXPECT_GE(count, 2u);
}

TEST_F(PackageImageLoad, RecordsAreReachableThroughTheHeader)
{
    LoadedLibrary lib(QV_SYNTHETIC_PACKAGE);
    ASSERT_NE(lib.handle, nullptr);
    const auto recorded = PackageRegistry::Instance().Find(lib.ExpectedHeader());
    ASSERT_TRUE(recorded.has_value());
    const PackageImage& image = recorded->image;
    EXPECT_STREQ(image.SdkVersion(), "1.3.0-alpha.06");

    PackageInfo* info = image.PackageInfoRecord();
    ASSERT_NE(info, nullptr);
    // The record reached through the header must be the very object the library exports, not a
    // copy.
    EXPECT_EQ(static_cast<void*>(info), lib.Symbol<void*>("std_synthetic.packageInfo"));
    EXPECT_STREQ(info->ModuleName(), "std");
    EXPECT_STREQ(info->PackageName(), "std.synthetic");
    EXPECT_STREQ(info->ThirdName(), "NullString");
    TypeInfo* line = info->GetTypeInfo("synthetic:Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(info->GetTypeInfo(1u), line);
    EXPECT_TRUE(image.Section(MetadataSection::TypeInfo).Contains(reinterpret_cast<uintptr_t>(line)));
    // Pointers inside the records must be usable as they stand once the library is loaded, so
    // super is compared with the address that the lookup by name returns.
    EXPECT_EQ(line->super, info->GetTypeInfo("synthetic:Point"));
    EXPECT_EQ(line->fieldTypes[1], line->super);
    EXPECT_TRUE(IsReferenceSlot(line->gcBitmap, 1));
    EXPECT_FALSE(IsReferenceSlot(line->gcBitmap, 2));
    // Reading gcBitmap.record as an address is right only because this type uses a bitmap record;
    // an inline bitmap keeps its bits in the same word.
    EXPECT_TRUE(image.Section(MetadataSection::GCTib).Contains(reinterpret_cast<uintptr_t>(line->gcBitmap.record)));
    TypeTemplate* box = info->GetTypeTemplate("Box");
    ASSERT_NE(box, nullptr);
    // Passes one type argument, in an array of one. The field of Box has the type of that
    // argument, so the function must return the Line type info itself.
    EXPECT_EQ(box->fieldTypeFunctions[0](1, &line), line);
    // Global records come back as untyped pointers. In this image they point at plain strings,
    // which lets the test recognise each by its text.
    EXPECT_STREQ(static_cast<const char*>(info->GetGlobalMethodInfo(0)), "add.reflectStr");
    EXPECT_EQ(info->GetGlobalMethodInfo(1), nullptr);
    EXPECT_STREQ(static_cast<const char*>(info->GetGlobalFieldInfo(0)), "globalRef.reflectStr");

    // The method-info word in front of each function leads to its MethodInfo record.
    auto add = lib.Symbol<intptr_t (*)(intptr_t, intptr_t)>("QvSynthetic_Add");
    EXPECT_EQ(add(2, 3), 5);
    const MethodInfo* mi = MethodInfoOfFunction(reinterpret_cast<const void*>(add));
    ASSERT_NE(mi, nullptr);
    EXPECT_TRUE(image.Section(MetadataSection::MethodInfo).Contains(reinterpret_cast<uintptr_t>(mi)));
    EXPECT_EQ(mi->codeSize, 8u);
    EXPECT_EQ(mi->StringPoolDict(),
              reinterpret_cast<const uint8_t*>(image.Section(MetadataSection::StringPoolDict).start));
    EXPECT_EQ(mi->StringPoolDict()[0], kStringPoolDictVersion);
    // Reused for all the names below; a successful expansion replaces the previous text.
    CString text;
    EXPECT_TRUE(ExpandPoolName(image, mi->Name(), text));
    EXPECT_STREQ(text.Str(), "_QN3add");
    EXPECT_TRUE(ExpandPoolName(image, mi->Directory(), text));
    EXPECT_STREQ(text.Str(), "std/synthetic");
    EXPECT_TRUE(ExpandPoolName(image, mi->FileName(), text));
    EXPECT_STREQ(text.Str(), "shapes.qv");
    EXPECT_FALSE(ExpandPoolName(image, mi->StringPoolDict(), text)); // not in the pool
    EXPECT_TRUE(image.Section(MetadataSection::StackMap).Contains(reinterpret_cast<uintptr_t>(mi->StackMap())));
    EXPECT_EQ(mi->ExceptionTable(), nullptr);
    auto twice = lib.Symbol<intptr_t (*)(intptr_t)>("QvSynthetic_Twice");
    EXPECT_EQ(twice(21), 42);
    // MethodInfo records lie side by side in their section, and the record of twice directly
    // follows that of add.
    EXPECT_EQ(MethodInfoOfFunction(reinterpret_cast<const void*>(twice)), mi + 1);
    EXPECT_TRUE(ExpandPoolName(image, mi[1].Name(), text));
    EXPECT_STREQ(text.Str(), "_QN5twice");

    // The mtable entry of Point, reached from its extension list.
    TypeInfo* point = info->GetTypeInfo("synthetic:Point");
    // The extensions field is untyped; here it is read as an array of pointers to MTableEntry.
    auto* const* inner = static_cast<MTableEntry* const*>(point->extensions);
    ASSERT_NE(inner[0], nullptr);
    EXPECT_EQ(inner[0]->extendedType, point);
    EXPECT_EQ(inner[0]->functionCount, 1u);
    EXPECT_TRUE(image.Section(MetadataSection::MTable).Contains(reinterpret_cast<uintptr_t>(inner[0])));
    const auto* outer = reinterpret_cast<const int32_t*>(image.Section(MetadataSection::OuterTypeExtensions).start);
    // The outer list stores 32-bit offsets counted from the word that holds them, not pointers.
    // Both routes must end at the same entry.
    EXPECT_EQ(ResolveSelfRelative<const MTableEntry>(outer), inner[0]);

    // GC roots list the global that the file initialiser set.
    void** const* roots = reinterpret_cast<void** const*>(image.Section(MetadataSection::GCRoots).start);
    // An entry of the root table is the address of a global, so two reads are needed: roots[0]
    // gives the global's address and *roots[0] the value in it. That value is there because the
    // initialiser ran during dlopen.
    EXPECT_EQ(*roots[0], point);
    const auto* flags = reinterpret_cast<const uint8_t*>(image.Section(MetadataSection::GCFlags).start);
    EXPECT_EQ(image.Section(MetadataSection::GCFlags).size, 3u);
    EXPECT_EQ(flags[0], 1);
}

TEST_F(PackageImageLoad, PackageInfosAreChainedInLoadOrder)
{
    // The order of these two declarations is the load order that the chain must follow, so full
    // has to come first.
    LoadedLibrary full(QV_SYNTHETIC_PACKAGE);
    LoadedLibrary sparse(QV_SPARSE_PACKAGE);
    ASSERT_NE(full.handle, nullptr);
    ASSERT_NE(sparse.handle, nullptr);
    PackageInfo* first = PackageRegistry::Instance().FirstPackageInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->PackageName(), "std.synthetic");
    TypeInfo* thing = first->GetTypeInfo("sparse:Thing"); // in the second package
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->kind, TypeKind::Struct);
    // Unloading the head must relink the chain: the sparse record becomes the first, its type info
    // keeps its address, and names of the closed library are no longer found.
    full.Close();
    first = PackageRegistry::Instance().FirstPackageInfo();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetTypeInfo("sparse:Thing"), thing);
    EXPECT_EQ(first->GetTypeInfo("synthetic:Point"), nullptr);
    EXPECT_EQ(first->next, nullptr);
}

// ---- Headers built inside this program ----

TEST_F(PackageImageLoad, TheInitialiserRunsOnceAndOnlyWhenAsked)
{
    void* header = PrepareLocalImage("1.3.0-alpha.06");
    EXPECT_TRUE(VRT_LibraryOnLoad(header, 0));
    EXPECT_EQ(g_initRuns, 0);
    EXPECT_EQ(PackageRegistry::Instance().Find(header)->state, PackageState::Loaded);
    // Unloading here makes the next call a fresh load instead of a repeat for a header that is
    // already recorded.
    VRT_LibraryUnLoad(header);

    EXPECT_TRUE(VRT_LibraryOnLoad(header, 1));
    EXPECT_EQ(g_initRuns, 1);
    EXPECT_TRUE(VRT_LibraryOnLoad(header, 1)); // already recorded
    EXPECT_EQ(g_initRuns, 1);
    EXPECT_EQ(PackageRegistry::Instance().Find(header)->state, PackageState::Initialized);
    VRT_LibraryUnLoad(header);
    EXPECT_FALSE(PackageRegistry::Instance().Find(header).has_value());
}

TEST_F(PackageImageLoad, RefusedHeadersAreReportedAndNotRecorded)
{
    // The headers come from functions, not stored pointers, because they must be made after
    // PrepareLocalImage has run for the case: two of them edit the freshly prepared g_local.
    struct Case {
        const char* what;
        void* (*make)();
        const char* message;
    };
    // Static, like heapHeader, because a lambda converted to a plain function pointer cannot
    // capture local variables.
    static uint32_t notAHeader[64] = {0x78563412, 0x80000000, 0};
    static uint32_t* heapHeader = nullptr;
    const Case cases[] = {
        {"null", []() -> void* { return nullptr; }, "is not a package image header"},
        {"bad magic", []() -> void* { return notAHeader; }, "is not a package image header"},
        {"outside every module",
         []() -> void* {
             // Copies a well-formed header to the heap, so that the magic is accepted and only the
             // place is wrong: heap memory belongs to no loaded module.
             heapHeader = new uint32_t[64]();
             std::memcpy(heapHeader, &g_local.header, sizeof(g_local.header));
             return heapHeader;
         },
         "lies in no loaded module"},
        {"bad span",
         []() -> void* {
             // A span of 8 bytes could not even hold the header itself.
             g_local.header.words[0] = 8;
             return &g_local.header;
         },
         "metadata span smaller than the header"},
        {"incompatible SDK",
         []() -> void* {
             g_local.sdkVersion = "2.0.0";
             return &g_local.header;
         },
         "was built with SDK 2.0.0, which runtime 1.3.0-alpha.06 cannot load."},
    };
    for (const Case& c : cases) {
        // Undoes what the previous case changed. Without it the SDK case would still carry the
        // span of 8 and be refused with the wrong message.
        PrepareLocalImage("1.3.0-alpha.06");
        void* header = c.make();
        // Starts after the header is made, so the lines counted below come from the load call.
        LogCapture capture;
        EXPECT_FALSE(VRT_LibraryOnLoad(header, 1)) << c.what;
        // The count stays 0 although the argument 1 asked for the initialiser, so the refusal must
        // come before it.
        EXPECT_EQ(g_initRuns, 0) << c.what;
        EXPECT_FALSE(PackageRegistry::Instance().Find(header).has_value()) << c.what;
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0].level, RTLOG_ERROR);
        EXPECT_NE(lines[0].text.find(c.message), std::string::npos) << lines[0].text;
    }
    delete[] heapHeader;
}

TEST_F(PackageImageLoad, UnknownHeadersInTheOtherHooksAreReported)
{
    LogCapture capture;
    QV_VRT_PreInitializePackage(nullptr); // 32-bit ARM package code: nothing to do
    EXPECT_TRUE(capture.Lines().empty());
    // Zero-filled and never registered, so neither hook can find a record for it.
    static uint32_t unknown[64];
    QV_VRT_PreInitializePackage(unknown);
    VRT_LibraryUnLoad(unknown);
    const auto texts = capture.Texts();
    // The null call logged nothing, so entries 0 and 1 belong to the two calls with the unknown
    // header, in that order.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("QV_VRT_PreInitializePackage:"), std::string::npos);
    EXPECT_NE(texts[1].find("VRT_LibraryUnLoad:"), std::string::npos);
}

} // namespace
} // namespace VorneRuntime
