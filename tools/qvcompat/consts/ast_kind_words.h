// The word for each AST node kind, indexed by the kind number (0 to 113).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quorvel::AST {

// Kind number of an AST node.
using ASTKindNumber = std::uint8_t;

inline constexpr std::array<std::string_view, 114> ASTKIND_WORDS = {
    "annotation",
    "modifier",
    "*decl",
    "main_decl",
    "func_decl",
    "macro_decl",
    "class_like_decl",
    "class_decl",
    "interface_decl",
    "extend_decl",
    "enum_decl",
    "struct_decl",
    "type_alias_decl",
    "primary_ctor_decl",
    "builtin_decl",
    "var_decl",
    "prop_decl",
    "macro_expand_param",
    "func_param",
    "var_with_pattern_decl",
    "generic_param_decl",
    "package_decl",
    "macro_expand_decl",
    "invalid_decl",
    "*pattern",
    "var_pattern",
    "const_pattern",
    "tuple_pattern",
    "enum_pattern",
    "var_or_enum_pattern",
    "type_pattern",
    "except_type_pattern",
    "effect_type_pattern",
    "wildcard_pattern",
    "invalid_pattern",
    "*type",
    "ref_type",
    "qualified_type",
    "option_type",
    "constant_type",
    "varray_type",
    "primitive_type",
    "paren_type",
    "func_type",
    "tuple_type",
    "this_type",
    "invalid_type",
    "*expr",
    "wildcard_expr",
    "call_expr",
    "paren_expr",
    "member_access_expr",
    "ref_expr",
    "optional_expr",
    "optional_chain_expr",
    "primitive_type_expr",
    "return_expr",
    "lit_const_expr",
    "interpolation_expr",
    "str_interpolation_expr",
    "assign_expr",
    "unary_expr",
    "binary_expr",
    "inc_or_dec_expr",
    "subscript_expr",
    "is_expr",
    "as_expr",
    "range_expr",
    "array_lit_expr",
    "array_expr",
    "pointer_expr",
    "tuple_lit_expr",
    "match_expr",
    "block",
    "if_expr",
    "let_pattern_destructor",
    "token_part",
    "quote_expr",
    "try_expr",
    "while_expr",
    "jump_expr",
    "lambda_expr",
    "trailing_closure_expr",
    "for_in_expr",
    "do_while_expr",
    "type_conv_expr",
    "throw_expr",
    "perform_expr",
    "resume_expr",
    "spawn_expr",
    "synchronized_expr",
    "macro_expand_expr",
    "if_available_expr",
    "invalid_expr",
    "generic",
    "generic_constraint",
    "match_case",
    "match_case_other",
    "func_arg",
    "func_param_list",
    " func_body",
    "struct_body",
    "class_body",
    "interface_body",
    "dummy_body",
    "import_content",
    "import_spec",
    "package_spec",
    "package",
    "feature_id",
    "features_set",
    "features_directive",
    "file",
    "node",
};

// The kind-to-word map built from ASTKIND_WORDS.
inline std::unordered_map<ASTKindNumber, std::string> BuildAstKindWordMap()
{
    std::unordered_map<ASTKindNumber, std::string> map;
    for (std::size_t kind = 0; kind < ASTKIND_WORDS.size(); ++kind) {
        map.emplace(static_cast<ASTKindNumber>(kind), std::string(ASTKIND_WORDS[kind]));
    }
    return map;
}

} // namespace Quorvel::AST
