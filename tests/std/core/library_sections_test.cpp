// libquorvel-std-core.so as its own ELF file describes it: the initialisers sit in the image's
// initialiser code section, and every class record in the type-info section holds its payload
// size (the instance without the object header).
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <map>
#include <string>

#include "std/core/exception.h"
#include "std/core/illegal_argument_exception.h"
#include "std/core/index_out_of_bounds_exception.h"
#include "std/core/negative_array_size_exception.h"
#include "std/core/none_value_exception.h"
#include "std/core/string_builder.h"
#include "tests/runtime/src/elf_sections.h"

namespace {

using namespace Quorvel::Core;

// The loaded library: its file's sections and where they are in memory.
struct LoadedStdCore {
    void* handle = nullptr;
    uintptr_t bias = 0;
    PackageImageFile file;

    LoadedStdCore()
    {
        handle = dlopen("libquorvel-std-core.so", RTLD_NOW | RTLD_NOLOAD);
        link_map* map = nullptr;
        if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            ADD_FAILURE() << "std.core is not loaded";
            return;
        }
        bias = static_cast<uintptr_t>(map->l_addr);
        std::string why;
        EXPECT_TRUE(ReadElfSections(map->l_name, file.elf, why)) << map->l_name << ": " << why;
    }
    ~LoadedStdCore()
    {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    // The link-time address of an exported name.
    uint64_t LinkAddressOf(const char* name) const
    {
        void* address = dlsym(handle, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<uintptr_t>(address) - bias;
    }
    template <typename T>
    T* InMemory(const ElfSection& section) const
    {
        return reinterpret_cast<T*>(bias + static_cast<uintptr_t>(section.address));
    }
};

bool Within(uint64_t address, const ElfSection& section)
{
    return section.size != 0 && address >= section.address && address < section.address + section.size;
}

TEST(StdCoreSections, TheInitialisersLiveInTheInitialiserSection)
{
    LoadedStdCore library;
    ASSERT_NE(library.handle, nullptr);
    const ElfSection init = library.file.Section(".qvinit_function");
    ASSERT_NE(init.size, 0u);
    for (const char* name : {"_QGPatilHv", "_QGPatiiHv", "_QGPatifHv", "_QGPatirHv"}) {
        EXPECT_TRUE(Within(library.LinkAddressOf(name), init)) << name;
    }
    // The image's initialiser word still names the package initialiser.
    const ElfSection word = library.file.Section(".qvmetadata.globalInitFunc");
    ASSERT_EQ(word.size, sizeof(void*));
    EXPECT_EQ(*library.InMemory<void*>(word), dlsym(library.handle, "_QGPatiiHv"));
}

// Every class std.core defines, with the payload its C++ layout gives.
template <typename... Classes>
std::map<std::string, size_t> PayloadsOf()
{
    return {{TypeInfoOfClass<Classes>()->name, sizeof(Classes) - sizeof(Object)}...};
}

TEST(StdCoreSections, EveryClassRecordHoldsItsPayloadSize)
{
    const auto payloads =
        PayloadsOf<Object, Exception, Error, ArithmeticException, OverflowException, IllegalArgumentException,
                   IndexOutOfBoundsException, NegativeArraySizeException, NoneValueException, StringBuilder>();
    LoadedStdCore library;
    ASSERT_NE(library.handle, nullptr);
    const ElfSection records = library.file.Section(".qvmetadata.typeinfo");
    ASSERT_EQ(records.size % sizeof(TypeInfo), 0u);
    const TypeInfo* first = library.InMemory<const TypeInfo>(records);
    size_t classes = 0;
    for (size_t i = 0; i < records.size / sizeof(TypeInfo); ++i) {
        const TypeInfo& record = first[i];
        if (record.kind != TypeKind::Class) {
            continue;
        }
        ++classes;
        auto expected = payloads.find(record.name);
        if (expected == payloads.end()) {
            ADD_FAILURE() << record.name << ": a class of std.core this test does not list";
            continue;
        }
        EXPECT_EQ(record.size, expected->second) << record.name;
    }
    EXPECT_EQ(classes, payloads.size());
}

} // namespace
