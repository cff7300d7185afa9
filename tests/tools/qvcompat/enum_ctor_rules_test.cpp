// The enum constructor rules over loaded pairs: deleted, moved and added constructors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/qvcompat/declaration_texts.h"
#include "tests/tools/qvcompat/rule_harness.h"
#include "tools/qvcompat/rules/declaration_rules.h"

namespace {

using QvCompatTest::Mode;

// `public enum E { ctors }` in package p; `...` after the constructors when non-exhaustive.
std::string Enum(const std::string& ctors, bool nonExhaustive = false, const std::string& access = "public")
{
    // The marker is joined on as one more alternative: Enum("P | Q", true) declares `public enum E
    // { P | Q | ... }`. It therefore needs at least one constructor before it.
    return QvCompatTest::Package(access + " enum E { " + ctors + (nonExhaustive ? " | ..." : "") + " }\n");
}

// Constructors C0 ... C(count - 1).
std::string Many(int count)
{
    std::string ctors;
    for (int i = 0; i < count; ++i) {
        // The separator goes before every name but the first: Many(3) gives "C0 | C1 | C2".
        // Numbering from zero makes Many(257) equal to Many(256) with C256 appended, so a pair of
        // them differs by one constructor at the end.
        ctors += (i == 0 ? "C" : " | C") + std::to_string(i);
    }
    return ctors;
}

// Expected where a report is about the enum as a whole and not about one of its constructors.
const std::vector<std::string> ENUM = {"old:E", "new:E"};

TEST(EnumCtorRulesTest, Deleted)
{
    // Each deleted constructor gets a report of its own, naming the old side alone. In the second
    // case a Q still exists, but Q(Bool) does not count as the old Q(Int64), so the old one is
    // reported as deleted.
    QvCompatTest::ExpectRuleCases(CheckEnumCtorDeleted,
                                  {
                                      {"two constructors deleted",
                                       Enum("P | Q | R"),
                                       Enum("P"),
                                       Mode::BOTH,
                                       {{RuleId::EnumCtorDeleted, {"old:Q"}}, {RuleId::EnumCtorDeleted, {"old:R"}}}},
                                      {"a constructor's parameters changed",
                                       Enum("P | Q(Int64)"),
                                       Enum("P | Q(Bool)"),
                                       Mode::API,
                                       {{RuleId::EnumCtorDeleted, {"old:Q"}}}},
                                      {"deleted from an enum that is not visible",
                                       Enum("P | Q", false, "internal"),
                                       Enum("P", false, "internal"),
                                       Mode::BOTH,
                                       {}},
                                  });
}

TEST(EnumCtorRulesTest, Order)
{
    // Constructors are compared place by place. From P, Q, R to P, R, Q the second places hold Q
    // and R and the third hold R and Q, which gives two reports; from P, Q to P, X, Q only the
    // second place exists on both sides and differs, which gives one. The old constructor must
    // also survive: in the last case Q faces R, but Q is gone, so its loss is left to the deletion
    // rule.
    QvCompatTest::ExpectRuleCases(
        CheckEnumCtorOrder,
        {
            {"P, Q, R to P, R, Q",
             Enum("P | Q | R"),
             Enum("P | R | Q"),
             Mode::BOTH,
             {{RuleId::EnumCtorOrderChanged, {"old:Q", "new:R"}}, {RuleId::EnumCtorOrderChanged, {"old:R", "new:Q"}}}},
            {"P, Q to P, X, Q",
             Enum("P | Q"),
             Enum("P | X | Q"),
             Mode::BOTH,
             {{RuleId::EnumCtorOrderChanged, {"old:Q", "new:X"}}}},
            {"P, Q to P, Q, X", Enum("P | Q"), Enum("P | Q | X"), Mode::BOTH, {}},
            {"moved, --api", Enum("P | Q | R"), Enum("P | R | Q"), Mode::API, {}},
            {"a deleted constructor's place taken by a kept one", Enum("P | Q | R"), Enum("P | R"), Mode::BOTH, {}},
        });
}

// The form of the new enum picks the rule: one that ends up exhaustive reports each added
// constructor wherever it stands, even if the old enum was non-exhaustive. An enum non-exhaustive
// on both sides accepts constructors at its end, apart from the two exceptions covered by the
// cases below.
TEST(EnumCtorRulesTest, Added)
{
    // The first exception is size: growing from 256 to 257 constructors is reported against the
    // enum itself, while 255 to 256 is not. That report also appears for an exhaustive enum, next
    // to the one for C256. The second is the first constructor to take parameters: X(Int64) after
    // P | Q is reported even though it is appended, but after P(Int64) | Q it is not, because the
    // enum already had one. An enum that is internal in the new version yields nothing.
    QvCompatTest::ExpectRuleCases(
        CheckEnumCtorAdded,
        {
            {"inserted into an exhaustive enum",
             Enum("P | Q"),
             Enum("P | X | Q"),
             Mode::BOTH,
             {{RuleId::ExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"appended to an exhaustive enum",
             Enum("P | Q"),
             Enum("P | Q | X"),
             Mode::API,
             {{RuleId::ExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"inserted into a non-exhaustive enum",
             Enum("P | Q", true),
             Enum("P | X | Q", true),
             Mode::BOTH,
             {{RuleId::NonExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"appended to a non-exhaustive enum", Enum("P | Q", true), Enum("P | Q | X | Y", true), Mode::BOTH, {}},
            {"made exhaustive and appended: 307, never the constructor's 308",
             Enum("P | Q", true),
             Enum("P | Q | X"),
             Mode::BOTH,
             {{RuleId::ExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"made exhaustive, the first constructor with parameters",
             Enum("P | Q", true),
             Enum("P | X(Int64) | Q"),
             Mode::BOTH,
             {{RuleId::ExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"non-exhaustive, 256 constructors to 257, appended",
             Enum(Many(256), true),
             Enum(Many(257), true),
             Mode::BOTH,
             {{RuleId::NonExhaustiveEnumCtorAdded, ENUM}}},
            {"exhaustive, 256 constructors to 257",
             Enum(Many(256)),
             Enum(Many(257)),
             Mode::ABI,
             {{RuleId::NonExhaustiveEnumCtorAdded, ENUM}, {RuleId::ExhaustiveEnumCtorAdded, {"new:C256"}}}},
            {"non-exhaustive, 255 constructors to 256", Enum(Many(255), true), Enum(Many(256), true), Mode::BOTH, {}},
            {"the first constructor with parameters, appended",
             Enum("P | Q", true),
             Enum("P | Q | X(Int64)", true),
             Mode::BOTH,
             {{RuleId::NonExhaustiveEnumCtorAdded, {"new:X"}}}},
            {"another constructor with parameters, appended",
             Enum("P(Int64) | Q", true),
             Enum("P(Int64) | Q | X(Int64)", true),
             Mode::BOTH,
             {}},
            {"added to an enum made internal", Enum("P | Q"), Enum("P | X | Q", false, "internal"), Mode::BOTH, {}},
        });
}

} // namespace
