// The name-mangling codes the front end's mangler writes and the checker reads: prefixes, the
// primitive type codes and the standard-library package codes. The one copy of these tables.
#pragma once

#include <string>
#include <unordered_map>

#include "quorvel/ast/ty.h"

namespace Quorvel {

// Fixed text codes from which mangled names are built, followed by two maps: one goes from a
// primitive type kind to its code, the other from a full standard-library package name to a
// two-letter code. Both maps hold only some keys, so a lookup has to handle a miss. Case carries
// meaning throughout, and changing any code changes the names built with it, so writer and reader
// must change together. Being inline, each constant is one object shared by all translation units
// that include the header.
inline const std::string MANGLE_QUORVEL_PREFIX = "_Q";
// Same text as MANGLE_TYPE_ENUM_PREFIX, so an "N" alone does not tell a nested name from an enum
// type; the position in the name has to.
inline const std::string MANGLE_NESTED_PREFIX = "N";
inline const std::string MANGLE_SUFFIX = "E";
// Shares its first letter with the general function code: "FC" and "F0" differ only in the second
// character, so a reader must look at both.
inline const std::string MANGLE_CFUNC_PREFIX = "FC";
inline const std::string MANGLE_GENERAL_FUNC_PREFIX = "F0";
// Upper case matters here: lower-case "u" is the primitive code of UNIT.
inline const std::string MANGLE_FILE_ID_PREFIX = "U";
// The one-letter type codes are upper case because their lower-case forms are taken by primitives:
// "r" is UINT_NATIVE, "c" is RUNE and "n" is NOTHING.
inline const std::string MANGLE_TYPE_STRUCT_PREFIX = "R";
inline const std::string MANGLE_TYPE_CLASS_PREFIX = "C";
inline const std::string MANGLE_TYPE_ENUM_PREFIX = "N";
// Distinct from "h", the code of UINT8, and from the "h" that ends "Dh" for FLOAT16.
inline const std::string MANGLE_FUNC_PARAM_TYPE_PREFIX = "H";
// Not a value in PRIMITIVE_TYPE_MANGLE, where UNIT is "u" and NOTHING is "n", so it cannot be
// mistaken for either.
inline const std::string MANGLE_VOID_TY_SUFFIX = "v";
inline const std::string MANGLE_EXTEND_PREFIX = "X";
inline const std::string MANGLE_GENERIC_PREFIX = "I";
// Lower-case "t" is UINT16, so folding case would merge the two.
inline const std::string MANGLE_TUPLE_PREFIX = "T";
inline const std::string MANGLE_GENERIC_TYPE_PREFIX = "G";
inline const std::string MANGLE_COMPRESSED_PREFIX = "Y";
// Also the first character of MANGLE_QUORVEL_PREFIX: a test for "_" alone matches "_Q" too, so the
// longer code must be tested first where both can occur.
inline const std::string MANGLE_WILDCARD_PREFIX = "_";

} // namespace Quorvel

namespace Quorvel::MangleUtils {

// Primitive type kind to its mangling code (no code for kinds 7 and 16).
inline const std::unordered_map<AST::TypeKind, std::string> PRIMITIVE_TYPE_MANGLE = {
    {AST::TypeKind::NOTHING, "n"}, {AST::TypeKind::UNIT, "u"},        {AST::TypeKind::RUNE, "c"},
    {AST::TypeKind::BOOLEAN, "b"}, {AST::TypeKind::FLOAT16, "Dh"},    {AST::TypeKind::FLOAT32, "f"},
    {AST::TypeKind::FLOAT64, "d"}, {AST::TypeKind::INT8, "a"},        {AST::TypeKind::INT16, "s"},
    {AST::TypeKind::INT32, "i"},   {AST::TypeKind::INT64, "l"},       {AST::TypeKind::INT_NATIVE, "q"},
    {AST::TypeKind::UINT8, "h"},   {AST::TypeKind::UINT16, "t"},      {AST::TypeKind::UINT32, "j"},
    {AST::TypeKind::UINT64, "m"},  {AST::TypeKind::UINT_NATIVE, "r"},
};

// Standard-library package name to its two-letter package code.
inline const std::unordered_map<std::string, std::string> STD_PKG_MANGLE = {
    {"std.ad", "aa"},
    {"std.sync", "ab"},
    {"std.collection", "ac"},
    {"std.deriving", "ad"},
    {"std.database", "ae"},
    {"std.net", "af"},
    {"std.qhirad", "ag"},
    {"std.io", "ah"},
    {"std.convert", "ai"},
    {"std.ffi", "aj"},
    {"std.argopt", "ak"},
    {"std.objectpool", "al"},
    {"std.reflect", "am"},
    {"std.fs", "an"},
    {"std.runtime", "ao"},
    {"std.overflow", "ap"},
    {"std.unittest", "aq"},
    {"std.binary", "ar"},
    {"std.unicode", "as"},
    {"std.core", "at"},
    {"std.console", "au"},
    {"std.random", "av"},
    {"std.sort", "aw"},
    {"std.ast", "ax"},
    {"std.env", "ay"},
    {"std.process", "ba"},
    {"std.time", "bb"},
    {"std.regex", "bc"},
    {"std.posix", "bd"},
    {"std.crypto", "be"},
    {"std.ref", "bf"},
    {"std.math", "bg"},
    {"std.collection.concurrent", "bh"},
    {"std.collection.concurrent.native", "bi"},
    {"std.deriving.impl", "bj"},
    {"std.deriving.builtins", "bk"},
    {"std.deriving.api", "bl"},
    {"std.deriving.resolve", "bm"},
    {"std.database.sql", "bn"},
    {"std.net.native", "bo"},
    {"std.convert.native", "bq"},
    {"std.objectpool.native", "bs"},
    {"std.fs.native", "bt"},
    {"std.runtime.native", "bu"},
    {"std.unittest.mock", "bv"},
    {"std.unittest.testmacro", "bw"},
    {"std.unittest.prop_test", "bx"},
    {"std.unittest.common", "by"},
    {"std.unittest.native", "ca"},
    {"std.unittest.diff", "cb"},
    {"std.unittest.mock.mockmacro", "cc"},
    {"std.unittest.mock.internal", "cd"},
    {"std.core.native", "ce"},
    {"std.random.native", "cf"},
    {"std.ast.native", "cg"},
    {"std.env.native", "ch"},
    {"std.process.native", "ci"},
    {"std.time.native", "cj"},
    {"std.regex.native", "ck"},
    {"std.posix.native", "cl"},
    {"std.crypto.digest", "cm"},
    {"std.crypto.cipher", "cn"},
    {"std.math.numeric", "co"},
    {"std.math.native", "cp"},
    {"std.math.numeric.native", "cq"},
    {"std.concurrent", "cr"},
};

} // namespace Quorvel::MangleUtils
