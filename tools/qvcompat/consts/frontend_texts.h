// Unit-local header tables of the front end that qvcompat carries but never reads: path and
// diagnostic texts, package short names, and the name tables of the intermediate representation.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace Quorvel {

// Defines text constants and two lookup maps with internal linkage, so each source file that
// includes the header gets its own copies. The severity map is keyed by number, with severities 0
// and 2 sharing colour 3. The package map is keyed by full name and its values drop the leading
// "std.", as in "std.unittest.mock" to "unittest.mock"; "std" maps to itself and "fuzz.fuzz" to
// "fuzz".
static const std::string SPECIAL_CHARACTERS = "|;&$><\\!\n";
// Same text as SLASH further down but a separate object, so changing one leaves the other as it
// was.
static const std::string DIR_SEPARATOR = "/";
// Carries its slash, as PARENT_DIR_PREFIX does, so a name can be appended directly: "./" and "a"
// give "./a".
static const std::string CURRENT_DIR_PREFIX = "./";
static const std::string PARENT_DIR_PREFIX = "../";
// The two characters 2 and 3 as text, not a number.
static const std::string TEXT_23 = "23";
static const std::string MACRO_EXPANSION_NOTE = "the code after the macro is expanded as follows";

// Diagnostic severity to its colour (both 8-bit numbers).
static const std::map<std::uint8_t, std::uint8_t> DIAG_SEVERITY_COLORS = {{0, 3}, {1, 5}, {2, 3}};

static const std::string FUTURE_TYPE_NAME = "Future";
static const std::string GET_COMMAND_LINE_ARGS_FUNC_NAME = "getCommandLineArgs";
static const std::string SLASH = "/";

// Full package name to its short name.
static const std::unordered_map<std::string, std::string> STD_PACKAGE_SHORT_NAMES = {
    {"std.core", "core"},
    {"std.binary", "binary"},
    {"std.io", "io"},
    {"std.math", "math"},
    {"std.overflow", "overflow"},
    {"std.runtime", "runtime"},
    {"std.convert", "convert"},
    {"std.random", "random"},
    {"std.collection", "collection"},
    {"std.unicode", "unicode"},
    {"std.sort", "sort"},
    {"std.argopt", "argopt"},
    {"std.ast", "ast"},
    {"std.interop", "interop"},
    {"std.time", "time"},
    {"std.sync", "sync"},
    {"std.collection.concurrent", "collection.concurrent"},
    {"std.concurrent", "concurrent"},
    {"std.net", "net"},
    {"std.regex", "regex"},
    {"std.unittest.common", "unittest.common"},
    {"std.unittest.prop_test", "unittest.prop_test"},
    {"std.unittest.diff", "unittest.diff"},
    {"std.math.numeric", "math.numeric"},
    {"std.fs", "fs"},
    {"std.unittest.mock.internal", "unittest.mock.internal"},
    {"std.unittest.mock", "unittest.mock"},
    {"std.reflect", "reflect"},
    {"std.ref", "ref"},
    {"std.crypto", "crypto"},
    {"std.crypto.digest", "crypto.digest"},
    {"std.crypto.cipher", "crypto.cipher"},
    {"std.console", "console"},
    {"std.database", "database"},
    {"std.database.sql", "database.sql"},
    {"std.posix", "posix"},
    {"std.process", "process"},
    {"std.env", "env"},
    {"std.objectpool", "objectpool"},
    {"std.unittest", "unittest"},
    {"std.deriving.api", "deriving.api"},
    {"std.deriving.resolve", "deriving.resolve"},
    {"std.deriving.impl", "deriving.impl"},
    {"std.deriving.builtins", "deriving.builtins"},
    {"std.deriving", "deriving"},
    {"std.unittest.testmacro", "unittest.testmacro"},
    {"std.unittest.mock.mockmacro", "unittest.mock.mockmacro"},
    {"std", "std"},
    {"std.ffi.python", "ffi.python"},
    {"fuzz.fuzz", "fuzz"},
};

} // namespace Quorvel
