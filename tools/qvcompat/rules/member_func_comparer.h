// The comparer of the member functions (constructors included) of one type declaration present in
// both packages: a struct, enum, class, interface or extend. The member rules call it once per
// declaration pair before their own checks.
#pragma once

#include <span>

#include "tools/qvcompat/diff/diff_views.h"
#include "tools/qvcompat/rules/decl_pair.h"

class Dsl;
class Logger;
struct Checker;

// The member functions of pair.oldDecl as pair.diff's member views list them (pair.newDecl is not
// read):
//  1. a deleted visible function: paired with a same-named visible added one whose parameters were
//     only moved (30, 31) or, for a constructor, that has one more parameter, last, named and
//     defaulted (32); otherwise compared with every same-named visible added function
//     (CheckParams) and, with none such, reported deleted by the owner's kind: interface 92, enum
//     188, struct 169 (init) or 159, class 255 (constructor) or 250; an extend gets nothing here;
//  2. a kept function, either side visible: its parameters (CheckParamOrder, else CheckParams);
//  3. a deleted non-public constructor with member-variable parameters that nothing replaces:
//     254 when they are all private, else 253;
//  4. an added constructor with member-variable parameters that replaces nothing: 252.
// Failures are reported under the gates of their rules and cleared from `result`. `checker` is
// the calling rule's registration, handed on and not read.
void CheckMemberFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair);
// The same on the member views of pair.oldDecl the caller already holds (pair.diff->Members).
void CheckMemberFuncs(Dsl& dsl, Logger& logger, const Checker& checker, bool& result, const DeclPair& pair,
                      const MemberDiffView& members);

// Whether constructor `ctor` has a counterpart: `otherSide` (members of the other package) holds a
// constructor function, or one of ctor's member-variable parameters names a member variable
// declared by a constructor parameter among `keptMembers` (old members present on both sides).
bool IsPrimaryCtorReplaced(Quorvel::Ptr<Quorvel::AST::Decl> ctor,
                           std::span<const Quorvel::Ptr<Quorvel::AST::Decl>> otherSide, KeptMemberRange keptMembers);
