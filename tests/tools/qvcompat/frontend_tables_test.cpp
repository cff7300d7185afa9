// The front-end header constants the program carries, against the reviewed expected values of
// data/*.tsv.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/tools/qvcompat/test_data.h"
#include "tools/qvcompat/consts/ast_kind_names.h"
#include "tools/qvcompat/consts/ast_kind_to_string_map.h"
#include "tools/qvcompat/consts/diag_prefixes.h"
#include "tools/qvcompat/consts/frontend_texts.h"
#include "tools/qvcompat/consts/program_constants.h"
#include "tools/qvcompat/consts/qhir_tables.h"

namespace {

using namespace Quorvel;
using QvCompatTest::ReadTsv;

// The data file gives a kind's number in the first column and its word in the second. Both lookup
// tables must agree with it; the fixed size of 114 for the file and for each table also catches an
// entry that the row loop alone would not visit.
TEST(AstKindNamesTest, EveryKindHasItsReviewedWord)
{
    auto rows = ReadTsv("ast_kind_words.tsv");
    ASSERT_EQ(rows.size(), 114u);
    ASSERT_EQ(AST::ASTKIND_NAMES.size(), 114u);
    ASSERT_EQ(AST::ASTKIND_TO_STRING_MAP.size(), 114u);
    for (const auto& row : rows) {
        auto kind = static_cast<AST::ASTKindNumber>(std::stoi(row[0]));
        EXPECT_EQ(AST::ASTKIND_NAMES.at(kind), row[1]) << "kind " << row[0];
        EXPECT_EQ(AST::ASTKIND_TO_STRING_MAP.at(kind), row[1]) << "kind " << row[0];
    }
}

// Oddities that look like slips but belong to the values: the word of kind 100 starts with a
// space, and four kinds have words starting with '*'. Trimming either would change the text.
TEST(AstKindNamesTest, EdgeWords)
{
    EXPECT_EQ(AST::ASTKIND_NAMES.at(100), " func_body");
    for (AST::ASTKindNumber kind : {2, 24, 35, 47}) {
        EXPECT_EQ(AST::ASTKIND_NAMES.at(kind).front(), '*') << int(kind);
    }
    // The counter is an int on purpose: a one-byte counter would wrap from 255 to 0 and the loop
    // would not end. The range starts right after the last kind, 113, and runs to the largest
    // value of a byte.
    for (int kind = 114; kind <= 255; ++kind) {
        EXPECT_EQ(AST::ASTKIND_NAMES.count(static_cast<AST::ASTKindNumber>(kind)), 0u) << kind;
    }
}

// Joins the constants to the data file by name. Each row must find its constant, and the two
// counts must agree, so a constant added here needs a row in the file and the other way round.
TEST(ProgramConstantsTest, EveryTextHasItsReviewedValue)
{
    // The map holds addresses, so the comparison below reads the program's own objects. The key is
    // the constant's name without its namespace, and it has to match the first column of the data
    // file letter for letter.
    const std::map<std::string, const std::string*> variables = {
        {"ITER_COMPILER", &Quorvel::ITER_COMPILER},
        {"V_COMPILER", &Quorvel::V_COMPILER},
        {"INVALID_IDENTIFIER", &Quorvel::INVALID_IDENTIFIER},
        {"RESOURCE_NAME", &Quorvel::RESOURCE_NAME},
        {"QUORVEL_HOME", &Quorvel::QUORVEL_HOME},
        {"SERIALIZED_FILE_EXTENSION", &Quorvel::SERIALIZED_FILE_EXTENSION},
        {"QV_D_FILE_EXTENSION", &Quorvel::QV_D_FILE_EXTENSION},
        {"CACHED_AST_EXTENSION", &Quorvel::CACHED_AST_EXTENSION},
        {"QHIR_READABLE_FILE_EXTENSION", &Quorvel::QHIR_READABLE_FILE_EXTENSION},
        {"CLASS_EXCEPTION", &Quorvel::CLASS_EXCEPTION},
        {"CLASS_ERROR", &Quorvel::CLASS_ERROR},
        {"CLASS_COMMAND", &Quorvel::CLASS_COMMAND},
        {"CLASS_HANDLER_FRAME", &Quorvel::CLASS_HANDLER_FRAME},
        {"CLASS_IMMEDIATE_FRAME", &Quorvel::CLASS_IMMEDIATE_FRAME},
        {"CLASS_FRAME_EXCEPTION_WRAPPER", &Quorvel::CLASS_FRAME_EXCEPTION_WRAPPER},
        {"CLASS_FRAME_ERROR_WRAPPER", &Quorvel::CLASS_FRAME_ERROR_WRAPPER},
        {"CLASS_EARLY_RETURN", &Quorvel::CLASS_EARLY_RETURN},
        {"OPTION_NAME", &Quorvel::OPTION_NAME},
        {"OPTION_VALUE_CTOR", &Quorvel::OPTION_VALUE_CTOR},
        {"OPTION_NONE_CTOR", &Quorvel::OPTION_NONE_CTOR},
        {"ANY_NAME", &Quorvel::ANY_NAME},
        {"OBJECT_NAME", &Quorvel::OBJECT_NAME},
        {"OCOBJECT_NAME", &Quorvel::OCOBJECT_NAME},
        {"CTYPE_NAME", &Quorvel::CTYPE_NAME},
        {"RAW_ARRAY_NAME", &Quorvel::RAW_ARRAY_NAME},
        {"VARRAY_NAME", &Quorvel::VARRAY_NAME},
        {"TOSTRING_NAME", &Quorvel::TOSTRING_NAME},
        {"MC_EXCEPTION", &Quorvel::MC_EXCEPTION},
        {"MACRO_OBJECT_NAME", &Quorvel::MACRO_OBJECT_NAME},
        {"DEFAULT_PACKAGE_NAME", &Quorvel::DEFAULT_PACKAGE_NAME},
        {"STD_LIB_ARRAY", &Quorvel::STD_LIB_ARRAY},
        {"STD_LIB_FUTURE", &Quorvel::STD_LIB_FUTURE},
        {"STD_LIB_MONITOR", &Quorvel::STD_LIB_MONITOR},
        {"STD_LIB_MUTEX", &Quorvel::STD_LIB_MUTEX},
        {"STD_LIB_OPTION", &Quorvel::STD_LIB_OPTION},
        {"STD_LIB_STRING", &Quorvel::STD_LIB_STRING},
        {"STD_LIB_WAIT_QUEUE", &Quorvel::STD_LIB_WAIT_QUEUE},
        {"STD_LIB_WEAK_REF", &Quorvel::STD_LIB_WEAK_REF},
        {"ANNOTATION_VAR_POSTFIX", &Quorvel::ANNOTATION_VAR_POSTFIX},
        {"CC_DEF_PREFIX", &Quorvel::CC_DEF_PREFIX},
        {"GENERIC_VIRTUAL_FUNC", &Quorvel::GENERIC_VIRTUAL_FUNC},
        {"INST_VIRTUAL_FUNC", &Quorvel::INST_VIRTUAL_FUNC},
        {"HAS_INITED_IDENT", &Quorvel::HAS_INITED_IDENT},
        {"INTEROP_JOBJECT_NAME", &Quorvel::Interop::Java::INTEROP_JOBJECT_NAME},
        {"INTEROP_JSTRING_NAME", &Quorvel::Interop::Java::INTEROP_JSTRING_NAME},
        {"INTEROP_JARRAY_NAME", &Quorvel::Interop::Java::INTEROP_JARRAY_NAME},
        {"INTEROP_JAVA_LANG_PACKAGE", &Quorvel::Interop::Java::INTEROP_JAVA_LANG_PACKAGE},
        {"JAVA_REF_FIELD_NAME", &Quorvel::Interop::Java::JAVA_REF_FIELD_NAME},
        {"JAVA_SELF_OBJECT", &Quorvel::Interop::Java::JAVA_SELF_OBJECT},
        {"OBJ_C_ID_IDENT", &Quorvel::Interop::ObjC::OBJ_C_ID_IDENT},
        {"OBJ_C_POINTER_IDENT", &Quorvel::Interop::ObjC::OBJ_C_POINTER_IDENT},
        {"OBJ_C_FUNC_IDENT", &Quorvel::Interop::ObjC::OBJ_C_FUNC_IDENT},
        {"OBJ_C_BLOCK_IDENT", &Quorvel::Interop::ObjC::OBJ_C_BLOCK_IDENT},
        {"OBJ_C_LANG_PACKAGE_IDENT", &Quorvel::Interop::ObjC::OBJ_C_LANG_PACKAGE_IDENT},
        {"OBJ_C_INTERNAL_PACKAGE_IDENT", &Quorvel::Interop::ObjC::OBJ_C_INTERNAL_PACKAGE_IDENT},
        {"NATIVE_OBJ_C_ID_MARKER_IDENT", &Quorvel::Interop::ObjC::NATIVE_OBJ_C_ID_MARKER_IDENT},
        {"NATIVE_HANDLE_IDENT", &Quorvel::Interop::ObjC::NATIVE_HANDLE_IDENT},
        {"NATIVE_HANDLE_MARKER", &Quorvel::Interop::ObjC::NATIVE_HANDLE_MARKER},
        {"GET_OBJ_C_CLASS_IDENT", &Quorvel::Interop::ObjC::GET_OBJ_C_CLASS_IDENT},
        {"REGISTRY_ID_IDENT", &Quorvel::Interop::ObjC::REGISTRY_ID_IDENT},
        {"NATIVE_HANDLE_GETTER_IDENT", &Quorvel::Interop::ObjC::NATIVE_HANDLE_GETTER_IDENT},
        {"GET_TYPE_FOR_TYPE_PARAMETER_FUNC_NAME", &Quorvel::GET_TYPE_FOR_TYPE_PARAMETER_FUNC_NAME},
        {"IS_SUBTYPE_TYPES_FUNC_NAME", &Quorvel::IS_SUBTYPE_TYPES_FUNC_NAME},
        {"ANSI_NO_COLOR", &Quorvel::ANSI_NO_COLOR},
        {"MANGLE_QUORVEL_PREFIX", &Quorvel::MANGLE_QUORVEL_PREFIX},
        {"MANGLE_NESTED_PREFIX", &Quorvel::MANGLE_NESTED_PREFIX},
        {"MANGLE_SUFFIX", &Quorvel::MANGLE_SUFFIX},
        {"MANGLE_GLOBAL_VARIABLE_INIT_PREFIX", &Quorvel::MANGLE_GLOBAL_VARIABLE_INIT_PREFIX},
        {"MANGLE_GLOBAL_PACKAGE_INIT_PREFIX", &Quorvel::MANGLE_GLOBAL_PACKAGE_INIT_PREFIX},
        {"MANGLE_GLOBAL_FILE_INIT_PREFIX", &Quorvel::MANGLE_GLOBAL_FILE_INIT_PREFIX},
        {"MANGLE_FUNC_PARA_INIT_PREFIX", &Quorvel::MANGLE_FUNC_PARA_INIT_PREFIX},
        {"SPECIAL_NAME_FOR_INIT_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_INIT_FUNCTION},
        {"SPECIAL_NAME_FOR_INIT_RESET_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_INIT_RESET_FUNCTION},
        {"SPECIAL_NAME_FOR_INIT_LITERAL_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_INIT_LITERAL_FUNCTION},
        {"SPECIAL_NAME_FOR_IMPORTS_INIT_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_IMPORTS_INIT_FUNCTION},
        {"SPECIAL_NAME_FOR_LITERAL_IMPORTS_INIT_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_LITERAL_IMPORTS_INIT_FUNCTION},
        {"SPECIAL_NAME_FOR_INIT_FLAG_RESET_FUNCTION", &Quorvel::SPECIAL_NAME_FOR_INIT_FLAG_RESET_FUNCTION},
        {"SPECIAL_NAME_FOR_GET", &Quorvel::SPECIAL_NAME_FOR_GET},
        {"SPECIAL_NAME_FOR_SET", &Quorvel::SPECIAL_NAME_FOR_SET},
        {"MANGLE_CFUNC_PREFIX", &Quorvel::MANGLE_CFUNC_PREFIX},
        {"MANGLE_GENERAL_FUNC_PREFIX", &Quorvel::MANGLE_GENERAL_FUNC_PREFIX},
        {"MANGLE_FILE_ID_PREFIX", &Quorvel::MANGLE_FILE_ID_PREFIX},
        {"MANGLE_TYPE_STRUCT_PREFIX", &Quorvel::MANGLE_TYPE_STRUCT_PREFIX},
        {"MANGLE_TYPE_CLASS_PREFIX", &Quorvel::MANGLE_TYPE_CLASS_PREFIX},
        {"MANGLE_TYPE_ENUM_PREFIX", &Quorvel::MANGLE_TYPE_ENUM_PREFIX},
        {"MANGLE_TYPE_ARRAY_PREFIX", &Quorvel::MANGLE_TYPE_ARRAY_PREFIX},
        {"MANGLE_FUNC_PARAM_TYPE_PREFIX", &Quorvel::MANGLE_FUNC_PARAM_TYPE_PREFIX},
        {"MANGLE_VOID_TY_SUFFIX", &Quorvel::MANGLE_VOID_TY_SUFFIX},
        {"MANGLE_COUNT_PREFIX", &Quorvel::MANGLE_COUNT_PREFIX},
        {"MANGLE_LAMBDA_PREFIX", &Quorvel::MANGLE_LAMBDA_PREFIX},
        {"MANGLE_EXTEND_PREFIX", &Quorvel::MANGLE_EXTEND_PREFIX},
        {"USER_MAIN_MANGLED_NAME", &Quorvel::USER_MAIN_MANGLED_NAME},
        {"MANGLE_GENERIC_PREFIX", &Quorvel::MANGLE_GENERIC_PREFIX},
        {"MANGLE_ANONYMOUS_VARIABLE_PREFIX", &Quorvel::MANGLE_ANONYMOUS_VARIABLE_PREFIX},
        {"MANGLE_COMPRESSED_PREFIX", &Quorvel::MANGLE_COMPRESSED_PREFIX},
        {"MANGLE_POINTER_PREFIX", &Quorvel::MANGLE_POINTER_PREFIX},
        {"MANGLE_VARRAY_PREFIX", &Quorvel::MANGLE_VARRAY_PREFIX},
        {"MANGLE_TUPLE_PREFIX", &Quorvel::MANGLE_TUPLE_PREFIX},
        {"MANGLE_GENERIC_TYPE_PREFIX", &Quorvel::MANGLE_GENERIC_TYPE_PREFIX},
        {"MANGLE_AT_PREFIX", &Quorvel::MANGLE_AT_PREFIX},
        {"MANGLE_DOLLAR_PREFIX", &Quorvel::MANGLE_DOLLAR_PREFIX},
        {"MANGLE_WILDCARD_PREFIX", &Quorvel::MANGLE_WILDCARD_PREFIX},
        {"MANGLE_DOT_PREFIX", &Quorvel::MANGLE_DOT_PREFIX},
        {"MANGLE_LT_PREFIX", &Quorvel::MANGLE_LT_PREFIX},
        {"MANGLE_GT_PREFIX", &Quorvel::MANGLE_GT_PREFIX},
        {"MANGLE_LT_COLON_PREFIX", &Quorvel::MANGLE_LT_COLON_PREFIX},
        {"FUNC_MANGLE_NAME_MALLOC_CSTRING", &Quorvel::QHIR::FUNC_MANGLE_NAME_MALLOC_CSTRING},
        {"FUNC_MANGLE_NAME_CSTRING_SIZE", &Quorvel::QHIR::FUNC_MANGLE_NAME_CSTRING_SIZE},
        {"GLOBAL_VALUE_PREFIX", &Quorvel::QHIR::GLOBAL_VALUE_PREFIX},
        {"GV_INIT_WILDCARD_PATTERN", &Quorvel::QHIR::GV_INIT_WILDCARD_PATTERN},
        {"GV_PKG_INIT_ONCE_FLAG", &Quorvel::QHIR::GV_PKG_INIT_ONCE_FLAG},
        {"ANY_TYPE", &Quorvel::QHIR::ANY_TYPE},
        {"NOT_CARE", &Quorvel::QHIR::NOT_CARE},
    };
    auto rows = ReadTsv("program_texts.tsv");
    // Only an expectation, so on a differing count the loop still runs and can name the row that
    // has no constant.
    EXPECT_EQ(rows.size(), variables.size());
    for (const auto& row : rows) {
        // Has to stop the test, because row[0] and row[1] are read next and a shorter row would be
        // indexed past its end.
        ASSERT_EQ(row.size(), 2u);
        auto it = variables.find(row[0]);
        // Stops the test before the end iterator would be dereferenced.
        ASSERT_NE(it, variables.end()) << row[0];
        EXPECT_EQ(*it->second, row[1]) << row[0];
    }
}

// Values short or odd enough to be mistaken, written out here apart from the data file. Some
// constants must also agree with each other: the nested prefix and the enum type prefix are the
// same text, so that text alone does not tell the two uses apart, and the name of Any must equal
// what the fixed type prints.
TEST(ProgramConstantsTest, SingleCharacterEdgeCases)
{
    EXPECT_EQ(QUORVEL_HOME, "QUORVEL_HOME");
    EXPECT_EQ(MANGLE_DOLLAR_PREFIX, "$");
    EXPECT_TRUE(ANSI_NO_COLOR.empty());
    EXPECT_EQ(MANGLE_ANONYMOUS_VARIABLE_PREFIX, "0");
    EXPECT_EQ(MANGLE_GENERAL_FUNC_PREFIX.back(), '0');
    EXPECT_EQ(OPTION_NAME, STD_LIB_OPTION);
    EXPECT_EQ(MANGLE_NESTED_PREFIX, MANGLE_TYPE_ENUM_PREFIX);
    EXPECT_EQ(ANY_NAME, TypeManager::theAnyTy.String());
}

// The pointers stand in the singleton's index order, so colours[i] and Get(i) name the same
// colour; a constant listed out of order fails on its text.
TEST(ProgramConstantsTest, ColoursAreCopiesOfTheSingleton)
{
    const std::string* colours[] = {
        &ANSI_COLOR_RESET,
        &ANSI_COLOR_BRIGHT,
        &ANSI_COLOR_BLACK,
        &ANSI_COLOR_RED,
        &ANSI_COLOR_GREEN,
        &ANSI_COLOR_YELLOW,
        &ANSI_COLOR_BLUE,
        &ANSI_COLOR_MAGENTA,
        &ANSI_COLOR_CYAN,
        &ANSI_COLOR_WHITE,
        &ANSI_COLOR_WHITE_BACKGROUND_BLACK_FOREGROUND,
    };
    // Keeps the list as long as the singleton's table, so each colour there has a constant here
    // and Get is not asked for an index that throws.
    static_assert(std::size(colours) == ColorSingleton::COUNT);
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        EXPECT_EQ(*colours[i], ColorSingleton::getInstance().Get(i)) << "index " << i;
        // Same text, other address: each constant is a string of its own and not a reference into
        // the singleton, so it does not follow the singleton's object.
        EXPECT_NE(colours[i], &ColorSingleton::getInstance().Get(i));
    }
}

// The word alone is coloured: the reset comes before ": ", so the message after it prints plainly.
// Info and debug share code 32 and differ only by their word.
TEST(DiagPrefixesTest, BuiltFromColours)
{
    EXPECT_EQ(ERROR_PREFIX, "\x1b[31merror\x1b[0m: ");
    EXPECT_EQ(INFO_PREFIX, "\x1b[32minfo\x1b[0m: ");
    EXPECT_EQ(WARNING_PREFIX, "\x1b[33mwarning\x1b[0m: ");
    EXPECT_EQ(DEBUG_PREFIX, "\x1b[32mdebug\x1b[0m: ");
    // Unlike the other prefixes, this one has its colon and space inside the colour and ends with
    // the reset.
    EXPECT_EQ(INTERNAL_ERROR_PREFIX, "\x1b[31mInternal Compiler Error: \x1b[0m");
    EXPECT_EQ(INTERNAL_ERROR_REPORT_TEXT, "\nPlease report this to Quorvel team and include the project. Error Code: ");
}

// Compares the table with the data file, then checks properties of the codes as a whole: they are
// distinct, four combinations stay unused, and a few well-placed packages have the codes written
// out here.
TEST(ManglingTablesTest, EveryStdPackageHasItsReviewedCode)
{
    auto rows = ReadTsv("std_pkg_codes.tsv");
    ASSERT_EQ(rows.size(), 66u);
    ASSERT_EQ(MangleUtils::STD_PKG_MANGLE.size(), 66u);
    std::set<std::string> codes;
    for (const auto& row : rows) {
        EXPECT_EQ(MangleUtils::STD_PKG_MANGLE.at(row[0]), row[1]) << row[0];
        codes.insert(row[1]);
    }
    // A set drops repeats, so 66 codes left from 66 rows means that no two packages share one.
    // With a shared code, names from two packages could mangle alike.
    EXPECT_EQ(codes.size(), 66u);
    // The sequence of two-letter codes has holes. The list below holds the neighbours of each:
    // "ay" and "ba" around "az", "bo" and "bq" around "bp", "bq" and "bs" around "br", "by" and
    // "ca" around "bz". Codes renumbered without the holes would shift those after them.
    for (const char* skipped : {"bp", "br", "az", "bz"}) {
        EXPECT_EQ(codes.count(skipped), 0u) << skipped;
    }
    const std::pair<const char*, const char*> known[] = {
        {"std.ad", "aa"},
        {"std.env", "ay"},
        {"std.process", "ba"},
        {"std.net.native", "bo"},
        {"std.convert.native", "bq"},
        {"std.objectpool.native", "bs"},
        {"std.unittest.common", "by"},
        {"std.unittest.native", "ca"},
        {"std.core", "at"},
        {"std.binary", "ar"},
        {"std.crypto.cipher", "cn"},
        {"std.concurrent", "cr"},
    };
    for (const auto& [package, code] : known) {
        EXPECT_EQ(MangleUtils::STD_PKG_MANGLE.at(package), code) << package;
    }
    // Asks with count because at() throws for an absent key; a package without a code is a normal
    // case that a lookup has to expect.
    EXPECT_EQ(MangleUtils::STD_PKG_MANGLE.count("std.interop"), 0u);
}

// Keys are type kind numbers. Of 1 to 19 the table leaves out 7 and 16, which makes 17 entries.
// Kind 13 is the only one with two letters, "Dh", so a reader of these codes cannot assume one
// character for each type.
TEST(ManglingTablesTest, PrimitiveCodes)
{
    const std::map<std::uint32_t, std::string> expected = {
        {1, "u"},  {2, "a"},  {3, "s"},   {4, "i"},  {5, "l"},  {6, "q"},  {8, "h"},  {9, "t"},  {10, "j"},
        {11, "m"}, {12, "r"}, {13, "Dh"}, {14, "f"}, {15, "d"}, {17, "c"}, {18, "n"}, {19, "b"},
    };
    // Equal sizes together with a successful lookup of each expected kind make the two tables
    // equal, with no need to walk the program's table.
    ASSERT_EQ(MangleUtils::PRIMITIVE_TYPE_MANGLE.size(), expected.size());
    for (const auto& [kind, code] : expected) {
        EXPECT_EQ(MangleUtils::PRIMITIVE_TYPE_MANGLE.at(static_cast<AST::TypeKind>(kind)), code) << kind;
    }
    EXPECT_EQ(MangleUtils::PRIMITIVE_TYPE_MANGLE.count(AST::TypeKind::IDEAL_INT), 0u);
    EXPECT_EQ(MangleUtils::PRIMITIVE_TYPE_MANGLE.count(AST::TypeKind::IDEAL_FLOAT), 0u);
    // Index 6 of the primitive list is kind 7, which ties the name IDEAL_INT to the first gap in
    // the numbers above.
    EXPECT_EQ(TypeManager::primitiveTys[6].kind, AST::TypeKind::IDEAL_INT);
}

// The set must hold exactly the characters that can begin a primitive code, and it is rebuilt here
// from the codes. The 17 codes start with 17 different characters, and the first character of the
// void suffix makes 18. A code added with a new first letter must be added to the set too.
TEST(ManglingTablesTest, PrimitivePrefixSet)
{
    EXPECT_EQ(PRIMITIVE_PREFIX_SET.size(), 18u);
    std::set<char> firsts{MANGLE_VOID_TY_SUFFIX[0]};
    for (const auto& [kind, code] : MangleUtils::PRIMITIVE_TYPE_MANGLE) {
        firsts.insert(code[0]);
    }
    // Both sides are compared as std::set, so the order in which the program's own container
    // iterates does not matter.
    EXPECT_EQ(std::set<char>(PRIMITIVE_PREFIX_SET.begin(), PRIMITIVE_PREFIX_SET.end()), firsts);
    // 'D' is present for "Dh", while 'h' is there through the code of kind 8 and not as the second
    // letter of "Dh". No code starts with 'k'.
    EXPECT_EQ(PRIMITIVE_PREFIX_SET.count('D'), 1u);
    EXPECT_EQ(PRIMITIVE_PREFIX_SET.count('h'), 1u);
    EXPECT_EQ(PRIMITIVE_PREFIX_SET.count('k'), 0u);
}

// The table is copied into an ordered map and compared whole, so a missing, extra or altered
// operator fails. It is keyed by the operator's text and holds one code for each text; "-" has
// just "ng".
TEST(ManglingTablesTest, OperatorCodes)
{
    const std::map<std::string, std::string> expected = {
        {"[]", "ix"}, {"!", "nt"},  {"-", "ng"},  {"**", "pw"}, {"*", "ml"}, {"/", "dv"},  {"%", "rm"},
        {"+", "pl"},  {"<<", "ls"}, {">>", "rs"}, {"<", "lt"},  {">", "gt"}, {"<=", "le"}, {">=", "ge"},
        {"==", "eq"}, {"!=", "ne"}, {"&", "an"},  {"^", "eo"},  {"|", "or"}, {"()", "cl"},
    };
    std::map<std::string, std::string> actual(MangleUtils::OPERATOR_TYPE_MANGLE.begin(),
                                              MangleUtils::OPERATOR_TYPE_MANGLE.end());
    EXPECT_EQ(actual, expected);
    // Logical operators, assignments and "~" have no code, so a lookup must be ready to find
    // nothing.
    for (const char* absent : {"&&", "||", "=", "+=", "~"}) {
        EXPECT_EQ(MangleUtils::OPERATOR_TYPE_MANGLE.count(absent), 0u) << absent;
    }
}

// The keys run from 31 to 43 without a gap, but the values follow no fixed distance: 31 maps to
// 12, 19 lower, while 33 maps to 9, 24 lower. The map cannot be replaced by arithmetic on the
// token number.
TEST(TokenTablesTest, CompoundAssignMap)
{
    const std::map<std::uint32_t, std::uint32_t> expected = {
        {31, 12}, {32, 13}, {33, 9},  {34, 8},  {35, 11}, {36, 10}, {37, 16},
        {38, 17}, {39, 22}, {40, 23}, {41, 24}, {42, 26}, {43, 27},
    };
    EXPECT_EQ(AST::COMPOUND_ASSIGN_EXPR_MAP, expected);
}

// Nine characters: six in the first piece, the backslash, the exclamation mark and a real newline.
// The backslash is added as a character of its own and counted once, because a wrong escape in the
// constant would double or drop it.
TEST(UnitTablesTest, Texts)
{
    EXPECT_EQ(SPECIAL_CHARACTERS.size(), 9u);
    EXPECT_EQ(SPECIAL_CHARACTERS, std::string("|;&$><") + '\\' + "!\n");
    EXPECT_EQ(std::count(SPECIAL_CHARACTERS.begin(), SPECIAL_CHARACTERS.end(), '\\'), 1);
    // Of this text and the next only the length is pinned here, not the wording.
    EXPECT_EQ(MACRO_EXPANSION_NOTE.size(), 47u);
    EXPECT_EQ(GET_COMMAND_LINE_ARGS_FUNC_NAME.size(), 18u);
    EXPECT_EQ(DIR_SEPARATOR, "/");
    EXPECT_EQ(CURRENT_DIR_PREFIX, "./");
    EXPECT_EQ(PARENT_DIR_PREFIX, "../");
    EXPECT_EQ(TEXT_23, "23");
    EXPECT_EQ(FUTURE_TYPE_NAME, "Future");
    EXPECT_EQ(SLASH, "/");
}

// Severities 0 and 2 share the value 3, so a severity cannot be told back from its value.
// Comparing the whole map also rejects an entry for a further severity.
TEST(UnitTablesTest, SeverityColours)
{
    EXPECT_EQ(DIAG_SEVERITY_COLORS, (std::map<std::uint8_t, std::uint8_t>{{0, 3}, {1, 5}, {2, 3}}));
}

// For a name starting with "std." the short name is the rest, so "std.collection.concurrent" gives
// "collection.concurrent". "std" has no dot and maps to itself, and "fuzz.fuzz" becomes "fuzz";
// the loop skips these two, so they are checked by hand.
TEST(UnitTablesTest, PackageShortNames)
{
    EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.size(), 50u);
    EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.at("std"), "std");
    EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.at("fuzz.fuzz"), "fuzz");
    EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.at("std.collection.concurrent"), "collection.concurrent");
    EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.count("std.crypto.cipher.native"), 0u);
    for (const auto& [full, shortName] : STD_PACKAGE_SHORT_NAMES) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test; substr(4) then cuts off the four characters of "std.".
        if (full.rfind("std.", 0) == 0) {
            EXPECT_EQ(shortName, full.substr(4));
        }
    }
}

// The file name of the invalid location points at the shared empty string and is not null, so code
// that prints a location may dereference it without a check.
TEST(UnitTablesTest, InvalidLocation)
{
    EXPECT_EQ(QHIR::INVALID_LOCATION.fileName, &QHIR::EMPTY_FILE_NAME);
    EXPECT_TRUE(QHIR::INVALID_LOCATION.fileName->empty());
    EXPECT_TRUE(QHIR::INVALID_LOCATION.scopeInfo.empty());
    // One sum covers both numbers: a line or a column that alone is not zero makes it differ from
    // 0.
    EXPECT_EQ(QHIR::INVALID_LOCATION.beginLine + QHIR::INVALID_LOCATION.endColumn, 0u);
}

// Equal sizes and a lookup of each row make the table and the file agree in both directions, as
// long as no package appears twice in the file.
TEST(UnitTablesTest, EveryStdPackageHasItsReviewedShortName)
{
    auto rows = ReadTsv("std_package_short_names.tsv");
    ASSERT_EQ(rows.size(), STD_PACKAGE_SHORT_NAMES.size());
    for (const auto& row : rows) {
        EXPECT_EQ(STD_PACKAGE_SHORT_NAMES.at(row[0]), row[1]) << row[0];
    }
}

// Brings tables with different key types to one map type, so that a single EXPECT_EQ can compare
// them with the data and print both sides on failure. The key only has to convert to std::size_t
// by static_cast, which suits enums and integers alike.
template <typename Map>
std::map<std::size_t, std::string> Numbered(const Map& map)
{
    std::map<std::size_t, std::string> result;
    for (const auto& [number, name] : map) {
        result.emplace(static_cast<std::size_t>(number), name);
    }
    return result;
}

// One data file serves four tables: a row gives the table's name, a number and the name for that
// number. The rows are grouped by table first and each group is then compared whole, so a number
// that is missing on either side fails.
TEST(UnitTablesTest, EveryQhirNumberHasItsReviewedName)
{
    std::map<std::string, std::map<std::size_t, std::string>> expected;
    for (const auto& row : ReadTsv("qhir_tables.tsv")) {
        ASSERT_EQ(row.size(), 3u);
        expected[row[0]].emplace(std::stoul(row[1]), row[2]);
    }
    // The expression names are stored by position and carry no keys, so the index is made the key
    // to match the form of the other three.
    std::map<std::size_t, std::string> exprs;
    for (std::size_t i = 0; i < QHIR::QHIR_EXPR_KIND_NAMES.size(); ++i) {
        exprs.emplace(i, QHIR::QHIR_EXPR_KIND_NAMES[i]);
    }
    EXPECT_EQ(Numbered(QHIR::QHIR_ATTRIBUTE_NAMES), expected["QHIR_ATTRIBUTE_NAMES"]);
    EXPECT_EQ(Numbered(QHIR::QHIR_TYPE_KIND_NAMES), expected["QHIR_TYPE_KIND_NAMES"]);
    EXPECT_EQ(Numbered(QHIR::QHIR_FUNC_KIND_NAMES), expected["QHIR_FUNC_KIND_NAMES"]);
    EXPECT_EQ(exprs, expected["QHIR_EXPR_KIND_NAMES"]);
    // A misspelt table name in the file would form a group of its own, which makes five. A table
    // absent from the file is caught earlier: operator[] gives an empty map, and that differs from
    // the program's table.
    EXPECT_EQ(expected.size(), 4u);
}

// Sizes with the first, a middle and the last entry, written out apart from the data file. For the
// attributes 42 entries end at number 41, for the type kinds 31 end at 30, for the function kinds
// 15 end at 14. In the expression table "INVALID" must stay last.
TEST(UnitTablesTest, QhirNameTables)
{
    EXPECT_EQ(QHIR::QHIR_ATTRIBUTE_NAMES.size(), 42u);
    EXPECT_EQ(QHIR::QHIR_ATTRIBUTE_NAMES.at(0), "static");
    EXPECT_EQ(QHIR::QHIR_ATTRIBUTE_NAMES.at(16), "generic_instantiated");
    EXPECT_EQ(QHIR::QHIR_ATTRIBUTE_NAMES.at(41), "pluginAdded");
    EXPECT_EQ(QHIR::QHIR_TYPE_KIND_NAMES.size(), 31u);
    EXPECT_EQ(QHIR::QHIR_TYPE_KIND_NAMES.at(5), "IntNative");
    EXPECT_EQ(QHIR::QHIR_TYPE_KIND_NAMES.at(30), "BoxType");
    EXPECT_EQ(QHIR::QHIR_FUNC_KIND_NAMES.size(), 15u);
    EXPECT_EQ(QHIR::QHIR_FUNC_KIND_NAMES.at(0), "default");
    EXPECT_EQ(QHIR::QHIR_FUNC_KIND_NAMES.at(14), "memberVariablesInit");
    EXPECT_EQ(QHIR::QHIR_EXPR_KIND_NAMES.front(), "GVAR");
    EXPECT_EQ(QHIR::QHIR_EXPR_KIND_NAMES[55], "BIN_ADD");
    EXPECT_EQ(QHIR::QHIR_EXPR_KIND_NAMES.back(), "INVALID");
}

} // namespace
