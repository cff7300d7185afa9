// The class-member rules: members of a class both packages have that were added overriding or
// open, reordered open members, deleted properties, and changed modifiers and annotations of kept
// member functions, properties and constructors. Registration rows 70 to 83.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/rules/checker.h"

bool CheckClassMemberOverridingAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassOpenMemberAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassOpenMemberOrder(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberPropDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberFrozenDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberVisibilityChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberUnsafeAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberConstAdded(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberConstDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberFuncStaticChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberFuncOpenChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberPropStaticChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberPropMutDeleted(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberDeprecatedChanged(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// The order check of CheckClassOpenMemberOrder for the open functions (`functions`) or the open
// properties of one class pair: 248 or 249 with [old class], ANDed into `result`.
void CheckClassOpenInstanceMemberOrder(Dsl& dsl, Logger& logger, const Checker& self, bool& result,
                                       Quorvel::Ptr<Quorvel::AST::Node> oldClass,
                                       Quorvel::Ptr<Quorvel::AST::Node> newClass, bool functions);

namespace ClassMemberRules {

// A member the order check lists: a function (`functions`) or a property that is OPEN or
// ABSTRACT and not a constructor.
class IsOrderedOpenMember {
public:
    explicit IsOrderedOpenMember(bool functions) : functions(functions) {}
    bool operator()(const Quorvel::OwnedPtr<Quorvel::AST::Decl>& member) const;

private:
    bool functions;
};

// The mangled names (Dsl::GetMangledName, filled when empty) of the node's member declarations
// that `accepts` takes, in member-list order; empty for null or a node that is no declaration.
// Not the interface rules' helper that reads the names as cached (docs/qvcompat-rules.md).
std::vector<std::string>
CollectMemberMangledNames(Quorvel::Ptr<Quorvel::AST::Node> node, Dsl& dsl,
                          const std::function<bool(const Quorvel::OwnedPtr<Quorvel::AST::Decl>&)>& accepts);

} // namespace ClassMemberRules
