// The intrinsic-function tables against the reviewed expected values of data/intrinsic_*.tsv.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/tools/qvcompat/test_data.h"
#include "tools/qvcompat/consts/intrinsic_tables.h"

namespace {

using namespace Quorvel::QHIR;
using QvCompatTest::ReadTsv;

// Checks the intrinsic lookup tables against expected values read from data files and against a
// few numbers written out here. Maps gives each table under its own name, so the tests can loop
// over all of them and look up the matching expectation by that name. The last test covers the
// separate list of name texts.
const std::map<std::string, const std::unordered_map<std::string, IntrinsicKind>*>& Maps()
{
    static const std::map<std::string, const std::unordered_map<std::string, IntrinsicKind>*> maps = {
        {"CORE_INTRINSIC_FUNCS", &CORE_INTRINSIC_FUNCS},
        {"OVERFLOW_INTRINSIC_FUNCS", &OVERFLOW_INTRINSIC_FUNCS},
        {"REFLECTION_INTRINSIC_FUNCS", &REFLECTION_INTRINSIC_FUNCS},
        {"INTEROP_INTRINSIC_FUNCS", &INTEROP_INTRINSIC_FUNCS},
        {"JS_INTEROP_INTRINSIC_FUNCS", &JS_INTEROP_INTRINSIC_FUNCS},
        {"SYNC_INTRINSIC_FUNCS", &SYNC_INTRINSIC_FUNCS},
        {"RUNTIME_INTRINSIC_FUNCS", &RUNTIME_INTRINSIC_FUNCS},
        {"MATH_INTRINSIC_FUNCS", &MATH_INTRINSIC_FUNCS},
    };
    return maps;
}

TEST(IntrinsicTablesTest, EveryMapHoldsItsReviewedNamesAndKinds)
{
    std::map<std::string, std::map<std::string, IntrinsicKind>> expected;
    for (const auto& row : ReadTsv("intrinsic_maps.tsv")) {
        // Columns are map name, function name and number; the size check must come before the row
        // is indexed.
        ASSERT_EQ(row.size(), 3u);
        // A name listed twice for the same map makes emplace return false, which fails the test
        // instead of silently keeping the first number.
        ASSERT_TRUE(expected[row[0]].emplace(row[1], static_cast<IntrinsicKind>(std::stoi(row[2]))).second)
            << row[0] << " " << row[1];
    }
    // Catches a map that exists only in the data; one missing from the data makes at() throw
    // below.
    ASSERT_EQ(expected.size(), Maps().size());
    for (const auto& [name, map] : Maps()) {
        // Copied into an ordered map so that it can be compared as a whole with the expected one,
        // keys and numbers together.
        std::map<std::string, IntrinsicKind> actual(map->begin(), map->end());
        EXPECT_EQ(actual, expected.at(name)) << name;
    }
}

TEST(IntrinsicTablesTest, Sizes)
{
    const std::map<std::string, std::size_t> sizes = {
        {"CORE_INTRINSIC_FUNCS", 64},    {"OVERFLOW_INTRINSIC_FUNCS", 36},  {"REFLECTION_INTRINSIC_FUNCS", 87},
        {"INTEROP_INTRINSIC_FUNCS", 4},  {"JS_INTEROP_INTRINSIC_FUNCS", 1}, {"SYNC_INTRINSIC_FUNCS", 22},
        {"RUNTIME_INTRINSIC_FUNCS", 20}, {"MATH_INTRINSIC_FUNCS", 16},
    };
    for (const auto& [name, map] : Maps()) {
        EXPECT_EQ(map->size(), sizes.at(name)) << name;
    }
}

TEST(IntrinsicTablesTest, SharedNamesHaveOneNumber)
{
    std::map<std::string, IntrinsicKind> seen;
    for (const auto& [name, map] : Maps()) {
        for (const auto& [key, kind] : *map) {
            // If the name was seen in an earlier map, emplace leaves the stored number alone and
            // returns its position, so the check compares the two maps.
            auto [it, fresh] = seen.emplace(key, kind);
            EXPECT_EQ(it->second, kind) << key << " in " << name;
        }
    }
    EXPECT_EQ(CORE_INTRINSIC_FUNCS.at("arraySliceSet"), 22);
    EXPECT_EQ(CORE_INTRINSIC_FUNCS.at("arraySliceGetUnchecked"), 21);
    EXPECT_EQ(CORE_INTRINSIC_FUNCS.at("bitCast"), 355);
    EXPECT_EQ(OVERFLOW_INTRINSIC_FUNCS.at("wrappingNeg"), 103);
    EXPECT_EQ(SYNC_INTRINSIC_FUNCS.at("fetchAdd"), CORE_INTRINSIC_FUNCS.at("fetchAdd"));
    EXPECT_EQ(RUNTIME_INTRINSIC_FUNCS.at("RemoveExportedRef"), 228);
    EXPECT_EQ(JS_INTEROP_INTRINSIC_FUNCS.at("getJSLambdaAddr"), 229);
}

TEST(IntrinsicTablesTest, NamesOutsideEveryMap)
{
    // Lookup is case-sensitive: getJSLambdaAddr is a key, GetJSLambdaAddr is not.
    for (const char* name : {"QV_AST_Lex", "GetJSLambdaAddr", "varraySet", "intrinsicNothing"}) {
        for (const auto& [mapName, map] : Maps()) {
            EXPECT_EQ(map->count(name), 0u) << name << " in " << mapName;
        }
    }
}

TEST(IntrinsicTablesTest, NameTextsAreTheReviewedOnes)
{
    std::vector<std::string> expected;
    for (const auto& row : ReadTsv("intrinsic_texts.tsv")) {
        expected.push_back(row.at(0));
    }
    ASSERT_EQ(expected.size(), 263u);
    std::vector<std::string> actual;
    for (const std::string* text : INTRINSIC_NAME_TEXTS) {
        actual.push_back(*text);
    }
    // Multisets ignore the order of the list but still notice a text that occurs too often or too
    // rarely.
    EXPECT_EQ(std::multiset<std::string>(actual.begin(), actual.end()),
              std::multiset<std::string>(expected.begin(), expected.end()));
    std::set<std::string> texts(actual.begin(), actual.end());
    // As many distinct texts as there are rows, so no text is repeated.
    EXPECT_EQ(texts.size(), 263u);
    EXPECT_EQ(texts.count("exclusiveScopeImpl"), 0u);
    // The spelling is the reverse of the map key: the texts hold the form with a capital G.
    EXPECT_EQ(texts.count("getJSLambdaAddr"), 0u);
    EXPECT_EQ(texts.count("GetJSLambdaAddr"), 1u);
    EXPECT_EQ(Quorvel::LETTER_A, "a");
}

} // namespace
