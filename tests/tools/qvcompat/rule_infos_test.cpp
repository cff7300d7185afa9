// The rule catalogue against the reviewed expected values of data/rule_infos.tsv, and its
// invariants.
#include <gtest/gtest.h>

#include <set>

#include "tests/tools/qvcompat/test_data.h"
#include "tools/qvcompat/rules/rule_infos.h"

namespace {

using QvCompatTest::ReadTsv;

// Rows are looked up by the id in their first column, so their order in the file is free. The
// later columns hold the api flag, the abi flag and the message; a flag counts as set for the
// exact text 1 and for nothing else.
TEST(RuleInfosTest, EveryRuleHasItsReviewedFlagsAndMessage)
{
    auto rows = ReadTsv("rule_infos.tsv");
    ASSERT_EQ(rows.size(), RULE_INFOS.size());
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 4u);
        std::size_t id = std::stoul(row[0]);
        // Guards the index below: a row with an id past the table stops the test instead of
        // reading out of bounds.
        ASSERT_LT(id, RULE_INFOS.size());
        const RuleInfo& info = RULE_INFOS[id];
        EXPECT_EQ(info.api, row[1] == "1") << "rule " << id;
        EXPECT_EQ(info.abi, row[2] == "1") << "rule " << id;
        EXPECT_EQ(info.message, row[3]) << "rule " << id;
    }
}

TEST(RuleInfosTest, CountAndDenseIds)
{
    // An entry's position must equal its id, because the other tests here index the table directly
    // by rule id.
    ASSERT_EQ(RULE_INFOS.size(), 310u);
    for (std::size_t i = 0; i < RULE_INFOS.size(); ++i) {
        EXPECT_EQ(RULE_INFOS[i].id, i);
    }
}

TEST(RuleInfosTest, FlagSplit)
{
    std::size_t both = 0;
    std::set<std::uint64_t> abiOnly;
    std::set<std::uint64_t> apiOnly;
    for (const auto& info : RULE_INFOS) {
        ASSERT_TRUE(info.api || info.abi) << "rule " << info.id;
        if (info.api && info.abi) {
            ++both;
        } else if (info.abi) {
            abiOnly.insert(info.id);
        } else {
            apiOnly.insert(info.id);
        }
    }
    // The three groups add up to the whole catalogue: 202 + 102 + 6 = 310. A rule that changes a
    // flag moves between groups and breaks two of these counts.
    EXPECT_EQ(both, 202u);
    EXPECT_EQ(abiOnly.size(), 102u);
    EXPECT_EQ(apiOnly, (std::set<std::uint64_t>{97, 114, 196, 199, 242, 243}));
    EXPECT_TRUE(abiOnly.count(1));
    EXPECT_TRUE(abiOnly.count(308));
}

TEST(RuleInfosTest, MessageShape)
{
    for (const auto& info : RULE_INFOS) {
        SCOPED_TRACE(info.id);
        EXPECT_GE(info.message.size(), 25u);
        EXPECT_LE(info.message.size(), 147u);
        EXPECT_EQ(info.message.back(), '.');
        // Printable ASCII only, 0x20 to 0x7e. A byte of a multi-byte UTF-8 character fails whether
        // char is signed or not.
        for (char c : info.message) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "character " << int(c);
        }
    }
}

TEST(RuleInfosTest, SharedTextsAreSeparateEntries)
{
    struct Pair {
        std::uint64_t a, b;
        bool sameFlags;
    };
    const Pair pairs[] = {{15, 28, false}, {96, 97, false}, {104, 117, true}, {113, 114, false}, {124, 125, false}};
    for (const auto& p : pairs) {
        EXPECT_EQ(RULE_INFOS[p.a].message, RULE_INFOS[p.b].message) << p.a << "/" << p.b;
        bool same = RULE_INFOS[p.a].api == RULE_INFOS[p.b].api && RULE_INFOS[p.a].abi == RULE_INFOS[p.b].abi;
        EXPECT_EQ(same, p.sameFlags) << p.a << "/" << p.b;
    }
    std::set<std::string_view> texts;
    for (const auto& info : RULE_INFOS) {
        texts.insert(info.message);
    }
    // Five texts are used twice, so 310 entries give 305 distinct texts. A further duplicate
    // lowers the count, and rewording one half of a pair raises it.
    EXPECT_EQ(texts.size(), RULE_INFOS.size() - 5);
}

TEST(RuleInfosTest, GateByModes)
{
    struct Mode {
        bool api, abi;
        std::size_t open;
    };
    // The open counts follow from the flag split: api alone opens 202 + 6 = 208 rules, abi alone
    // 202 + 102 = 304, and with both modes off nothing is open.
    const Mode modes[] = {{true, true, 310}, {true, false, 208}, {false, true, 304}, {false, false, 0}};
    for (const auto& m : modes) {
        std::size_t open = 0;
        for (const auto& info : RULE_INFOS) {
            open += IsRuleEnabled(RuleId{info.id}, m.api, m.abi) ? 1 : 0;
        }
        EXPECT_EQ(open, m.open) << "api " << m.api << " abi " << m.abi;
    }
    EXPECT_FALSE(IsRuleEnabled(RuleId::PrivateGlobalVarMoved, true, false));
    EXPECT_TRUE(IsRuleEnabled(RuleId::PrivateGlobalVarMoved, false, true));
    EXPECT_FALSE(IsRuleEnabled(RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, false, true));
    EXPECT_TRUE(IsRuleEnabled(RuleId::InterfaceMemberFuncWithoutDefaultAddedApiOnly, true, false));
}

} // namespace
