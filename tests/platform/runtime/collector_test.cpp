// The mark-only pass: from the synthetic image's gcroots and a registered root it reaches
// exactly the objects built here (through the allocation entry points), reports references that
// lead to no object and references outside a bitmap, and updates the statistics; requests that
// come too soon are dropped; with VRT_GC_MARK_PASS the heap asks for passes itself.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/collector.h"
#include "platform/runtime/cstring.h"
#include "platform/runtime/logger.h"
#include "platform/runtime/package_registry.h"
#include "platform/runtime/runtime_object.h"
#include "platform/runtime/time_util.h"
#include "platform/runtime/unit_heap.h"
#include "platform/runtime/vcc_entry_points.h"
#include "runtime/src/package_info.h"

// The package-load entry points, which the synthetic library resolves against this program.
__attribute__((used)) void (*const kLoadHooks[])(void*) = {&VRT_LibraryUnLoad, &QV_VRT_PreInitializePackage};

namespace VorneRuntime {
namespace {

constexpr uint64_t kSecond = 1000000000;

class TestRuntime final : public Runtime {
public:
    TestRuntime(size_t threshold, bool markPass)
    {
        param.gcParam.gcThreshold = threshold;
        param.gcParam.markPass = markPass;
    }
    const RuntimeParam& GetRuntimeParam() const override { return param; }
    RuntimeParam param;
};

// {header, first, second}: the synthetic image's Line (both fields references) and Point (none).
struct Line {
    TypeInfo* header;
    void* first;
    void* second;
};
struct Pair {
    int64_t number;
    void* ref;
};

// Header and payload of an instance, in whole 8-byte steps.
uint64_t InstanceBytes(const TypeInfo* ti)
{
    return (ti->size + sizeof(void*) + 7) & ~uint64_t{7};
}

TypeTemplate g_rawArray = {.name = "RawArray", .kind = TypeKind::RawArray, .typeParameterCount = 1};
GCBitmapRecord<1> g_pairBitmap = {{1}, {static_cast<uint8_t>(1u << (offsetof(Pair, ref) / sizeof(void*)))}};
TypeInfo g_pairType = {
    .name = "test:Pair", .kind = TypeKind::Struct, .size = sizeof(Pair), .gcBitmap = {.record = &g_pairBitmap.header}};
TypeInfo g_byteType = {.name = "UInt8", .kind = TypeKind::UInt8, .size = 1};
// A static object: a literal's RawArray<UInt8> in this program's data.
struct {
    TypeInfo* typeInfo;
    int64_t length;
    uint8_t text[8];
} g_literal = {nullptr, 8, {'l', 'i', 't', 'e', 'r', 'a', 'l', '!'}};

class CollectorTest : public testing::Test {
protected:
    void SetUp() override
    {
        handle = dlopen(QV_SYNTHETIC_PACKAGE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        globalRef = static_cast<void**>(dlsym(handle, "qvSyntheticGlobalRef"));
        ASSERT_NE(globalRef, nullptr);
        *globalRef = nullptr; // the image's initialiser left a type info there
        auto header = reinterpret_cast<const void* (*)()>(dlsym(handle, "QvSynthetic_Header"));
        std::optional<LoadedPackage> package = PackageRegistry::Instance().Find(header());
        ASSERT_TRUE(package.has_value());
        const PackageInfo* info = package->image.PackageInfoRecord();
        ASSERT_NE(info, nullptr);
        point = info->GetTypeInfo(0u);
        line = info->GetTypeInfo(1u);
        ASSERT_STREQ(line->name, "synthetic:Line");
        TypeInfo* lineArgument[] = {line};
        lineArray = QV_VCC_GetOrCreateTypeInfo(&g_rawArray, 1, lineArgument);
        TypeInfo* pairArgument[] = {&g_pairType};
        pairArray = QV_VCC_GetOrCreateTypeInfo(&g_rawArray, 1, pairArgument);
        TypeInfo* byteArgument[] = {&g_byteType};
        g_literal.typeInfo = QV_VCC_GetOrCreateTypeInfo(&g_rawArray, 1, byteArgument);

        startTime = GCStats::prevGcStartTime;
        finishTime = GCStats::prevGcFinishTime;
        std::copy(std::begin(g_gcRequests), std::end(g_gcRequests), std::begin(rows));
        runtime = Runtime::runtime;
        TimeUtil::SetTestClock(static_cast<uint64_t>(GCStats::prevGcFinishTime) + 10 * kSecond);
        Collector::Instance().AddRoot(&root);
    }
    void TearDown() override
    {
        Collector::Instance().RemoveRoot(&root);
        root = nullptr;
        if (globalRef != nullptr) {
            *globalRef = nullptr;
        }
        GCStats::prevGcStartTime = startTime;
        GCStats::prevGcFinishTime = finishTime;
        std::copy(std::begin(rows), std::end(rows), std::begin(g_gcRequests));
        Runtime::runtime = runtime;
        TimeUtil::ClearTestClock();
        if (handle != nullptr) {
            dlclose(handle);
        }
    }

    Line* NewLine(void* first, void* second)
    {
        auto* object = static_cast<Line*>(QV_VCC_NewObject(line, static_cast<int64_t>(sizeof(void*) + line->size)));
        object->first = first;
        object->second = second;
        bytes += InstanceBytes(line);
        ++objects;
        return object;
    }
    void* NewPoint()
    {
        bytes += InstanceBytes(point);
        ++objects;
        return QV_VCC_NewObject(point, static_cast<int64_t>(sizeof(void*) + point->size));
    }
    void** NewLineArray(int64_t length)
    {
        void* array = QV_VCC_NewObjArray(lineArray, length);
        bytes += 16 + static_cast<uint64_t>(length) * sizeof(void*);
        ++objects;
        return reinterpret_cast<void**>(static_cast<char*>(array) + 16);
    }
    // Runs a pass; returns its statistics and the lines it logged.
    GCStats Pass(std::vector<std::string>* lines = nullptr)
    {
        LogCapture capture;
        EXPECT_TRUE(Collector::Instance().RequestGC(GC_REASON_USER));
        if (lines != nullptr) {
            *lines = capture.Texts();
        }
        return Collector::Instance().LastStats();
    }

    void* handle = nullptr;
    void** globalRef = nullptr;
    TypeInfo* point = nullptr;
    TypeInfo* line = nullptr;
    TypeInfo* lineArray = nullptr;
    TypeInfo* pairArray = nullptr;
    void* root = nullptr;
    uint64_t objects = 0;
    uint64_t bytes = 0;

    int64_t startTime = 0;
    int64_t finishTime = 0;
    GCRequest rows[GC_REASON_COUNT] = {};
    Runtime* runtime = nullptr;
};

TEST_F(CollectorTest, ThePassReachesExactlyTheObjectsBuiltFromTheRoots)
{
    // From the registered root: an array of lines, two of them in a cycle, one reaching a
    // static literal; a large array with one line at its end.
    Line* l2 = NewLine(NewPoint(), nullptr);
    Line* l1 = NewLine(NewPoint(), l2);
    l2->second = l1;
    void** lines = NewLineArray(3);
    lines[0] = l1;
    lines[2] = NewLine(l1, &g_literal);
    bytes += 16 + 8;
    ++objects;
    const int64_t largeLength = static_cast<int64_t>(RegionInfo::UNIT_SIZE / sizeof(void*)) + 100;
    void** large = NewLineArray(largeLength);
    large[largeLength - 1] = NewLine(nullptr, nullptr);
    lines[1] = reinterpret_cast<char*>(large) - 16;
    root = reinterpret_cast<char*>(lines) - 16;
    // From the image's gcroots: an array of pairs reaching a point.
    auto* pairs = static_cast<char*>(QV_VCC_NewArray(pairArray, 2));
    reinterpret_cast<Pair*>(pairs + 16)[0] = {7, NewPoint()};
    reinterpret_cast<Pair*>(pairs + 16)[1] = {8, l2};
    bytes += 16 + 2 * sizeof(Pair);
    ++objects;
    *globalRef = pairs;
    // Not reachable: garbage, which the pass never sees.
    NewLine(l1, l2);
    --objects;
    bytes -= InstanceBytes(line);

    const uint64_t count = g_gcCount;
    std::vector<std::string> logged;
    const GCStats stats = Pass(&logged);
    EXPECT_EQ(stats.reachedObjects, objects);
    EXPECT_EQ(stats.reachedBytes, bytes);
    EXPECT_EQ(stats.rootSlots, 2u);
    EXPECT_EQ(stats.arrayObjects, 4u);
    EXPECT_EQ(stats.largeObjects, 1u);
    EXPECT_EQ(stats.staticObjects, 1u);
    EXPECT_EQ(stats.badReferences, 0u);
    EXPECT_EQ(stats.unlistedReferences, 0u);
    EXPECT_EQ(stats.collectedBytes, 0u);
    EXPECT_EQ(g_gcCount, count + 1);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("GC for user: sync: collected objects: 0->0B, ", 0), 0u) << logged[0];
    // On the test clock the pass takes no time; the previous-collection times move to it.
    EXPECT_EQ(stats.gcStartTime, TimeUtil::NanoSeconds());
    EXPECT_EQ(GCStats::prevGcStartTime, static_cast<int64_t>(stats.gcStartTime));
    EXPECT_EQ(GCStats::prevGcFinishTime, static_cast<int64_t>(stats.gcEndTime));
}

TEST_F(CollectorTest, ReferencesThatLeadToNoObjectAreReportedAndNotFollowed)
{
    static int64_t notAnObject[4] = {1, 2, 3, 4};
    void* point = NewPoint();
    Line* l1 = NewLine(point, notAnObject);
    root = l1;
    std::vector<std::string> logged;
    GCStats stats = Pass(&logged);
    EXPECT_EQ(stats.reachedObjects, 2u);
    EXPECT_EQ(stats.badReferences, 1u);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0],
              CString::FormatString("GC: %p (synthetic:Line) holds %p at offset %zu, which is no object",
                                    static_cast<void*>(l1), static_cast<void*>(notAnObject), 2 * sizeof(void*))
                  .Str());
    // Inside the heap, a block that is no object's start: the middle of a line.
    l1->second = reinterpret_cast<char*>(l1) + 16;
    EXPECT_EQ(Pass().badReferences, 1u);
    root = reinterpret_cast<void*>(0x10);
    Pass(&logged);
    EXPECT_EQ(logged[0],
              CString::FormatString("GC: root %p holds 0x10, which is no object", static_cast<void*>(&root)).Str());
}

TEST_F(CollectorTest, AReferenceOutsideTheBitmapIsReported)
{
    // A point has no reference fields in its bitmap; its payload word leads to a line.
    Line* l1 = NewLine(nullptr, nullptr);
    auto* p = static_cast<void**>(NewPoint());
    p[1] = l1;
    root = p;
    std::vector<std::string> logged;
    const GCStats stats = Pass(&logged);
    EXPECT_EQ(stats.unlistedReferences, 1u);
    EXPECT_EQ(stats.reachedObjects, 1u); // not followed
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0],
              CString::FormatString("GC: %p (synthetic:Point) holds a reference to %p at offset %zu "
                                    "outside its GC bitmap",
                                    static_cast<void*>(p), static_cast<void*>(l1), sizeof(void*))
                  .Str());
}

TEST_F(CollectorTest, RequestsThatComeTooSoonAreDropped)
{
    ASSERT_TRUE(Collector::Instance().RequestGC(GC_REASON_FORCE));
    const uint64_t count = g_gcCount;
    LogCapture capture;
    EXPECT_FALSE(Collector::Instance().RequestGC(GC_REASON_HEURISTIC)); // 0 ms after the last one
    EXPECT_FALSE(Collector::Instance().RequestGC(GC_REASON_NATIVE_ALLOC));
    EXPECT_TRUE(capture.Texts().empty());
    EXPECT_EQ(g_gcCount, count);
    TimeUtil::SetTestClock(TimeUtil::NanoSeconds() + kSecond / 5);
    EXPECT_TRUE(Collector::Instance().RequestGC(GC_REASON_HEURISTIC));
    EXPECT_EQ(g_gcCount, count + 1);
    EXPECT_EQ(g_gcRequests[GC_REASON_HEURISTIC].prevRequestTime, static_cast<int64_t>(TimeUtil::NanoSeconds()));
    ASSERT_EQ(capture.Texts().size(), 1u);
    EXPECT_EQ(capture.Texts()[0].rfind("GC for heuristic: sync: ", 0), 0u);
}

TEST_F(CollectorTest, WithTheMarkPassOnTheHeapRequestsAPassPastTheThreshold)
{
    TestRuntime testRuntime(1, true);
    Runtime::runtime = &testRuntime;
    ASSERT_TRUE(Collector::Instance().RequestGC(GC_REASON_FORCE)); // the threshold is now 1 byte
    TimeUtil::SetTestClock(TimeUtil::NanoSeconds() + kSecond);
    LogCapture capture;
    const uint64_t count = g_gcCount;
    ASSERT_NE(UnitHeap::Process().Allocate(RegionInfo::UNIT_SIZE + 1, AllocType::MOVEABLE_OBJECT), 0u);
    EXPECT_EQ(g_gcCount, count + 1);
    ASSERT_FALSE(capture.Texts().empty());
    EXPECT_EQ(capture.Texts().back().rfind("GC for heuristic: sync: ", 0), 0u);
    // Off: no pass of its own.
    TestRuntime quiet(1, false);
    Runtime::runtime = &quiet;
    TimeUtil::SetTestClock(TimeUtil::NanoSeconds() + kSecond);
    ASSERT_NE(UnitHeap::Process().Allocate(RegionInfo::UNIT_SIZE + 1, AllocType::MOVEABLE_OBJECT), 0u);
    EXPECT_EQ(g_gcCount, count + 1);
}

TEST_F(CollectorTest, WithTheMarkPassOnRunningOutOfMemoryRequestsAPass)
{
    EXPECT_EXIT(
        {
            TestRuntime testRuntime(SIZE_MAX / 2, true);
            Runtime::runtime = &testRuntime;
            Logger::GetLogger().SetLevel(RTLOG_WARNING);
            while (UnitHeap::Process().Allocate(64 * RegionInfo::UNIT_SIZE, AllocType::MOVEABLE_OBJECT) != 0) {
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "GC for oom: sync: collected objects: 0->0B");
}

} // namespace
} // namespace VorneRuntime
