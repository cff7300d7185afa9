// The catalogue of the compatibility rules, the one place that holds rule texts and flags. Each
// QV_RULE(Name, id, flags, message) row of QV_RULES is one rule: its symbol RuleId::Name, its id
// (the rows run 0, 1, 2, ... in order), whether a change of this kind breaks API and/or ABI
// compatibility, and the message printed for a failed check. The list generates RULE_INFOS (entry
// i is rule i) and enum class RuleId; rule code names rules by RuleId symbol only. How the names
// are formed: docs/qvcompat-rules.md.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One macro list of rules is expanded several times at compile time into an enum, a count and a
// constant table, so the three cannot drift apart when a row is edited. A caller starts from an
// enum symbol, which is converted to its number and used as a direct index into the table; the
// enable test then matches the flags of that entry against the modes of the run. The direct index
// is right only while ids equal positions, and two compile-time checks at the end guard this and
// the presence of a flag. The order of the definitions matters: the list and the count come before
// the table, and the table before the lookups and checks that read it. All the data is constant,
// so there is no state to set up or lock.
struct RuleInfo {
    // The table builder fills this struct by position, in the order id, api, abi, message, so the
    // order of the members is part of the contract. Exchanging the two bools here would still
    // compile and would silently swap the API and ABI meaning of the one-sided rules. The type
    // matches the underlying type of RuleId, so an id and an enumerator can be compared or
    // converted without loss.
    std::uint64_t id;
    // A change of this kind breaks API compatibility.
    bool api;
    // A change of this kind breaks ABI compatibility.
    bool abi;
    // This is a view and owns no characters. The catalogue fills it from string literals, which
    // live as long as the program, so copies of a RuleInfo stay valid; an entry built from a
    // temporary string would dangle. The text does not identify a rule: rules 15 and 28 share one
    // message, and so do 96 and 97, which differ only in their flags. Use the id to tell rules
    // apart.
    std::string_view message;
};

// The flag words of the catalogue rows.
namespace RuleFlag {
// Each flag takes a bit of its own, so a row can combine them with | and the table builder can
// test them separately with &. A row with API | ABI carries 1 | 2 = 3, and 3 & 1 is non-zero, so
// its api member becomes true. A further flag would need the next free bit, 4, since 3 already
// means both of these.
inline constexpr unsigned API = 1;
// For a row marked ABI alone the word is 2: 2 & 1 gives 0 and 2 & 2 gives 2, so the entry ends up
// with api false and abi true. Rule 1, PrivateGlobalVarMoved, is such a row. These constants sit
// in their own namespace because the names are short; the rows use them unqualified, which works
// only where a using directive for RuleFlag is in force.
inline constexpr unsigned ABI = 2;
} // namespace RuleFlag

// clang-format off
#define QV_RULES(QV_RULE) \
    QV_RULE(GlobalVarDeleted, 0, API | ABI, "Variable declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateGlobalVarMoved, 1, ABI, "Changed location of private variable declaration visible outside the module.") \
    QV_RULE(GlobalFuncDeleted, 2, API | ABI, "Function declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateGlobalFuncMoved, 3, ABI, "Changed location of private function declaration visible outside the module.") \
    QV_RULE(StructMemberVarStaticDeleted, 4, API | ABI, "Deleted the modifier 'static' of the member var of the struct.") \
    QV_RULE(StructDeleted, 5, API | ABI, "Struct declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateStructMoved, 6, ABI, "Changed location of private struct declaration visible outside the module.") \
    QV_RULE(EnumDeleted, 7, API | ABI, "Enum declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateEnumMoved, 8, ABI, "Changed location of private enum declaration visible outside the module.") \
    QV_RULE(ClassDeleted, 9, API | ABI, "Class declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateClassMoved, 10, ABI, "Changed location of private class declaration visible outside the module.") \
    QV_RULE(InterfaceDeleted, 11, API | ABI, "Interface declaration visible outside the module deleted or made private.") \
    QV_RULE(PrivateInterfaceMoved, 12, ABI, "Changed location of private interface declaration visible outside the module.") \
    QV_RULE(ExtendDeleted, 13, API | ABI, "Extend declaration visible outside the module deleted or made private.") \
    QV_RULE(FuncParamCountChanged, 14, API | ABI, "Changed number of parameters of function visible outside the module.") \
    QV_RULE(FuncParamTypeChanged, 15, API | ABI, "Changed parameter type of function visible outside the module.") \
    QV_RULE(FuncReturnTypeChangedNotSubtype, 16, API | ABI, "Changed return type of function visible outside the module. The new return type is not a subtype of the old return type.") \
    QV_RULE(FuncReturnTypeChangedClassOrInterfaceTypes, 17, ABI, "Changed return type of function visible outside the module. The two types are compatible only when both are classes or interfaces types.") \
    QV_RULE(OpenFuncReturnTypeChanged, 18, API | ABI, "Changed return type of open function visible outside the module.") \
    QV_RULE(ConstOrFrozenFuncBodyChanged, 19, ABI, "The body of a const function or function marked with @Frozen changed.") \
    QV_RULE(NamedParamRenamed, 20, API | ABI, "Cannot change name of named parameter.") \
    QV_RULE(NamedParamMadeUnnamed, 21, API | ABI, "Named parameter cannot be made unnamed parameter.") \
    QV_RULE(UnnamedParamMadeNamed, 22, API | ABI, "Unnamed parameter cannot be made named parameter.") \
    QV_RULE(NamedParamDefaultValueDeleted, 23, API | ABI, "Deleted default value of named parameter.") \
    QV_RULE(ConstOrFrozenFuncParamDefaultValueAdded, 24, ABI, "Added member parameter default value of a const function or function marked with @Frozen.") \
    QV_RULE(ConstOrFrozenFuncParamDefaultValueChanged, 25, ABI, "Changed parameter default value of a const function or function marked with @Frozen.") \
    QV_RULE(FuncParamTypeChangedNotParentType, 26, API | ABI, "Changed parameter type of function visible outside the module. The new param type is not a parent type of the old param type.") \
    QV_RULE(OpenFuncParamTypeChanged, 27, API | ABI, "Changed parameter type of open function visible outside the module.") \
    QV_RULE(FuncParamTypeChangedAbiOnly, 28, ABI, "Changed parameter type of function visible outside the module.") \
    QV_RULE(CtorParamTypeChanged, 29, API | ABI, "Changed parameter type of constructor visible outside the module.") \
    QV_RULE(FuncUnnamedParamOrderChanged, 30, API | ABI, "Changed unnamed parameter order of function visible outside the module.") \
    QV_RULE(FuncNamedParamOrderChanged, 31, ABI, "Changed named parameter order of function visible outside the module.") \
    QV_RULE(CtorTrailingDefaultParamAdded, 32, ABI, "Added param with default value to the end of constructor.") \
    QV_RULE(GlobalVarDeprecatedChanged, 33, API | ABI, "Modified variable deprecated annotation with compilation error.") \
    QV_RULE(GlobalVarDeprecatedAdded, 34, API | ABI, "Added variable deprecated annotation with compilation error.") \
    QV_RULE(StructMemberVarDeprecatedChanged, 35, API | ABI, "Struct member modified variable deprecated annotation with compilation error.") \
    QV_RULE(StructMemberVarDeprecatedAdded, 36, API | ABI, "Struct member added variable deprecated annotation with compilation error.") \
    QV_RULE(GlobalVarTypeChangedNotSubtype, 37, API | ABI, "Modified global variable type. The new type is not a subtype of the old.") \
    QV_RULE(GlobalVarTypeChangedClassOrInterfaceTypes, 38, ABI, "Modified global variable type. The two types are compatible only when both are classes or interfaces types.") \
    QV_RULE(GlobalVarConstValueChanged, 39, ABI, "Modified global variable const initial value.") \
    QV_RULE(GlobalFuncDeprecatedChanged, 40, API | ABI, "Modified function deprecated annotation with compilation error.") \
    QV_RULE(GlobalFuncDeprecatedAdded, 41, API | ABI, "Added function deprecated annotation with compilation error.") \
    QV_RULE(StructDeprecatedChanged, 42, API | ABI, "Modified struct deprecated annotation with compilation error.") \
    QV_RULE(StructDeprecatedAdded, 43, API | ABI, "Added struct deprecated annotation with compilation error.") \
    QV_RULE(EnumDeprecatedChanged, 44, API | ABI, "Modified enum deprecated annotation with compilation error.") \
    QV_RULE(EnumDeprecatedAdded, 45, API | ABI, "Added enum deprecated annotation with compilation error.") \
    QV_RULE(ClassDeprecatedChanged, 46, API | ABI, "Modified class deprecated annotation with compilation error.") \
    QV_RULE(ClassDeprecatedAdded, 47, API | ABI, "Added class deprecated annotation with compilation error.") \
    QV_RULE(InterfaceDeprecatedChanged, 48, API | ABI, "Modified interface deprecated annotation with compilation error.") \
    QV_RULE(InterfaceDeprecatedAdded, 49, API | ABI, "Added interface deprecated annotation with compilation error.") \
    QV_RULE(GlobalFuncCAttributeAdded, 50, API | ABI, "Added function C attribute without unsafe compilation error.") \
    QV_RULE(GlobalFuncCAttributeDeleted, 51, ABI, "Remove function C attribute with compilation error.") \
    QV_RULE(StructCAttributeAdded, 52, ABI, "Added struct C attribute without unsafe compilation error.") \
    QV_RULE(StructCAttributeDeleted, 53, ABI, "Remove struct C attribute with compilation error.") \
    QV_RULE(GlobalFuncCallingConvChanged, 54, ABI, "Modified function Call Convention annotation without same argument convention compilation error.") \
    QV_RULE(GlobalFuncFrozenDeleted, 55, ABI, "Removed function Frozen annotation with compilation error.") \
    QV_RULE(FuncGenericParamAdded, 56, API | ABI, "Added generic param of function visible outside the module.") \
    QV_RULE(FuncGenericParamDeleted, 57, API | ABI, "Deleted generic param of function visible outside the module.") \
    QV_RULE(FuncGenericParamChanged, 58, API | ABI, "Changed generic param of function visible outside the module.") \
    QV_RULE(FuncGenericConstraintAdded, 59, API | ABI, "Added generic constraint of function visible outside the module.") \
    QV_RULE(FuncGenericConstraintDeleted, 60, ABI, "Deleted generic constraint of function visible outside the module.") \
    QV_RULE(FuncGenericConstraintChanged, 61, ABI, "Changed generic constraint of function visible outside the module.") \
    QV_RULE(FuncGenericConstraintChangedNotParentType, 62, API | ABI, "Changed generic constraint of function visible outside the module. The new type is not parent type of the old type.") \
    QV_RULE(StructGenericParamAdded, 63, API | ABI, "Added generic param of struct visible outside the module.") \
    QV_RULE(StructGenericParamDeleted, 64, API | ABI, "Deleted generic param of struct visible outside the module.") \
    QV_RULE(StructGenericParamChanged, 65, API | ABI, "Changed generic param of struct visible outside the module.") \
    QV_RULE(StructGenericConstraintAdded, 66, API | ABI, "Added generic constraint of struct visible outside the module.") \
    QV_RULE(StructGenericConstraintDeleted, 67, ABI, "Deleted generic constraint of struct visible outside the module.") \
    QV_RULE(StructGenericConstraintChanged, 68, ABI, "Changed generic constraint of struct visible outside the module.") \
    QV_RULE(StructGenericConstraintChangedNotParentType, 69, API | ABI, "Changed generic constraint of struct visible outside the module. The new type is not parent type of the old type.") \
    QV_RULE(EnumGenericParamAdded, 70, API | ABI, "Added generic param of enum visible outside the module.") \
    QV_RULE(EnumGenericParamDeleted, 71, API | ABI, "Deleted generic param of enum visible outside the module.") \
    QV_RULE(EnumGenericParamChanged, 72, API | ABI, "Changed generic param of enum visible outside the module.") \
    QV_RULE(EnumGenericConstraintAdded, 73, API | ABI, "Added generic constraint of enum visible outside the module.") \
    QV_RULE(EnumGenericConstraintDeleted, 74, ABI, "Deleted generic constraint of enum visible outside the module.") \
    QV_RULE(EnumGenericConstraintChanged, 75, ABI, "Changed generic constraint of enum visible outside the module.") \
    QV_RULE(EnumGenericConstraintChangedNotParentType, 76, API | ABI, "Changed generic constraint of enum visible outside the module. The new type is not parent type of the old type.") \
    QV_RULE(ClassGenericParamAdded, 77, API | ABI, "Added generic param of class visible outside the module.") \
    QV_RULE(ClassGenericParamDeleted, 78, API | ABI, "Deleted generic param of class visible outside the module.") \
    QV_RULE(ClassGenericParamChanged, 79, API | ABI, "Changed generic param of class visible outside the module.") \
    QV_RULE(ClassGenericConstraintAdded, 80, API | ABI, "Added generic constraint of class visible outside the module.") \
    QV_RULE(ClassGenericConstraintDeleted, 81, ABI, "Deleted generic constraint of class visible outside the module.") \
    QV_RULE(ClassGenericConstraintChanged, 82, ABI, "Changed generic constraint of class visible outside the module.") \
    QV_RULE(ClassGenericConstraintChangedNotParentType, 83, API | ABI, "Changed generic constraint of class visible outside the module. The new type is not parent type of the old type.") \
    QV_RULE(InterfaceGenericParamAdded, 84, API | ABI, "Added generic param of interface visible outside the module.") \
    QV_RULE(InterfaceGenericParamDeleted, 85, API | ABI, "Deleted generic param of interface visible outside the module.") \
    QV_RULE(InterfaceGenericParamChanged, 86, API | ABI, "Changed generic param of interface visible outside the module.") \
    QV_RULE(InterfaceGenericConstraintAdded, 87, API | ABI, "Added generic constraint of interface visible outside the module.") \
    QV_RULE(InterfaceGenericConstraintDeleted, 88, ABI, "Deleted generic constraint of interface visible outside the module.") \
    QV_RULE(InterfaceGenericConstraintChanged, 89, ABI, "Changed generic constraint of interface visible outside the module.") \
    QV_RULE(InterfaceGenericConstraintChangedNotParentType, 90, API | ABI, "Changed generic constraint of interface visible outside the module. The new type is not parent type of the old type.") \
    QV_RULE(InterfaceMemberFuncModifierChanged, 91, API | ABI, "Changed member function's modifier of interface visible outside the module. public/const/static/mut deleted or unsafe/mut/static added.") \
    QV_RULE(InterfaceMemberFuncDeleted, 92, API | ABI, "Deleted member function of interface.") \
    QV_RULE(InterfaceMemberFuncAdded, 93, ABI, "Added member function of interface.") \
    QV_RULE(InterfaceOverridingInstanceFuncAdded, 94, ABI, "Added overriding instance member function of interface.") \
    QV_RULE(InterfaceOverridingStaticFuncAdded, 95, ABI, "Added overriding static member function of interface.") \
    QV_RULE(InterfaceMemberFuncWithoutDefaultAdded, 96, API | ABI, "Added member function without a default implementation of interface.") \
    QV_RULE(InterfaceMemberFuncWithoutDefaultAddedApiOnly, 97, API, "Added member function without a default implementation of interface.") \
    QV_RULE(InterfaceMemberFuncConstDeleted, 98, API | ABI, "Deleted the modifier 'const' of the member function of the interface.") \
    QV_RULE(InterfaceMemberFuncConstAdded, 99, ABI, "Added the modifier const of the member function of the interface.") \
    QV_RULE(InterfaceMemberFuncUnsafeAdded, 100, API | ABI, "Added the modifier 'unsafe' of the member function of the interface.") \
    QV_RULE(InterfaceMemberFuncFrozenDeleted, 101, ABI, "Deleted the annotation '@Frozen' of the member function of the interface.") \
    QV_RULE(InterfaceMemberOrderChanged, 102, ABI, "Changed order of one or more member functions or properties in interface.") \
    QV_RULE(InterfaceMemberFuncDeprecatedChanged, 103, API | ABI, "Changed the annotation '@Deprecated' of the member function of the interface.") \
    QV_RULE(InterfaceMemberFuncMutAdded, 104, API | ABI, "Added the modifier 'mut' of the member function/property of the interface.") \
    QV_RULE(InterfaceMemberStaticDeleted, 105, API | ABI, "Deleted the modifier 'static' of the member function/property of the interface.") \
    QV_RULE(InterfaceMemberStaticAdded, 106, API | ABI, "Added the modifier 'static' of the member function/property of the interface.") \
    QV_RULE(InterfaceMemberMutDeleted, 107, API | ABI, "Deleted the modifier 'mut' of the member function/property of the interface.") \
    QV_RULE(FuncReturnTypeChanged, 108, API | ABI, "Changed return type of function visible outside the module.") \
    QV_RULE(InterfaceMemberPropDeleted, 109, API | ABI, "Deleted public member property of interface visible outside the module.") \
    QV_RULE(InterfaceMemberPropAdded, 110, ABI, "Added public member property of interface visible outside the module.") \
    QV_RULE(InterfaceOverridingInstancePropAdded, 111, ABI, "Added overriding instance member property of interface.") \
    QV_RULE(InterfaceOverridingStaticPropAdded, 112, ABI, "Added overriding static member property of interface.") \
    QV_RULE(InterfaceMemberPropWithoutDefaultAdded, 113, API | ABI, "Added member property without a default implementation of interface.") \
    QV_RULE(InterfaceMemberPropWithoutDefaultAddedApiOnly, 114, API, "Added member property without a default implementation of interface.") \
    QV_RULE(InterfaceMemberPropDeprecatedChanged, 115, API | ABI, "Changed the annotation '@Deprecated' of the member property of the interface visible outside the module.") \
    QV_RULE(InterfaceMemberPropFrozenDeleted, 116, ABI, "Deleted the annotation '@Frozen' of the member property of the interface visible outside the module.") \
    QV_RULE(InterfaceMemberPropMutAdded, 117, API | ABI, "Added the modifier 'mut' of the member function/property of the interface.") \
    QV_RULE(InterfaceMemberPropReturnTypeChanged, 118, API | ABI, "Changed return type of the member property of the interface.") \
    QV_RULE(ExtendGenericParamAdded, 119, API | ABI, "Added generic param of extend visible outside the module.") \
    QV_RULE(ExtendGenericParamDeleted, 120, API | ABI, "Deleted generic param of extend visible outside the module.") \
    QV_RULE(ExtendGenericParamChanged, 121, API | ABI, "Changed generic param of extend visible outside the module.") \
    QV_RULE(ExtendGenericConstraintAdded, 122, API | ABI, "Added generic constraint of extend visible outside the module.") \
    QV_RULE(ExtendGenericConstraintDeleted, 123, ABI, "Deleted generic constraint of extend visible outside the module.") \
    QV_RULE(ExtendGenericConstraintChangedAbiOnly, 124, ABI, "Changed generic constraint of extend visible outside the module.") \
    QV_RULE(ExtendGenericConstraintChanged, 125, API | ABI, "Changed generic constraint of extend visible outside the module.") \
    QV_RULE(ExtendStaticMemberFuncAdded, 126, ABI, "Added static member function with default implementation of extend.") \
    QV_RULE(ExtendStaticPropAdded, 127, ABI, "Added static property with default implementation of extend.") \
    QV_RULE(ExtendInstanceMemberFuncAdded, 128, ABI, "Added instance member function with default implementation of extend.") \
    QV_RULE(ExtendInstancePropAdded, 129, ABI, "Added instance property with default implementation of extend.") \
    QV_RULE(ExtendMemberFuncDeletedForClass, 130, API | ABI, "Deleted public/protected member function of extend or made it private when the extended type is class.") \
    QV_RULE(ExtendMemberFuncDeletedForStruct, 131, API | ABI, "Deleted public member function of extend or made it private when the extended type is struct.") \
    QV_RULE(ExtendPrivateMemberFuncChanged, 132, API | ABI, "Changed private member function of extend.") \
    QV_RULE(ExtendMemberFuncVisibilityChanged, 133, API | ABI, "Changed visibility of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncPublicDeleted, 134, API | ABI, "Delete the modifier 'public' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncConstDeleted, 135, API | ABI, "Deleted the modifier 'const' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncConstAdded, 136, ABI, "Added the modifier const of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncStaticDeleted, 137, API | ABI, "Deleted the modifier 'static' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncStaticAdded, 138, API | ABI, "Added the modifier 'static' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncMutAdded, 139, API | ABI, "Added the modifier 'mut' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncMutDeleted, 140, ABI, "Deleted the modifier 'mut' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncUnsafeAdded, 141, API | ABI, "Added the modifier 'unsafe' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncFrozenDeleted, 142, ABI, "Deleted the annotation '@Frozen' of the member function of the extend.") \
    QV_RULE(ExtendMemberFuncDeprecatedChanged, 143, API | ABI, "Changed the annotation '@Deprecated' of the member function of the extend.") \
    QV_RULE(ExtendMemberPropDeleted, 144, API | ABI, "Extend member property visible outside the module deleted or made private.") \
    QV_RULE(ExtendMemberPropAdded, 145, ABI, "Added public member property of extend visible outside the module.") \
    QV_RULE(ExtendMemberPropVisibilityChanged, 146, API | ABI, "Changed visibility of the member property of the extend.") \
    QV_RULE(ExtendMemberPropStaticDeleted, 147, API | ABI, "Deleted the modifier 'static' of the member property of the extend.") \
    QV_RULE(ExtendMemberPropStaticAdded, 148, API | ABI, "Added the modifier 'static' of the member property of the extend.") \
    QV_RULE(ExtendMemberPropPublicDeleted, 149, API | ABI, "Deleted the modifier 'public' of the member property of the extend.") \
    QV_RULE(ExtendMutPropDeleted, 150, API | ABI, "Deleted 'Mut' member property of extend visible outside the module.") \
    QV_RULE(ExtendMutPropAdded, 151, API | ABI, "Added 'Mut' member property of extend visible outside the module.") \
    QV_RULE(ExtendMemberPropDeprecatedChanged, 152, API | ABI, "Changed the annotation '@Deprecated' of the member property of the extend visible outside the module.") \
    QV_RULE(ExtendMemberPropFrozenDeleted, 153, ABI, "Deleted the annotation '@Frozen' of the member property of the extend visible outside the module.") \
    QV_RULE(ExtendMemberPropReturnTypeChanged, 154, API | ABI, "Changed return type of the member property of the extend.") \
    QV_RULE(StructOverridingStaticFuncAdded, 155, ABI, "Added overriding static member function of struct.") \
    QV_RULE(StructOverridingStaticPropAdded, 156, ABI, "Added overriding static member property of struct.") \
    QV_RULE(StructOverridingInstanceFuncAdded, 157, ABI, "Added overriding instance member function of struct.") \
    QV_RULE(StructOverridingInstancePropAdded, 158, ABI, "Added overriding instance member property of struct.") \
    QV_RULE(StructMemberFuncDeleted, 159, API | ABI, "Deleted public member function of struct visible outside the module.") \
    QV_RULE(StructMemberFuncDeprecatedAdded, 160, API | ABI, "Changed member function's annotation of struct visible outside the module. Deprecated strict added.") \
    QV_RULE(StructMemberFuncFrozenDeleted, 161, ABI, "Changed member function's annotation of struct visible outside the module. Frozen deleted.") \
    QV_RULE(StructMemberFuncModifierChanged, 162, API | ABI, "Changed member function's modifier of struct visible outside the module. public/const/static deleted or unsafe/mut/static added.") \
    QV_RULE(StructMemberVarVarToLet, 163, API | ABI, "Changed member variable's modifier of struct visible outside the module. var to let.") \
    QV_RULE(StructMemberVarVarToConst, 164, API | ABI, "Changed member variable's modifier of struct visible outside the module. var to const.") \
    QV_RULE(StructMemberVarConstToLet, 165, API | ABI, "Changed member variable's modifier of struct visible outside the module. const to let.") \
    QV_RULE(StructMemberVarConstToVar, 166, API | ABI, "Changed member variable's modifier of struct visible outside the module. const to var.") \
    QV_RULE(StructMemberVarLetToConst, 167, ABI, "Changed member variable's modifier of struct visible outside the module. let to const.") \
    QV_RULE(StructMemberFuncMutDeleted, 168, ABI, "Changed member function's modifier of struct visible outside the module. mut deleted.") \
    QV_RULE(StructInitDeleted, 169, API | ABI, "Deleted public init function of struct visible outside the module.") \
    QV_RULE(StructInitDeprecatedAdded, 170, API | ABI, "Changed init function's annotation of struct visible outside the module. Deprecated strict added.") \
    QV_RULE(StructInitFrozenDeleted, 171, ABI, "Changed init function's annotation of struct visible outside the module. Frozen deleted.") \
    QV_RULE(StructInitModifierChanged, 172, API | ABI, "Changed init function's modifier of struct visible outside the module. public/const/static deleted or unsafe/mut/static added.") \
    QV_RULE(StructInitMutDeleted, 173, ABI, "Changed init function's modifier of struct visible outside the module. mut deleted.") \
    QV_RULE(StructMemberPropDeleted, 174, API | ABI, "Deleted public member property of struct visible outside the module.") \
    QV_RULE(StructMemberPropDeprecatedAdded, 175, API | ABI, "Changed member property's annotation of struct visible outside the module. Deprecated strict added.") \
    QV_RULE(StructMemberPropFrozenDeleted, 176, ABI, "Changed member property's annotation of struct visible outside the module. Frozen deleted.") \
    QV_RULE(StructMemberPropModifierChanged, 177, API | ABI, "Changed member property's modifier of struct visible outside the module. public/mut/static deleted or mut/static added.") \
    QV_RULE(StructMemberPropReturnTypeChanged, 178, API | ABI, "Changed member property's return type of struct visible outside the module.") \
    QV_RULE(EnumOverridingStaticFuncAdded, 179, ABI, "Added overriding static member function of enum.") \
    QV_RULE(EnumOverridingStaticPropAdded, 180, ABI, "Added overriding static member property of enum.") \
    QV_RULE(EnumOverridingInstanceFuncAdded, 181, ABI, "Added overriding instance member function of enum.") \
    QV_RULE(EnumOverridingInstancePropAdded, 182, ABI, "Added overriding instance member property of enum.") \
    QV_RULE(EnumMemberPropDeleted, 183, API | ABI, "Deleted public member property of enum visible outside the module.") \
    QV_RULE(EnumMemberPropDeprecatedAdded, 184, API | ABI, "Changed member property's annotation of enum visible outside the module. Deprecated strict added.") \
    QV_RULE(EnumMemberPropFrozenDeleted, 185, ABI, "Changed member property's annotation of enum visible outside the module. Frozen deleted.") \
    QV_RULE(EnumMemberPropModifierChanged, 186, API | ABI, "Changed member property's modifier of enum visible outside the module. public/static deleted or static added.") \
    QV_RULE(EnumMemberPropReturnTypeChanged, 187, API | ABI, "Changed member property's return type of enum visible outside the module.") \
    QV_RULE(EnumMemberFuncDeleted, 188, API | ABI, "Deleted public member function of enum visible outside the module.") \
    QV_RULE(EnumMemberFuncDeprecatedAdded, 189, API | ABI, "Changed member function's annotation of enum visible outside the module. Deprecated strict added.") \
    QV_RULE(EnumMemberFuncFrozenDeleted, 190, ABI, "Changed member function's annotation of enum visible outside the module. Frozen deleted.") \
    QV_RULE(EnumMemberFuncModifierChanged, 191, API | ABI, "Changed member function's modifier of enum visible outside the module. public/const/static deleted or const/static added.") \
    QV_RULE(StructInterfacesDeleted, 192, API | ABI, "Deleted interfaces that struct implemented.") \
    QV_RULE(StructInterfacesChanged, 193, API | ABI, "Changed interfaces that struct implemented.") \
    QV_RULE(EnumInterfacesDeleted, 194, API | ABI, "Deleted interfaces that enum implemented.") \
    QV_RULE(EnumInterfacesChanged, 195, API | ABI, "Changed interfaces that enum implemented.") \
    QV_RULE(InterfaceUnimplementedInterfaceAdded, 196, API, "Added inherited interface with unimplemented function or property of interface.") \
    QV_RULE(InterfaceSuperInterfacesDeleted, 197, API | ABI, "Deleted interfaces that interface implemented.") \
    QV_RULE(InterfaceSuperInterfacesChanged, 198, API | ABI, "Changed interfaces that interface implemented.") \
    QV_RULE(AbstractClassUnimplementedInterfaceAdded, 199, API, "Added inherited interface with unimplemented function or property of abstract class.") \
    QV_RULE(ClassInterfacesDeleted, 200, API | ABI, "Deleted interfaces that class implemented.") \
    QV_RULE(ClassInterfacesChanged, 201, API | ABI, "Changed interfaces that class implemented.") \
    QV_RULE(ClassSuperClassDeleted, 202, API | ABI, "Deleted superclasses that class inherited.") \
    QV_RULE(ClassSuperClassAdded, 203, ABI, "Added superclasses that class inherited.") \
    QV_RULE(ClassSuperClassChanged, 204, API | ABI, "Changed superclasses that class inherited.") \
    QV_RULE(ExtendInterfacesDeleted, 205, API | ABI, "Deleted interfaces that extend implemented.") \
    QV_RULE(ExtendInterfacesChanged, 206, API | ABI, "Changed interfaces that extend implemented.") \
    QV_RULE(ImportAdded, 207, ABI, "Added import statement or changed modifier of an existing one.") \
    QV_RULE(ImportDeleted, 208, API | ABI, "Deleted import statement or changed modifier of an existing one.") \
    QV_RULE(NonPublicImportDeleted, 209, ABI, "Deleted non public import statement.") \
    QV_RULE(TypeAliasDeleted, 210, API | ABI, "Public type alias deleted.") \
    QV_RULE(TypeAliasChanged, 211, API | ABI, "Public type alias modified.") \
    QV_RULE(GlobalVarNonAccessModifierChanged, 212, API | ABI, "Modified variable non-access modifier visible outside the module.") \
    QV_RULE(GlobalVarLetToConst, 213, ABI, "Modified variables' non-access modifier from let to const for class visible outside the module.") \
    QV_RULE(GlobalVarMadeProtectedOrInternal, 214, API | ABI, "Variable declaration visible outside the module made protected or internal.") \
    QV_RULE(GlobalFuncMadeProtectedOrInternal, 215, API | ABI, "Function declaration visible outside the module made protected or internal.") \
    QV_RULE(GlobalFuncUnsafeAdded, 216, API | ABI, "Function declaration visible outside the module made unsafe.") \
    QV_RULE(GlobalFuncConstDeleted, 217, API | ABI, "Const modifier removed for function declaration visible outside the module.") \
    QV_RULE(StructMadeProtectedOrInternal, 218, API | ABI, "Struct declaration visible outside the module made protected or internal.") \
    QV_RULE(EnumMadeProtectedOrInternal, 219, API | ABI, "Enum declaration visible outside the module made protected or internal.") \
    QV_RULE(ClassMadeProtectedOrInternal, 220, API | ABI, "Class declaration visible outside the module made protected or internal.") \
    QV_RULE(ClassAbstractAdded, 221, API | ABI, "Class declaration visible outside the module added abstract.") \
    QV_RULE(ClassAbstractDeleted, 222, API | ABI, "Class declaration visible outside the module deleted abstract.") \
    QV_RULE(ClassPublicDeleted, 223, API | ABI, "Class declaration visible outside the module deleted public.") \
    QV_RULE(ClassSealedDeleted, 224, API | ABI, "Class declaration visible outside the module deleted sealed.") \
    QV_RULE(ClassSealedAdded, 225, API | ABI, "Class declaration visible outside the module made sealed.") \
    QV_RULE(ClassOpenDeleted, 226, API | ABI, "Open modifier removed for class declaration visible outside the module.") \
    QV_RULE(InterfaceMadeProtectedOrInternal, 227, API | ABI, "Interface declaration visible outside the module made protected or internal.") \
    QV_RULE(InterfaceSealedAdded, 228, API | ABI, "Interface declaration visible outside the module added modifier 'sealed'.") \
    QV_RULE(NonPublicInterfaceSealedDeleted, 229, API | ABI, "Interface declaration deleted modifier 'sealed' when interface without modifier 'public'.") \
    QV_RULE(InterfacePublicDeleted, 230, API | ABI, "Interface declaration visible outside the module deleted or changed modifier 'public'.") \
    QV_RULE(PackageChanged, 231, API | ABI, "Package name or package access level changed.") \
    QV_RULE(StructStaticVarDeleted, 232, API | ABI, "Deleted static variable member from the struct.") \
    QV_RULE(StructPublicMemberVarDeleted, 233, API | ABI, "Deleted instance public variable member from the struct.") \
    QV_RULE(StructPublicMemberVarHidden, 234, API | ABI, "Modified instance public variable member modifier to not visible outside the struct.") \
    QV_RULE(StructNonPublicMemberVarDeleted, 235, ABI, "Deleted instance non public variable member from the struct.") \
    QV_RULE(StructStaticVarPublicDeleted, 236, API | ABI, "Changed static variable member's modifier of struct visible outside the module. public deleted.") \
    QV_RULE(ConstVarInitialValueChanged, 237, ABI, "Change the initial value of the const variable.") \
    QV_RULE(StructStaticVarTypeChangedNotSubtype, 238, API | ABI, "Modified static variables' type for struct visible outside the module. The new type is not a subtype of the old type.") \
    QV_RULE(StructStaticVarTypeChangedClassOrInterfaceTypes, 239, ABI, "Modified static variables' type for struct visible outside the module. The two types are compatible only when both are classes or interfaces types.") \
    QV_RULE(ClassOverridingStaticFuncAdded, 240, ABI, "Added overriding static member function of class.") \
    QV_RULE(ClassOverridingStaticPropAdded, 241, ABI, "Added overriding static member property of class.") \
    QV_RULE(ClassMemberFuncWithoutDefaultAdded, 242, API, "Added instance member function without default implementation of class.") \
    QV_RULE(ClassMemberPropWithoutDefaultAdded, 243, API, "Added instance member property without default implementation of class.") \
    QV_RULE(ClassOverridingInstanceFuncAdded, 244, ABI, "Added overriding instance member function of class.") \
    QV_RULE(ClassOverridingInstancePropAdded, 245, ABI, "Added overriding instance member property of class.") \
    QV_RULE(ClassOpenMemberFuncAdded, 246, ABI, "Added open instance member functions for classes.") \
    QV_RULE(ClassOpenMemberPropAdded, 247, ABI, "Added open instance member properties for classes.") \
    QV_RULE(ClassOpenMemberFuncOrderChanged, 248, ABI, "Changed order of open instance member functions for classes.") \
    QV_RULE(ClassOpenMemberPropOrderChanged, 249, ABI, "Changed order of open instance member properties for classes.") \
    QV_RULE(ClassMemberFuncDeleted, 250, API | ABI, "Class member function visible outside the module deleted or made private.") \
    QV_RULE(ClassMemberPropDeleted, 251, API | ABI, "Class member property visible outside the module deleted or made private.") \
    QV_RULE(PrimaryCtorAdded, 252, ABI, "Added primary constructor with member variable parameter.") \
    QV_RULE(NonPublicPrimaryCtorDeleted, 253, API | ABI, "Deleted non public primary constructor with member variable parameter.") \
    QV_RULE(NonPublicPrimaryCtorWithPrivateParamDeleted, 254, ABI, "Deleted non public primary constructor with private member variable parameter.") \
    QV_RULE(ClassCtorDeleted, 255, API | ABI, "Class constructor visible outside the module deleted or made private.") \
    QV_RULE(ClassMemberFuncFrozenDeleted, 256, ABI, "Deleted frozen annotation of instance member functions for classes.") \
    QV_RULE(ClassMemberPropFrozenDeleted, 257, ABI, "Deleted frozen annotation of instance member properties for classes.") \
    QV_RULE(ClassCtorFrozenDeleted, 258, ABI, "Deleted frozen annotation of constructors for classes.") \
    QV_RULE(ClassMemberFuncVisibilityChanged, 259, API | ABI, "Changed visibility of instance member functions for classes.") \
    QV_RULE(ClassMemberPropVisibilityChanged, 260, API | ABI, "Changed visibility of instance member properties for classes.") \
    QV_RULE(ClassCtorVisibilityChanged, 261, API | ABI, "Changed visibility of constructors for classes.") \
    QV_RULE(ClassMemberFuncUnsafeAdded, 262, API | ABI, "Added unsafe attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncConstAdded, 263, ABI, "Added const attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncConstDeleted, 264, API | ABI, "Deleted const attribute of instance member functions for classes.") \
    QV_RULE(ClassCtorConstDeleted, 265, API | ABI, "Deleted const attribute of constructors for classes.") \
    QV_RULE(ClassMemberFuncStaticDeleted, 266, API | ABI, "Deleted static attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncStaticAdded, 267, API | ABI, "Added static attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncOpenDeleted, 268, API | ABI, "Deleted open attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncOpenAdded, 269, ABI, "Added open attribute of instance member functions for classes.") \
    QV_RULE(ClassMemberPropStaticAdded, 270, API | ABI, "Added static attribute of instance member properties for classes.") \
    QV_RULE(ClassMemberPropStaticDeleted, 271, API | ABI, "Deleted static attribute of instance member properties for classes.") \
    QV_RULE(ClassMemberPropMutDeleted, 272, API | ABI, "Deleted mut attribute of member properties for classes.") \
    QV_RULE(ClassMemberFuncDeprecatedAdded, 273, API | ABI, "Added deprecated annotation of instance member functions for classes.") \
    QV_RULE(ClassMemberFuncDeprecatedChanged, 274, API | ABI, "Changed deprecated annotation of instance member functions for classes.") \
    QV_RULE(ClassMemberPropDeprecatedAdded, 275, API | ABI, "Added deprecated annotation of instance member properties for classes.") \
    QV_RULE(ClassMemberPropDeprecatedChanged, 276, API | ABI, "Changed deprecated annotation of instance member properties for classes.") \
    QV_RULE(ClassCtorDeprecatedAdded, 277, API | ABI, "Added deprecated annotation of constructors for classes.") \
    QV_RULE(ClassCtorDeprecatedChanged, 278, API | ABI, "Changed deprecated annotation of constructors for classes.") \
    QV_RULE(StructMemberVarNonAccessModifierChanged, 279, API | ABI, "Modified member variables' non-access modifier for struct visible outside the module.") \
    QV_RULE(StructPublicMemberVarRenamed, 280, API | ABI, "Modified public member variables' name for struct visible outside the module.") \
    QV_RULE(StructMemberVarTypeChanged, 281, API | ABI, "Modified member variables' type for struct visible outside the module.") \
    QV_RULE(StructNonPublicMemberVarTypeChanged, 282, ABI, "Modified nonpublic member variables' type for struct visible outside the module.") \
    QV_RULE(StructMemberVarOrderChanged, 283, ABI, "Modified member variables' order for struct visible outside the module.") \
    QV_RULE(StructMemberVarAdded, 284, ABI, "Added member variable to a struct.") \
    QV_RULE(MemberVarInitialValueChanged, 285, ABI, "Change the initial value of member variable when struct/class has the const variable or @Frozen init func.") \
    QV_RULE(ClassPrivateOrInternalMemberVarDeleted, 286, ABI, "Deleted private/internal member variable of a class.") \
    QV_RULE(ClassPublicStaticVarDeleted, 287, API | ABI, "Class public static member variable visible outside the module deleted or made private.") \
    QV_RULE(ClassPublicOrProtectedMemberVarDeleted, 288, API | ABI, "Deleted class public/protected member variable.") \
    QV_RULE(ClassMemberVarAdded, 289, ABI, "Added member variable to a class.") \
    QV_RULE(ClassStaticConstVarValueChanged, 290, ABI, "Modified static constant variables' initial value for class visible outside the module.") \
    QV_RULE(ClassStaticVarTypeChangedNotSubtype, 291, API | ABI, "Modified static variables' type for class visible outside the module. The new type is not a subtype of the old type.") \
    QV_RULE(ClassStaticVarTypeChangedClassOrInterfaceTypes, 292, ABI, "Modified static variables' type for class visible outside the module. The two types are compatible only when both are classes or interfaces types.") \
    QV_RULE(ClassStaticVarMadeProtectedOrInternal, 293, API | ABI, "Class static member variable visible outside the module made protected or internal.") \
    QV_RULE(ClassStaticVarNonAccessModifierChanged, 294, API | ABI, "Modified static member variables' non-access modifier for class visible outside the module.") \
    QV_RULE(ClassStaticVarStaticDeleted, 295, API | ABI, "Modified static member variables deleted static.") \
    QV_RULE(ClassStaticVarLetToConst, 296, ABI, "Modified member variables' non-access modifier from let to const for class visible outside the module.") \
    QV_RULE(ClassMemberVarNonAccessModifierChanged, 297, API | ABI, "Modified member variables' non-access modifier for class visible outside the module.") \
    QV_RULE(ClassPublicMemberVarRenamed, 298, API | ABI, "Modified public member variables' name for class visible outside the module.") \
    QV_RULE(ClassMemberVarTypeChanged, 299, API | ABI, "Modified member variables' type for class visible outside the module.") \
    QV_RULE(ClassPrivateOrInternalMemberVarTypeChanged, 300, ABI, "Modified private/internal member variables' type for class visible outside the module.") \
    QV_RULE(ClassMemberVarOrderChanged, 301, ABI, "Modified member variables' order for class visible outside the module.") \
    QV_RULE(ClassMemberVarMadeInternalOrPrivate, 302, API | ABI, "Class member variable declaration visible outside the module made internal, or private.") \
    QV_RULE(ClassMemberVarDeprecatedChanged, 303, API | ABI, "Modified class member variables deprecated annotation with compilation error.") \
    QV_RULE(ClassMemberVarDeprecatedAdded, 304, API | ABI, "Added deprecated annotation to class member variable with compilation error.") \
    QV_RULE(EnumCtorDeleted, 305, API | ABI, "Deleted enum constructor.") \
    QV_RULE(EnumCtorOrderChanged, 306, ABI, "Modified order of constructor for enum visible outside the module.") \
    QV_RULE(ExhaustiveEnumCtorAdded, 307, API | ABI, "Added constructor to exhaustive enum.") \
    QV_RULE(NonExhaustiveEnumCtorAdded, 308, ABI, "Added constructor to non-exhaustive enum, and either the constructor is not at the end or the memory layout has changed.") \
    QV_RULE(ClassMemberPropReturnTypeChanged, 309, API | ABI, "Changed member property's return type of class visible outside the module.")

// clang-format on

enum class RuleId : std::uint64_t {
// This expansion keeps the name and the id of a row and drops the flags and the message. Because
// the flags argument is never used here, the rows need no access to the RuleFlag names at this
// point. The explicit value ties the symbol to the id written in the row and not to the position
// of the row, so the two can disagree as far as the enum is concerned; IdsAreDense is what rules
// that out.
#define QV_RULE_ID(Name, id, flags, message) Name = id,
    // QV_RULES receives the name of a macro and applies it to every row, so the last row,
    // ClassMemberPropReturnTypeChanged, gives an enumerator with value 309. The comma after it is
    // allowed in an enum. Using a Name twice fails to compile here, but using an id twice does
    // not, since two enumerators may share a value. Commas inside a message are harmless because a
    // string literal is a single macro argument, whereas a bare comma in the flags would split the
    // row.
    QV_RULES(QV_RULE_ID)
#undef QV_RULE_ID
};

// Here a row contributes only the text +1 and all four of its arguments are ignored. The helper
// macro is undefined right after use, as are the other row macros, so that none of them leaks into
// the files that include this header. QV_RULES itself stays defined, so an includer can expand the
// list again with a row macro of its own.
#define QV_RULE_ONE(Name, id, flags, message) +1
// The expansion reads 0 +1 +1 and so on, with one +1 per row, which is 310 for ids 0 to 309. The
// count therefore follows the list without being edited by hand. It counts rows and does not look
// at ids: if a row were removed without renumbering the rest, the count would fall by one while
// the highest id stayed 309, and the last symbol would index past the end of the table. The
// density check stops the build in that case.
inline constexpr std::size_t RULE_COUNT = 0 QV_RULES(QV_RULE_ONE);
#undef QV_RULE_ONE

// RuleId is a scoped enum and does not convert to an integer implicitly, so this is the one place
// where a symbol turns into a number. InfoOf uses it for its table index. There is no matching
// function for the way back, from a number to a RuleId, so code that casts a number itself has to
// make sure that the number is below RULE_COUNT.
constexpr std::uint64_t RuleNumber(RuleId id)
{
    // The target type is exactly the underlying type of the enum, so the cast neither truncates
    // nor changes sign. RuleId::EnumDeleted, for example, gives 7. No range check takes place: the
    // underlying type is fixed, so a RuleId made by a cast may hold a value that has no
    // enumerator, and that value passes through unchanged.
    return static_cast<std::uint64_t>(id);
}

namespace RuleCatalogue {

// The table is built by a function and not by an initialiser at namespace scope so that the using
// directive, which the unqualified API and ABI in the rows depend on, ends with the function body.
// Files that include this header do not get those two short names in their own scope. Being
// constexpr, the function can run during compilation, which the initialisation of RULE_INFOS
// requires.
constexpr std::array<RuleInfo, RULE_COUNT> BuildRuleInfos()
{
    using namespace RuleFlag;
    // The outer braces initialise the std::array and the inner ones the array it wraps. Each row
    // becomes one RuleInfo followed by a comma, and a comma after the last one is permitted.
    // Entries land in row order, whatever id they carry. The flags are put in parentheses so that
    // an expression such as API | ABI is tested as a whole, because & binds more tightly than |.
    // Row 97, marked API only, becomes {97, true, false, message}. The size comes from the same
    // list, so no entry is left over or filled with zeros.
    return {{
#define QV_RULE_INFO(Name, id, flags, message) RuleInfo{id, ((flags)&API) != 0, ((flags)&ABI) != 0, message},
        QV_RULES(QV_RULE_INFO)
#undef QV_RULE_INFO
    }};
}

} // namespace RuleCatalogue

// As a constexpr variable the table is complete before any code runs, so initialisers of other
// static objects can read it without concern for initialisation order. The inline keyword makes
// all translation units that include the header share one object, so a reference to an entry
// denotes the same address everywhere in the program. The definition has to stay above InfoOf and
// the two checks, since they name it directly.
inline constexpr std::array<RuleInfo, RULE_COUNT> RULE_INFOS = RuleCatalogue::BuildRuleInfos();

// The lookup takes constant time and copies nothing: it returns a reference into the static table,
// so callers may keep that reference for as long as the program runs, and they cannot change the
// entry through it. Since it is constexpr, it can also be used in a static_assert or to initialise
// another constant.
constexpr const RuleInfo& InfoOf(RuleId id)
{
    // The number serves as the index without any search or comparison with the id member of the
    // entry. InfoOf(RuleId::ImportAdded) reads entry 207, which is the right one only because the
    // rows are dense and in order. The subscript operator of std::array is not required to check
    // its range, so the precondition is that id is a declared enumerator; a value of 310 or more,
    // made by a cast, would be undefined behaviour at run time and an error in a constant
    // expression.
    return RULE_INFOS[RuleNumber(id)];
}

// The rule gate: rule `id` applies to a run with the given modes.
constexpr bool IsRuleEnabled(RuleId id, bool api, bool abi)
{
    // Each flag is paired with its own mode before the results are joined, so a rule is never
    // switched on by the mode it does not belong to. Rule 1 breaks ABI only: with api true and abi
    // false the test gives (false && true) || (true && false), which is false. Rule 0 has both
    // flags and applies as soon as either mode is on. With both modes off the result is false for
    // every rule, so such a run has no rules enabled.
    return (InfoOf(id).api && api) || (InfoOf(id).abi && abi);
}

namespace RuleCatalogue {

// One comparison per row is enough to exclude gaps, duplicates and rows out of order at the same
// time: if entry i has id i for all positions, the ids are exactly 0 to RULE_COUNT - 1, each used
// once. The function stands below the table, in a reopened namespace, because it has to read the
// finished RULE_INFOS. Its result holds for RuleId too, since the enumerators take their values
// from the same id column.
constexpr bool IdsAreDense()
{
    // The loop counts positions by hand because the position itself is the value to compare with;
    // a range-based loop would give only the entry. Both the index and the id are unsigned, so the
    // comparison involves no sign conversion. The table is constexpr, which is what allows the
    // loop to read it while the compiler evaluates the assertion.
    for (std::size_t i = 0; i < RULE_INFOS.size(); ++i) {
        // If row 4 were deleted and the others left alone, position 4 would hold id 5 and the test
        // would fail there. The same happens when two rows are swapped or an id is repeated. A new
        // rule is therefore simplest to append with the next number, currently 310. Inserting one
        // in the middle means raising the id of every later row by one, which changes the numbers
        // of those rules although their symbols stay the same.
        if (RULE_INFOS[i].id != i) {
            // The first mismatch settles the answer, since a single shifted row is enough to make
            // InfoOf return the wrong entry for some symbol. Only false is passed on, not the
            // position, so the text of the failed assertion does not say which row is at fault;
            // look for the first row whose id breaks the sequence.
            return false;
        }
    }
    // Reaching this point means that each position matched, so for any declared symbol the id
    // member of InfoOf(symbol) equals RuleNumber(symbol). That equality is what permits the lookup
    // to do without a check of its own.
    return true;
}

// A rule with neither flag would be dead: IsRuleEnabled would return false for it in all four
// combinations of the modes, and no error would point to the cause. This check turns such a row
// into a build failure. It reads the two bools of the finished entry and not the flag word of the
// row, so it tests what the gate will really use.
constexpr bool EveryRuleHasAFlag()
{
    // The position plays no part in this check, so iterating over the entries is enough. The loop
    // can run at compile time because the iterators of std::array are usable in constant
    // expressions from C++17 on, the standard that the inline variables and std::string_view in
    // this header need as well.
    for (const auto& info : RULE_INFOS) {
        // Both members have to be false for a row to be rejected; one flag is enough, as in the
        // API-only rule 97 or the ABI-only rule 1. A row whose flags are 0 fails here, and so does
        // one whose word has only a bit outside API and ABI: with 4, both 4 & 1 and 4 & 2 are 0. A
        // new kind of flag thus needs a member in RuleInfo and a place in this condition and in
        // the gate.
        if (!info.api && !info.abi) {
            // One row without a flag is enough to fail the whole catalogue, so the search ends
            // here. As with the ids, the caller learns only that such a row exists and not which
            // one it is.
            return false;
        }
    }
    // From here on it is certain that each rule can be enabled by at least one single mode, and
    // that a run with both modes on enables the entire catalogue.
    return true;
}

// The check is evaluated in each translation unit that includes the header and costs nothing at
// run time. It has to stay in place as long as InfoOf indexes without looking at the id: without
// it, a misnumbered row would build cleanly and then report the message and flags of another rule,
// or read past the end of the table.
static_assert(IdsAreDense(), "rule ids must equal their positions");
// The assertions are separate so that the compiler's message tells a numbering mistake from a
// missing flag. This one does not judge whether the flags chosen for a row are the right ones; a
// rule marked ABI where API | ABI was meant passes, and it would then stay off in a run that has
// only the API mode on.
static_assert(EveryRuleHasAFlag(), "every rule breaks API, ABI or both");

} // namespace RuleCatalogue
