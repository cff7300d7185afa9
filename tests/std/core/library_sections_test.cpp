// libquorvel-std-core.so as its own ELF file describes it: the initialisers sit in the image's
// initialiser code section, and every class record in the type-info section holds its payload
// size (the instance without the object header).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "std/core/string_builder.h"
#include "tests/std/core/loaded_std_core.h"
#include "tests/std/core/throwables.h"

namespace {

using namespace Quorvel::Core;

TEST(StdCoreSections, TheInitialisersLiveInTheInitialiserSection)
{
    LoadedStdCore library;
    ASSERT_NE(library.handle, nullptr);
    for (const char* name : {"_QGPatilHv", "_QGPatiiHv", "_QGPatifHv", "_QGPatirHv"}) {
        EXPECT_TRUE(library.Holds(".qvinit_function", library.Find(name), 1)) << name;
    }
    // The image's initialiser word still names the package initialiser.
    const ElfSection word = library.file.Section(".qvmetadata.globalInitFunc");
    ASSERT_EQ(word.size, sizeof(void*));
    EXPECT_EQ(*library.InMemory<void*>(word), dlsym(library.handle, "_QGPatiiHv"));
}

// Every class std.core defines, with the payload its C++ layout gives.
template <typename... Classes>
std::map<std::string, size_t> PayloadsOf(std::tuple<Classes...> = {})
{
    return {{TypeInfoOfClass<Classes>()->name, sizeof(Classes) - sizeof(Object)}...};
}

TEST(StdCoreSections, EveryClassRecordHoldsItsPayloadSize)
{
    auto payloads = PayloadsOf<Object, StringBuilder, StackTraceElement>();
    payloads.merge(PayloadsOf(StdCoreTests::AllThrowables{}));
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
