// The rule functions on the members of structs, enums, classes, interfaces and extends present
// in both packages: deleted, changed and added member functions, constructors and properties
// (docs/qvcompat-member-rules.md).
#pragma once

#include <string>
#include <vector>

#include "quorvel/ast/decl.h"
#include "tools/qvcompat/rules/checker.h"

// Structs and enums (struct_enum_member_rules.cpp).
bool CheckStructAddedMembers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckStructMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumAddedMembers(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckEnumMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// Classes and interfaces (class_interface_member_rules.cpp).
bool CheckClassMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckClassMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckInterfaceMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);

// The mangled names cached in the functions and properties of an interface, in member order (the
// empty text for a member whose name was never filled); computes nothing. A null member raises
// NullPointerException. Not the class-member rules' helper of a similar name, which fills names.
std::vector<std::string> CollectCachedMemberMangledNames(Quorvel::Ptr<const Quorvel::AST::Decl> iface);

// Extends (extend_member_rules.cpp). CheckExtendFuncs compares one extend pair: the kept extend
// and its counterpart, or a deleted and an added extend of the same extended type.
bool CheckExtendMemberFuncs(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
bool CheckExtendMemberProps(Dsl& dsl, const Diff& diff, Logger& logger, const Checker& self);
struct DeclPair;
class MemberDiffView;
void CheckExtendFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair);
// The same on the member views of pair.oldDecl the caller already holds (pair.diff->Members).
void CheckExtendFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair,
                      const MemberDiffView& members);
