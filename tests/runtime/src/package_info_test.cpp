// PackageInfo lookups over chains of records built in memory.
#include <gtest/gtest.h>

#include "runtime/src/package_info.h"

namespace VorneRuntime {
namespace {

// PackageInfo records are laid out in memory and queried by name and by index. The entries behind
// a record are split by its counts: type infos, then templates, then global functions, then global
// fields, so an entry is found by adding up the counts of the kinds before it. Types and templates
// are stored as pointers, while functions, fields and names are offsets from the word that holds
// them, which Distance computes. TwoPackages links two records through next, the path a name
// lookup follows when the first record has no match.
intptr_t Distance(const void* to, const void* from)
{
    return reinterpret_cast<intptr_t>(to) - reinterpret_cast<intptr_t>(from);
}

TypeInfo MakeTypeInfo(const char* name)
{
    TypeInfo ti{};
    ti.name = name;
    ti.kind = TypeKind::Class;
    return ti;
}

TypeTemplate MakeTemplate(const char* name)
{
    TypeTemplate tt{};
    tt.name = name;
    tt.kind = TypeKind::Class;
    tt.marker = kTypeTemplateMarker;
    return tt;
}

// Package "a": 2 type infos, 2 templates (the first null), 2 functions, 1 global.
// Package "b": 1 type info, no templates.
struct TwoPackages {
    TypeInfo aString = MakeTypeInfo("std.a:String");
    TypeInfo aBox = MakeTypeInfo("std.a:Box");
    TypeInfo bOnly = MakeTypeInfo("std.b:Only");
    TypeInfo bString = MakeTypeInfo("std.a:String"); // same name, later package
    TypeTemplate aArray = MakeTemplate("Array");
    char functionRecord[16] = "fn";
    char globalRecord[16] = "gv";
    // Seven entries: 2 type infos, 2 templates, 2 functions and 1 global field.
    PackageInfoRecord<7> a{};
    PackageInfoRecord<2> b{};

    // The entries hold the addresses of this object's own members, so it must not be copied: a
    // copy would still point at the type infos of the original.
    TwoPackages()
    {
        a.info.typeInfoCount = 2;
        a.info.templateCount = 2;
        a.info.globalFunctionCount = 2;
        a.entries[0].typeInfo = &aString;
        a.entries[1].typeInfo = &aBox;
        a.entries[2].typeTemplate = nullptr;
        a.entries[3].typeTemplate = &aArray;
        // Functions start at entry 2 + 2 = 4. An offset of 0 stands for no record and must not be
        // resolved to the entry's own address.
        a.entries[4].offset = 0;
        a.entries[5].offset = Distance(functionRecord, &a.entries[5]);
        a.entries[6].offset = Distance(globalRecord, &a.entries[6]);
        b.info.typeInfoCount = 2;
        b.entries[0].typeInfo = &bOnly;
        b.entries[1].typeInfo = &bString;
        a.info.next = &b.info;
    }
};

TEST(PackageInfo, NameLookupsFollowTheChain)
{
    TwoPackages p;
    EXPECT_EQ(p.a.info.GetTypeInfo("std.a:Box"), &p.aBox);
    EXPECT_EQ(p.a.info.GetTypeInfo("std.b:Only"), &p.bOnly);     // found in the second record
    EXPECT_EQ(p.a.info.GetTypeInfo("std.a:String"), &p.aString); // the first record wins
    EXPECT_EQ(p.b.info.GetTypeInfo("std.a:String"), &p.bString); // the chain starts at this record
    EXPECT_EQ(p.b.info.GetTypeInfo("std.a:Box"), nullptr);       // earlier records are not searched
    EXPECT_EQ(p.a.info.GetTypeInfo("Box"), nullptr);
    EXPECT_EQ(p.a.info.GetTypeTemplate("Array"), &p.aArray); // null template skipped
    EXPECT_EQ(p.a.info.GetTypeTemplate("Option"), nullptr);
}

TEST(PackageInfo, IndexLookups)
{
    TwoPackages p;
    // The u suffix picks the lookup by index; a plain 0 could also be taken as a null name
    // pointer.
    EXPECT_EQ(p.a.info.GetTypeInfo(0u), &p.aString);
    EXPECT_EQ(p.a.info.GetTypeInfo(1u), &p.aBox);
    EXPECT_EQ(p.a.info.GetGlobalMethodInfo(0), nullptr); // entry holding 0
    // Function 1 is entry 2 + 2 + 1 = 5, the one holding the distance to functionRecord.
    EXPECT_EQ(p.a.info.GetGlobalMethodInfo(1), p.functionRecord);
    EXPECT_EQ(p.a.info.GetGlobalMethodInfo(2), nullptr); // beyond the function count
    EXPECT_EQ(p.a.info.GetGlobalFieldInfo(0), p.globalRecord);
}

TEST(PackageInfo, WithoutTypeInfosTemplatesStartTheEntries)
{
    TypeTemplate first = MakeTemplate("Option");
    TypeTemplate second = MakeTemplate("Range");
    char record[8] = "r";
    PackageInfoRecord<3> r{};
    // With no type infos, the templates occupy entries 0 and 1, and function 0 is entry 0 + 2 = 2.
    r.info.templateCount = 2;
    r.info.globalFunctionCount = 1;
    r.entries[0].typeTemplate = &first;
    r.entries[1].typeTemplate = &second;
    r.entries[2].offset = Distance(record, &r.entries[2]);
    EXPECT_EQ(r.info.GetTypeTemplate("Option"), &first);
    EXPECT_EQ(r.info.GetTypeTemplate("Range"), &second);
    // The entry exists but belongs to the templates, so a type info lookup must not read it.
    EXPECT_EQ(r.info.GetTypeInfo("Option"), nullptr);
    EXPECT_EQ(r.info.GetGlobalMethodInfo(0), record);
}

TEST(PackageInfo, NamesAreSelfRelative)
{
    struct {
        PackageInfo info;
        char module[4] = "std";
        char package[16] = "std.core";
    } r{};
    // The distance is taken from the offset field itself, not from the start of the record.
    r.info.moduleName = Distance(r.module, &r.info.moduleName);
    r.info.packageName = Distance(r.package, &r.info.packageName);
    EXPECT_STREQ(r.info.ModuleName(), "std");
    EXPECT_STREQ(r.info.PackageName(), "std.core");
    // This offset was left at 0, which reads as null and not as a string at the field's own
    // address.
    EXPECT_EQ(r.info.ThirdName(), nullptr);
}

} // namespace
} // namespace VorneRuntime
